#include "common/porcje.hpp"

#include <algorithm>

#include "common/system.hpp"

namespace zgniotek {

unsigned watkiMaszyny() {
  return std::clamp(system::procesory(), 1u, kMaksWatkow);
}

}  // namespace zgniotek
