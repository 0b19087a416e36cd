/*
 * Stores profile values in one INI file through QSettings, with each value under the key
 * "section/key". Every accessor takes the mutex and gets the settings object from settings(),
 * which reopens it whenever ProfilePath changes. Each write syncs to disk at once and reports
 * whether that sync succeeded. Reads give the default, or false, when the key is missing.
 */
#include "platform/core/profile.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <memory>
#include <mutex>

#include "platform/core/paths.h"

namespace platform {
namespace {

std::recursive_mutex g_mutex;

QString keyOf(const std::wstring& section, const std::wstring& key) {
  return QString::fromStdWString(section) + QLatin1Char('/') + QString::fromStdWString(key);
}

// Reopened whenever the path changes (a test moves XDG_CONFIG_HOME between cases).
QSettings& settings() {
  // These statics are touched only from the accessors below, all of which hold g_mutex.
  static std::unique_ptr<QSettings> s;
  static std::string path;
  // The path is recomputed on every access, so a changed environment or program name takes effect
  // at the next call.
  const std::string now = ProfilePath();
  if (!s || path != now) {
    // The folder is created before the file is opened, so the first sync has somewhere to write
    // the file.
    MakeFolders(ProfileFolder());
    s = std::make_unique<QSettings>(QString::fromStdString(now), QSettings::IniFormat);
    path = now;
  }
  return *s;
}

bool commit(QSettings& s) {
  s.sync();
  // The status after the sync reports whether writing the file failed.
  return s.status() == QSettings::NoError;
}

}  // namespace

std::string ProfilePath() {
  return JoinPath(ProfileFolder(), ProgramName() + ".ini");
}

int GetProfileInt(const std::wstring& section, const std::wstring& key, int defaultValue) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  bool ok = false;
  // A missing key, or a stored text such as "abc" that is not an integer, leaves ok false, and the
  // default is returned.
  const int v = settings().value(keyOf(section, key)).toInt(&ok);
  return ok ? v : defaultValue;
}

bool WriteProfileInt(const std::wstring& section, const std::wstring& key, int value) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto& s = settings();
  s.setValue(keyOf(section, key), value);
  return commit(s);
}

std::wstring GetProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& defaultValue) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  const QVariant v = settings().value(keyOf(section, key));
  // A key stored with empty text is still valid and comes back empty, not as the default.
  return v.isValid() ? v.toString().toStdWString() : defaultValue;
}

bool WriteProfileString(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto& s = settings();
  s.setValue(keyOf(section, key), QString::fromStdWString(value));
  return commit(s);
}

bool GetProfileBinary(const std::wstring& section, const std::wstring& key, std::vector<std::uint8_t>& out) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  const QVariant v = settings().value(keyOf(section, key));
  if (!v.isValid()) return false;
  const QByteArray bytes = v.toByteArray();
  // `out` is replaced only when the key exists.
  out.assign(bytes.begin(), bytes.end());
  return true;
}

bool WriteProfileBinary(const std::wstring& section, const std::wstring& key, const std::vector<std::uint8_t>& value) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto& s = settings();
  // The length is passed explicitly, so zero bytes inside the value are kept.
  s.setValue(keyOf(section, key),
             QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
  return commit(s);
}

bool DeleteProfileKey(const std::wstring& section, const std::wstring& key) {
  std::lock_guard<std::recursive_mutex> lock(g_mutex);
  auto& s = settings();
  s.remove(keyOf(section, key));
  return commit(s);
}

}  // namespace platform
