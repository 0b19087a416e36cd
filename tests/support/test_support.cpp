#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <clocale>
#include <cstdlib>

#include "platform/core/window.h"

namespace testing_support {

bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (!condition()) {
    if (deadline.hasExpired()) return condition();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::PumpPostedMessages();
  }
  return true;
}

void PumpEvents() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  platform::PumpPostedMessages();
}

std::string SourceDir() {
  const char* dir = std::getenv("QUENVAR_SOURCE_DIR");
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

std::string ScreenshotFolder() {
  const QString folder = QCoreApplication::applicationDirPath() + "/screenshots";
  QDir().mkpath(folder);
  return folder.toStdString();
}

std::string MakeTempFolder(const std::string& hint) {
  static std::atomic<int> counter{0};
  const char* root = std::getenv("QUENVAR_TEST_ROOT");
  QString base = root ? QString::fromLocal8Bit(root) : QDir::tempPath();
  QString path = base + "/" + QString::fromStdString(hint) + "-" + QString::number(counter++);
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path.toStdString();
}

ScopedGlobalLocale::ScopedGlobalLocale(const std::string& name) : previous_(std::locale::global(std::locale(name))) {}

ScopedGlobalLocale::~ScopedGlobalLocale() {
  std::locale::global(previous_);
  std::setlocale(LC_ALL, "C");
}

const std::vector<std::string>& NumberLocales() {
  static const std::vector<std::string> names = {"C", "vi_VN.UTF-8"};
  return names;
}

}  // namespace testing_support
