#include "common/porcje.hpp"

#include <algorithm>
#include <thread>

namespace zgniotek {

unsigned watkiMaszyny() {
  // 0 where the number is not known.
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMaksWatkow);
}

}  // namespace zgniotek
