#pragma once
// Fixed-size byte blocks for the network link's queues, from one process-wide pool.
//
// The receive path takes a block per received chunk and the GUI thread gives it back after
// draining it, so nothing is allocated per chunk. An exhausted pool hands out nothing; callers
// leave data where it is until blocks come back.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

// A bit array over caller-given or owned bytes.
class CBitSet {
 public:
  CBitSet() = default;
  virtual ~CBitSet();
  CBitSet(const CBitSet&) = delete;
  CBitSet& operator=(const CBitSet&) = delete;

  // Size in bytes: ceil(bits / 8) rounded up to the next multiple of 4 (4 more when it already is
  // one). Given bytes that are too small fail; without bytes it allocates its own. Zeroes them.
  bool Setup(std::uint8_t* bytes, std::size_t bits, std::size_t size);
  static std::size_t SizeFor(std::size_t bits);
  std::size_t SizeBytes() const { return size_; }
  std::size_t Bits() const { return bits_; }

  bool Test(std::size_t bit) const { return bit < bits_ && (bytes_[bit / 8] >> (bit % 8)) & 1; }
  void Set(std::size_t bit) {
    if (bit < bits_) bytes_[bit / 8] = static_cast<std::uint8_t>(bytes_[bit / 8] | (1u << (bit % 8)));
  }
  void Reset(std::size_t bit) {
    if (bit < bits_) bytes_[bit / 8] = static_cast<std::uint8_t>(bytes_[bit / 8] & ~(1u << (bit % 8)));
  }

 private:
  std::uint8_t* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t bits_ = 0;
  bool owned_ = false;
};

// The pool behind class `T`: `new (std::nothrow) T` takes a block (null when none is left) and
// `delete` gives it back. A free ring of N + 1 indices and a used-bit array track the blocks.
template <class T, std::size_t N>
class CVMemPool {
 public:
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return size <= sizeof(T) ? PoolAlloc() : nullptr;
  }
  static void operator delete(void* p) noexcept { PoolFreeBlock(p); }
  static void operator delete(void* p, const std::nothrow_t&) noexcept { PoolFreeBlock(p); }

  static constexpr std::size_t Capacity() { return N; }
  static std::size_t InUse() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.used;
  }

  static void* PoolAlloc() {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.read == s.write) return nullptr;
    const std::uint32_t index = s.ring[s.read];
    s.read = (s.read + 1) % (N + 1);
    s.bits.Set(index);
    ++s.used;
    return s.storage.get() + static_cast<std::size_t>(index) * sizeof(T);
  }

  // Gives block `index` back; false for an index out of range, a block not in use, or a full ring.
  static bool PoolFree(std::size_t index) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (index >= N || !s.bits.Test(index)) return false;
    const std::size_t next = (s.write + 1) % (N + 1);
    if (next == s.read) return false;
    s.ring[s.write] = static_cast<std::uint32_t>(index);
    s.write = next;
    s.bits.Reset(index);
    --s.used;
    return true;
  }

  static bool PoolFreeBlock(void* p) {
    if (!p) return false;
    State& s = state();
    const auto* first = s.storage.get();
    const auto* at = static_cast<const unsigned char*>(p);
    if (at < first || at >= first + N * sizeof(T) || (at - first) % sizeof(T) != 0) return false;
    return PoolFree(static_cast<std::size_t>(at - first) / sizeof(T));
  }

 private:
  struct State {
    State() : storage(new (std::align_val_t(alignof(T))) unsigned char[N * sizeof(T)]) {
      for (std::size_t i = 0; i < N; ++i) ring[i] = static_cast<std::uint32_t>(i);
      write = N;
      bits.Setup(nullptr, N, 0);
    }
    struct AlignedDelete {
      void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t(alignof(T))); }
    };
    std::mutex mutex;
    std::unique_ptr<unsigned char[], AlignedDelete> storage;
    std::array<std::uint32_t, N + 1> ring{};
    std::size_t read = 0;
    std::size_t write = 0;
    std::size_t used = 0;
    CBitSet bits;
  };
  // Built on first use and kept until the process ends.
  static State& state() {
    static State* s = new State;
    return *s;
  }
};

constexpr std::size_t kSerialBlockBytes = 1320;  // 22 frames
constexpr std::size_t kSerialBlockPool = 200;

// One received or queued chunk.
class CSerialBlocks : public CVMemPool<CSerialBlocks, kSerialBlockPool> {
 public:
  virtual ~CSerialBlocks() = default;
  int count = 0;
  std::uint32_t connection = 0;  // the link's number of the connection that brought it
  std::uint64_t arrivalMs = 0;   // host clock when the chunk came in
  std::uint8_t data[kSerialBlockBytes];
};
