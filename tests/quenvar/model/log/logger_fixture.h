#pragma once
// A logger with a clock, a thread id and a console that the test holds, writing into a fresh
// folder, and helpers that read the log files back.
#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "quenvar/model/log/logger_manager.h"
#include "tests/support/test_support.h"

namespace logger_testing {

// Milliseconds since 1970 of a UTC date and time.
inline std::int64_t Utc(int year, int month, int day, int hour, int minute, int second, int millis = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + millis;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Lines of a log file without their CR LF; a trailing piece without CR LF is kept as it is.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return out;
}

// Names of the plain files in `folder`, sorted.
inline std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_type == DT_REG || e->d_type == DT_LNK) out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

class LoggerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    UseTimeZone("UTC");
    folder_ = testing_support::MakeTempFolder("log");
    now_ = Utc(2016, 3, 7, 9, 5, 3, 42);
  }

  static void UseTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

  LogEnvironment Environment() {
    LogEnvironment env;
    env.now = [this] {
      const std::int64_t ms = now_.load();
      return LogTime{ms / 1000, static_cast<unsigned>(ms % 1000)};
    };
    env.threadId = [this] { return threadId_.load(); };
    env.processName = "quenvar";
    env.processId = "004321";
    env.console = [this](int, std::string_view text) {
      std::lock_guard<std::mutex> lock(consoleLock_);
      console_.append(text);
    };
    return env;
  }

  std::unique_ptr<LogerManager> MakeLogger() {
    auto log = std::make_unique<LogerManager>(Environment());
    log->SetLoggerPath(0, folder_.c_str());
    return log;
  }

  std::string Console() {
    std::lock_guard<std::mutex> lock(consoleLock_);
    return console_;
  }

  std::string folder_;
  std::atomic<std::int64_t> now_{0};
  std::atomic<std::uint32_t> threadId_{1234};
  std::mutex consoleLock_;
  std::string console_;
};

}  // namespace logger_testing
