#include "common/tabele.hpp"

namespace zgniotek {

Tabele tabele;

}  // namespace zgniotek
