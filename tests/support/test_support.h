#pragma once
// What every test may lean on: event pumping with a deadline, elapsed time, the source tree,
// temporary folders.
#include <chrono>
#include <functional>
#include <locale>
#include <string>
#include <vector>

namespace testing_support {

// Processes events until `condition` holds or `timeoutMs` passes; returns the condition's last
// value. Never a fixed sleep: it returns as soon as the condition holds.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes the events that are ready now.
void PumpEvents();
// Runs the application's event loop as a program does, until something ends it (its exit code),
// or for at most `timeoutMs` (then 1).
int RunEventLoop(int timeoutMs = 10000);

// Wall-clock milliseconds since `start`, for bounds on how long a blocking call took.
inline long MsSince(std::chrono::steady_clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The repository's root, for fixtures under tests/data/.
std::string SourceDir();
std::string TestData(const std::string& relative);

// The bytes of a file or of a compiled-in resource (":/quenvar/strings/en.txt"); empty when missing.
std::string ReadResource(const std::string& path);

// screenshots/ beside the test binary (made if missing), where rendering tests leave their
// pictures for a person to look at.
std::string ScreenshotFolder();

// A fresh empty folder below the run's temporary root, removed at exit.
std::string MakeTempFolder(const std::string& hint = "t");

// The memory this process holds, in KiB: its resident size, or under AddressSanitizer (whose own
// keeping of freed blocks, red zones and shadow a flood of short-lived connections churns up) the
// allocator's count of the bytes in blocks in use.
long HeldKiB();

// Runs `write` with files limited to `limitBytes`, so a write beyond fails as on a full disk
// (EFBIG; the signal that would end the process is ignored meanwhile). Returns what `write` did.
bool WithFileSizeLimit(unsigned long limitBytes, const std::function<bool()>& write);

// Makes a locale the global one (C++ and C alike) for its lifetime, then restores the classic one.
// Throws when the system does not have the locale.
class ScopedGlobalLocale {
 public:
  explicit ScopedGlobalLocale(const std::string& name);
  ~ScopedGlobalLocale();
  ScopedGlobalLocale(const ScopedGlobalLocale&) = delete;
  ScopedGlobalLocale& operator=(const ScopedGlobalLocale&) = delete;

 private:
  std::locale previous_;
};

// The locales number text must not depend on: the classic one, and one that writes a decimal
// comma and groups digits (made by scripts/setup).
const std::vector<std::string>& NumberLocales();

}  // namespace testing_support
