/*
 * Helpers every test shares, built on the private environment the shared main sets up. The pumping
 * helpers drive Qt's event queue together with the platform's posted messages, so code that posts
 * through either one makes progress. Paths come from environment variables: QUENVAR_SOURCE_DIR for
 * the source tree and QUENVAR_TEST_ROOT for temporary folders. The limit and locale helpers change
 * process-wide state and restore it when their call or scope ends.
 */
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <fstream>

#include "platform/core/window.h"

// Present in a sanitizer build only: the bytes the program holds in blocks it allocated.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace testing_support {

long HeldKiB() {
  // The weak symbol's address is null unless a sanitizer runtime defines it; the sanitizer count
  // is in bytes, and shifting right by 10 turns it into KiB.
  if (&__sanitizer_get_current_allocated_bytes != nullptr) {
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() >> 10);
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line reads like "VmRSS:   12345 kB": stol skips the leading spaces and stops at the
    // space before "kB", giving 12345, already in KiB. With no such line the result is 0.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    // On expiry the condition is asked once more, so a state reached during the last pump still
    // counts.
    if (deadline.hasExpired()) return condition();
    // Each pass spends at most 5 ms on Qt events, then runs the platform's posted messages, so
    // both queues advance.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::PumpPostedMessages();
  }
  return true;
}

void PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  platform::PumpPostedMessages();
}

int RunEventLoop(int timeoutMs) {
  QTimer neverEnded;  // gone with the call, so it cannot end a later loop
  neverEnded.setSingleShot(true);
  // A timeout ends the loop with 1; whatever else ends it passes its own code through exec.
  QObject::connect(&neverEnded, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  neverEnded.start(timeoutMs);
  return QCoreApplication::exec();
}

bool WithFileSizeLimit(unsigned long limitBytes, const std::function<bool()>& write) {
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = limitBytes;
  const bool limited = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  const bool result = write();
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  if (!limited) ADD_FAILURE() << "the file-size limit could not be set";
  return result;
}

std::string ScreenshotFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  return folder.toStdString();
}

std::string SourceDir() {
  const char* dir = std::getenv("QUENVAR_SOURCE_DIR");
  // Without the variable, the path compiled in as QUENVAR_SOURCE_DIR_FALLBACK is used.
  return dir ? dir : QUENVAR_SOURCE_DIR_FALLBACK;
}

std::string TestData(const std::string& relative) {
  return SourceDir() + "/tests/data/" + relative;
}

std::string ReadResource(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return std::string();
  return f.readAll().toStdString();
}

std::string MakeTempFolder(const std::string& hint) {
  // The counter keeps names unique within a process: hint "t" gives t-0, then t-1.
  static std::atomic<int> counter{0};
  const char* root = std::getenv("QUENVAR_TEST_ROOT");
  QString base = root ? QString::fromLocal8Bit(root) : QDir::tempPath();
  QString path = base + "/" + QString::fromStdString(hint) + "-" + QString::number(counter++);
  // A folder of the same name left from an earlier run is removed first, so the result starts
  // empty.
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path.toStdString();
}

// std::locale(name) throws before the global locale changes; global() returns the locale it
// replaces, which the destructor restores.
ScopedGlobalLocale::ScopedGlobalLocale(const std::string& name) : previous_(std::locale::global(std::locale(name))) {}

ScopedGlobalLocale::~ScopedGlobalLocale() {
  std::locale::global(previous_);
  // The C library locale is set back to "C" explicitly, as the shared main sets it.
  std::setlocale(LC_ALL, "C");
}

const std::vector<std::string>& NumberLocales() {
  static const std::vector<std::string> names = {"C", "vi_VN.UTF-8"};
  return names;
}

}  // namespace testing_support
