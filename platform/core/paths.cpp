/*
 * Keeps the program name and an optional resource-folder override behind one mutex, and derives
 * every user folder from the environment. HOME falls back to the password entry and then to /tmp,
 * and the data and profile folders put the program name under XDG_DATA_HOME or XDG_CONFIG_HOME,
 * else under ~/.local/share or ~/.config. ProgramFolder falls back to the running application's
 * folder and then to the folder of /proc/self/exe. Folder creation and joining treat a backslash
 * as a separator.
 */
#include "platform/core/paths.h"

#include <QCoreApplication>

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <mutex>

#include <pwd.h>

namespace platform {
namespace {

std::mutex g_mutex;
std::string g_program = "Quenvar";
std::string g_programFolder;

// A variable that is unset and one set to the empty text both give "", so callers treat both as
// absent.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

}  // namespace

void SetProgramName(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_program = name;
}

std::string ProgramName() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_program;
}

void SetProgramFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_programFolder = folder;
}

std::string ProgramFolder() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The lock is held only while the override is read; the fallbacks below run without it.
    if (!g_programFolder.empty()) return g_programFolder;
  }
  if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toStdString();
  char buf[4096];
  // readlink writes no terminating NUL, so the returned length alone bounds the path; a failure or
  // an empty result gives ".".
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string exe(buf, static_cast<size_t>(n));
  const auto slash = exe.rfind('/');
  // "/opt/app/bin/prog" gives "/opt/app/bin"; a path without any slash gives ".".
  return slash == std::string::npos ? "." : exe.substr(0, slash);
}

std::string HomeFolder() {
  std::string home = env("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return "/tmp";
}

std::string LoginName() {
  // The password entry wins; USER and then LOGNAME are used only when it is missing or its name is
  // empty.
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
  for (const char* name : {"USER", "LOGNAME"}) {
    std::string value = env(name);
    if (!value.empty()) return value;
  }
  return std::string();
}

std::string UserDataFolder() {
  std::string base = env("XDG_DATA_HOME");
  if (base.empty()) base = HomeFolder() + "/.local/share";
  return JoinPath(base, ProgramName());
}

std::string ProfileFolder() {
  std::string base = env("XDG_CONFIG_HOME");
  if (base.empty()) base = HomeFolder() + "/.config";
  return JoinPath(base, ProgramName());
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string p;
  // The loop runs one step past the end and treats that step as a '/', so the last component is
  // created too. For "a\b/c" it creates "a", then "a/b", then "a/b/c". An empty prefix and a bare
  // "/" are skipped, and a mkdir that fails on a folder that already exists is not an error.
  for (size_t i = 0; i <= path.size(); ++i) {
    const bool end = i == path.size();
    const char c = end ? '/' : (path[i] == '\\' ? '/' : path[i]);
    if (c == '/' && !p.empty() && p != "/") {
      if (::mkdir(p.c_str(), 0755) != 0 && !FolderExists(p)) return false;
    }
    if (!end) p += c;
  }
  return FolderExists(p);
}

std::string JoinPath(const std::string& a, const std::string& b) {
  std::string tail = b;
  for (char& c : tail)
    if (c == '\\') c = '/';
  while (!tail.empty() && tail.front() == '/') tail.erase(tail.begin());
  if (a.empty()) return tail;
  if (tail.empty()) return a;
  return a.back() == '/' ? a + tail : a + "/" + tail;
}

}  // namespace platform
