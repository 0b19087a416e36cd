/*
 * Sizes, takes or allocates, and zeroes a CBitSet's bytes; only bytes it allocated are freed.
 */
#include "quenvar/acquisition/block_pool.h"

#include <cstring>

CBitSet::~CBitSet() {
  if (owned_) delete[] bytes_;
}

std::size_t CBitSet::SizeFor(std::size_t bits) {
  const std::size_t bytes = (bits + 7) / 8;
  // Example: 200 bits need 25 bytes, giving (6 + 1) * 4 = 28.
  return (bytes / 4 + 1) * 4;
}

bool CBitSet::Setup(std::uint8_t* bytes, std::size_t bits, std::size_t size) {
  const std::size_t need = SizeFor(bits);
  if (bytes && size < need) return false;
  if (owned_) delete[] bytes_;
  owned_ = bytes == nullptr;
  bytes_ = owned_ ? new std::uint8_t[need] : bytes;
  size_ = need;
  bits_ = bits;
  std::memset(bytes_, 0, need);
  return true;
}
