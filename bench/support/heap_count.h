#pragma once
// Counts the heap a benchmark program uses: every allocation of the process goes through the
// functions below (they stand in for the C library's and call its own), so the peak of the bytes
// in use during a piece of work can be read. Include it in one source of a benchmark program only,
// and never in a program built with a sanitizer, which brings an allocator of its own.
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* p);
}

namespace bench_support {

inline std::atomic<std::int64_t> g_heapInUse{0};
inline std::atomic<std::int64_t> g_heapPeak{0};

inline void* Counted(void* p) {
  if (p) {
    const auto now = g_heapInUse += static_cast<std::int64_t>(malloc_usable_size(p));
    std::int64_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
  }
  return p;
}

inline void Uncount(void* p) {
  if (p) g_heapInUse -= static_cast<std::int64_t>(malloc_usable_size(p));
}

// The peak from here on is measured from the bytes in use now.
inline void ResetHeapPeak() {
  g_heapPeak = g_heapInUse.load();
}
inline std::int64_t HeapInUse() {
  return g_heapInUse.load();
}
inline std::int64_t HeapPeak() {
  return g_heapPeak.load();
}

// The process's resident memory, what a person sees grow: a field of /proc/self/status in KiB.
inline long ResidentKiB(const char* field = "VmRSS:") {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kib = 0;
  const std::size_t length = std::strlen(field);
  while (std::fgets(line, sizeof line, status)) {
    if (std::strncmp(line, field, length) == 0) kib = std::atol(line + length);
  }
  std::fclose(status);
  return kib;
}
// The peak resident memory (VmHWM) starts again from what is resident now.
inline void ResetResidentPeak() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}
inline long ResidentPeakKiB() {
  return ResidentKiB("VmHWM:");
}

}  // namespace bench_support

extern "C" {
void* malloc(std::size_t size) {
  return bench_support::Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size) {
  return bench_support::Counted(__libc_calloc(count, size));
}
void* realloc(void* p, std::size_t size) {
  bench_support::Uncount(p);
  return bench_support::Counted(__libc_realloc(p, size));
}
void free(void* p) {
  bench_support::Uncount(p);
  __libc_free(p);
}
void* memalign(std::size_t alignment, std::size_t size) {
  return bench_support::Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size) {
  return bench_support::Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  void* p = bench_support::Counted(__libc_memalign(alignment, size));
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
