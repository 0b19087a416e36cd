#pragma once
// The logger's one implementation. Tests build their own manager with a clock, a thread id and a
// console of their choosing; the program uses the process-wide one from GetLogManager.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/worker_thread.h"
#include "quenvar/model/log/logger.h"

struct LogTime {
  std::int64_t seconds = 0;  // since 1970 (UTC)
  unsigned millis = 0;
};

// What the manager takes from the system; each piece can be replaced.
struct LogEnvironment {
  std::function<LogTime()> now;
  std::function<std::uint32_t()> threadId;
  std::string processName;  // the program file's name without folder and extension
  std::string processId;    // "%06u"
  // Console output. `level` picks the colour (2 to 6); other values print plainly.
  std::function<void(int level, std::string_view text)> console;

  static LogEnvironment System();
};

class LogerManager : public ILog4zManager {
 public:
  LogerManager();
  explicit LogerManager(LogEnvironment environment);
  ~LogerManager() override;
  LogerManager(const LogerManager&) = delete;
  LogerManager& operator=(const LogerManager&) = delete;

  bool Config(const char* path) override;
  bool ConfigFromString(const char* text) override;
  int CreateLogger(const char* key) override;
  bool Start() override;
  bool Stop() override;
  int FindLogger(const char* key) override;
  bool PrePushLog(int id, int level) override;
  bool PushLog(LogData* record, const char* file, int line) override;
  bool EnableLogger(int id, bool enable) override;
  bool SetLoggerName(int id, const char* name) override;
  bool SetLoggerPath(int id, const char* path) override;
  bool SetLoggerLevel(int id, int level) override;
  bool SetLoggerFileLine(int id, bool enable) override;
  bool SetLoggerDisplay(int id, bool enable) override;
  bool SetLoggerOutFile(int id, bool enable) override;
  bool SetLoggerLimitSize(int id, int megabytes) override;
  bool SetLoggerMonthDir(int id, bool enable) override;
  bool SetLoggerReserveTime(int id, std::int64_t seconds) override;
  bool SetAutoUpdate(int seconds) override;
  bool UpdateConfig() override;
  bool IsLoggerEnabled(int id) override;
  std::uint64_t GetTotalWriteCount() override { return writeCount_.load(); }
  std::uint64_t GetTotalWriteBytes() override { return writeBytes_.load(); }
  std::uint64_t GetTotalPushCount() override { return pushCount_.load(); }
  std::uint64_t GetTotalPopCount() override { return popCount_.load(); }
  int GetActiveLoggerCount() override;
  LogData* MakeLogData(int id, int level) override;
  void FreeLogData(LogData* record) override;

  // Records that were meant for a file but did not reach it (unopenable file, failed write).
  std::uint64_t GetTotalDropCount() const { return dropCount_.load(); }
  // A copy of a logger's settings; consistent only while the writer is not running.
  LoggerInfo DescribeLogger(int id) const;

 private:
  struct Logger {
    std::string key;
    std::string name;
    std::string path = "./log/";
    std::atomic<int> level{LOG_LEVEL_DEBUG};
    std::atomic<bool> enable{false};
    std::atomic<bool> fileline{true};
    bool display = true;
    bool outfile = true;
    bool monthdir = false;
    int limitsize = 100;
    std::int64_t reserve = 0;
    // The writer's file state.
    int fd = -1;
    std::int64_t fileCreateTime = 0;
    std::int64_t dayStart = 0;
    std::int64_t dayEnd = 0;
    unsigned fileIndex = 0;
    std::uint64_t writerLength = 0;
    std::deque<std::pair<std::int64_t, std::string>> history;
  };

  bool ValidId(int id) const { return id >= 0 && id <= lastId_.load(std::memory_order_acquire); }
  bool HotChange(const char* text, int id, int type, int value);
  void ApplyChange(int id, int value, int type, const char* text);
  bool ConfigFromStringImpl(const std::string& text, bool isUpdate);
  bool ReadConfigFile(const std::string& path, std::string& text);

  void Run(platform::WorkerThread& self);
  LogData* PopLog();
  void WriteRecord(LogData* record);
  bool OpenLogger(const LogData& record);
  void CloseLogger(int id);
  void ShowColorText(int level, std::string_view text);
  void LogStartRecords();
  void ReportError(const std::string& text) { ShowColorText(LOG_LEVEL_FATAL, text); }

  LogEnvironment env_;

  std::atomic<bool> running_{false};  // records are accepted; changes only under queueLock_
  std::atomic<int> autoUpdate_{0};

  // Lock order: lifecycleLock_ first; then at most one of configLock_, mapLock_, startLock_,
  // queueLock_ and poolLock_ (none is taken while another of them is held); consoleLock_ last.
  std::mutex configLock_;
  std::string configPath_;
  std::string appliedConfig_;
  bool hasAppliedConfig_ = false;

  mutable std::mutex mapLock_;
  std::map<std::string, int> ids_;
  std::atomic<int> lastId_{0};
  std::array<Logger, LOGGER_MAX> loggers_;

  std::mutex queueLock_;
  std::deque<LogData*> queue_;
  bool writerActive_ = false;  // changes travel through the queue; guarded by queueLock_
  std::atomic<std::size_t> queueSize_{0};
  std::deque<LogData*> writerQueue_;  // writer thread only

  std::mutex poolLock_;
  std::vector<LogData*> pool_;

  std::mutex consoleLock_;
  std::mutex lifecycleLock_;
  platform::WorkerThread writer_;
  std::mutex startLock_;
  std::condition_variable startSignal_;
  bool started_ = false;

  std::atomic<std::uint64_t> pushCount_{0};
  std::atomic<std::uint64_t> popCount_{0};
  std::atomic<std::uint64_t> writeCount_{0};
  std::atomic<std::uint64_t> writeBytes_{0};
  std::atomic<std::uint64_t> dropCount_{0};
};
