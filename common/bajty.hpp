// Byte buffers that growing leaves as the system gave them: the pages of a block that a short
// file never fills are never touched, so they cost neither the zeroing nor the page faults.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <utility>

namespace zgniotek {

// Bytes read or written in blocks: every byte is written before it is read. Not a vector with
// an allocator that leaves chars unset: its growth and its end still visit every byte, one
// by one, where the compiler keeps the loop (a fuzzing build, which counts every branch).
class Bajty {
 public:
  Bajty() = default;
  explicit Bajty(std::size_t ile) { resize(ile); }

  char* data() { return dane_.get(); }
  const char* data() const { return dane_.get(); }
  std::size_t size() const { return rozmiar_; }

  // `ile` bytes: those there were kept, up to `ile`, any more unset.
  void resize(std::size_t ile) {
    if (ile > pojemnosc_) {
      auto wieksze = std::make_unique_for_overwrite<char[]>(ile);
      if (rozmiar_ != 0) {
        std::memcpy(wieksze.get(), dane_.get(), rozmiar_);
      }
      dane_ = std::move(wieksze);
      pojemnosc_ = ile;
    }
    rozmiar_ = ile;
  }

 private:
  std::unique_ptr<char[]> dane_;
  std::size_t rozmiar_ = 0;
  std::size_t pojemnosc_ = 0;
};

}  // namespace zgniotek
