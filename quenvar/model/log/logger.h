#pragma once
// The diagnostic log. Any thread makes a record and queues it without touching the disk; one
// writer thread puts the records into dated log files that roll over each day and past a size
// limit. Up to LOGGER_MAX named loggers each have a folder, a file name and a level filter.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int LOG_LEVEL_TRACE = 0;
constexpr int LOG_LEVEL_DEBUG = 1;
constexpr int LOG_LEVEL_INFO = 2;
constexpr int LOG_LEVEL_WARN = 3;
constexpr int LOG_LEVEL_ERROR = 4;
constexpr int LOG_LEVEL_ALARM = 5;
constexpr int LOG_LEVEL_FATAL = 6;

constexpr int LOGGER_MAX = 20;
constexpr int LOG_MAIN_LOGGER_ID = 0;
constexpr int LOG_BUF_SIZE = 8192;

// The name a record carries for its level ("LOG_INFO"); "LOG_UNKNOWN" outside 0 to 6.
const char* LogLevelName(int level);

// One record, or one attribute change travelling through the queue (type 1 to 10).
struct LogData {
  int id = 0;
  int type = 0;
  int typeval = 0;
  int level = 0;
  std::int64_t time = 0;  // seconds since 1970 (UTC)
  unsigned precise = 0;   // milliseconds
  std::uint32_t threadId = 0;
  int contentLen = 0;
  char content[LOG_BUF_SIZE];
};

// A write cursor over a record's content that never writes past its end.
class LogBuffer {
 public:
  explicit LogBuffer(LogData& record) : record_(record) {}

  // Copies as much of `n` bytes as fits.
  LogBuffer& Append(const char* text, std::size_t n);
  LogBuffer& Append(const std::string& text) { return Append(text.data(), text.size()); }
  // Writes only while at least 2 bytes are left.
  LogBuffer& AppendChar(char c);
  // Decimal with leading zeros up to `width`; nothing at all when 64 bytes or fewer are left.
  LogBuffer& AppendNumber(std::uint64_t value, int width = 0);

  int Length() const { return record_.contentLen; }

 private:
  std::size_t Left() const { return LOG_BUF_SIZE - static_cast<std::size_t>(record_.contentLen); }
  LogData& record_;
};

// The settings of one logger, as a configuration text describes them.
struct LoggerInfo {
  std::string key;
  std::string name;
  std::string path = "./log/";
  int level = LOG_LEVEL_DEBUG;
  bool display = true;
  bool outfile = true;
  bool monthdir = false;
  int limitsize = 100;  // megabytes; -1 for no limit
  bool enable = false;
  bool fileline = true;
  std::int64_t reserve = 0;  // seconds; 0 keeps every file
};

class ILog4zManager {
 public:
  virtual ~ILog4zManager() = default;

  // Reads a configuration file and applies it; only once per manager.
  virtual bool Config(const char* path) = 0;
  virtual bool ConfigFromString(const char* text) = 0;

  // The id of `key`, creating the logger when it is new; -1 when no id is left.
  virtual int CreateLogger(const char* key) = 0;
  virtual bool Start() = 0;
  // Returns once every queued record is written and every file is closed.
  virtual bool Stop() = 0;
  virtual int FindLogger(const char* key) = 0;
  // Whether a record of `level` would be kept; slows the caller down when the queue is long.
  virtual bool PrePushLog(int id, int level) = 0;
  // Finishes the record and queues it; the record is the manager's afterwards, kept or not.
  virtual bool PushLog(LogData* record, const char* file, int line) = 0;

  virtual bool EnableLogger(int id, bool enable) = 0;
  virtual bool SetLoggerName(int id, const char* name) = 0;
  virtual bool SetLoggerPath(int id, const char* path) = 0;
  virtual bool SetLoggerLevel(int id, int level) = 0;
  virtual bool SetLoggerFileLine(int id, bool enable) = 0;
  virtual bool SetLoggerDisplay(int id, bool enable) = 0;
  virtual bool SetLoggerOutFile(int id, bool enable) = 0;
  virtual bool SetLoggerLimitSize(int id, int megabytes) = 0;
  virtual bool SetLoggerMonthDir(int id, bool enable) = 0;
  virtual bool SetLoggerReserveTime(int id, std::int64_t seconds) = 0;

  // Re-reads the configuration file every `seconds` while the writer is idle; 0 turns it off.
  virtual bool SetAutoUpdate(int seconds) = 0;
  virtual bool UpdateConfig() = 0;

  virtual bool IsLoggerEnabled(int id) = 0;
  virtual std::uint64_t GetTotalWriteCount() = 0;
  virtual std::uint64_t GetTotalWriteBytes() = 0;
  virtual std::uint64_t GetTotalPushCount() = 0;
  virtual std::uint64_t GetTotalPopCount() = 0;
  virtual int GetActiveLoggerCount() = 0;

  virtual LogData* MakeLogData(int id, int level) = 0;
  virtual void FreeLogData(LogData* record) = 0;
};

// The process-wide manager, built on first use; its destructor stops the writer.
ILog4zManager* GetLogManager();

// One record, formatted printf-style and cut at the end of the content.
bool LogFormat(ILog4zManager& manager, int id, int level, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 6, 7)));
bool LogFormatV(ILog4zManager& manager, int id, int level, const char* file, int line, const char* format, va_list args)
    __attribute__((format(printf, 6, 0)));

// Quenvar's own log: logger 0 writes into ~/.quenvar at level 5 and above.
bool StartQuenvarLog();
void StopQuenvarLog();

// printf-style records on the process-wide manager.
#define QUENVAR_LOGF(id, level, ...) ::LogFormat(*::GetLogManager(), (id), (level), __FILE__, __LINE__, __VA_ARGS__)
#define QUENVAR_LOG_INFO(...) QUENVAR_LOGF(::LOG_MAIN_LOGGER_ID, ::LOG_LEVEL_INFO, __VA_ARGS__)
#define QUENVAR_LOG_WARN(...) QUENVAR_LOGF(::LOG_MAIN_LOGGER_ID, ::LOG_LEVEL_WARN, __VA_ARGS__)
#define QUENVAR_LOG_ERROR(...) QUENVAR_LOGF(::LOG_MAIN_LOGGER_ID, ::LOG_LEVEL_ERROR, __VA_ARGS__)
#define QUENVAR_LOG_ALARM(...) QUENVAR_LOGF(::LOG_MAIN_LOGGER_ID, ::LOG_LEVEL_ALARM, __VA_ARGS__)
