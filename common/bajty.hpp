// Byte buffers that growing leaves as the system gave them: the pages of a block that a short
// file never fills are never touched, so they cost neither the zeroing nor the page faults.
#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace zgniotek {

// An allocator whose resize default-initialises: a char is left unset, not zeroed.
template <typename T>
struct BezZerowania : std::allocator<T> {
  BezZerowania() = default;
  template <typename U>
  explicit BezZerowania(const BezZerowania<U>& /*inny*/) noexcept {}

  // With arguments, the container constructs as with std::allocator.
  template <typename U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
};

// Bytes read or written in blocks: every byte is written before it is read.
using Bajty = std::vector<char, BezZerowania<char>>;

}  // namespace zgniotek
