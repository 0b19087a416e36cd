/*
 * Asynchronous logging in which producers stamp a header into a pooled LogData record and PushLog
 * appends it to a locked shared queue. One writer thread, started by Start, swaps that queue into
 * its own and writes each record to the console and to a file per logger, starting a new file per
 * local day or size limit. Attribute changes travel as records with a nonzero type, so while the
 * writer runs they take effect in order behind earlier records, and otherwise apply at once.
 * Records are recycled through a bounded pool. Stop clears running_, waits for the writer to drain
 * the queue, then frees the pool.
 */
#include "quenvar/model/log/logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/text_file.h"
#include "quenvar/model/log/logger_config.h"
#include "quenvar/model/log/logger_manager.h"

namespace {

// Returned records beyond this count are deleted in FreeLogData rather than kept.
constexpr int kPoolMax = 200;
// Queue length above which PrePushLog begins to slow producers.
constexpr std::size_t kQueueCalm = 20000;
// Used only by the fallback of LocalDay when mktime fails.
constexpr std::int64_t kDaySeconds = 86400;

// Indexed by level number, 0 to LOG_LEVEL_FATAL, as LogLevelName and SystemConsole check before
// reading it.
const char* const kLevelNames[] = {"LOG_TRACE", "LOG_DEBUG", "LOG_INFO", "LOG_WARN",
                                   "LOG_ERROR", "LOG_ALARM", "LOG_FATAL"};
// Console colour attributes per level: bit 0 blue, bit 1 green, bit 2 red; 0 is plain.
const int kLevelColours[] = {0, 0, 3, 6, 4, 2, 5};

// Read two characters at a time by AppendNumber, at index (value % 100) * 2.
const char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Values of LogData::type for attribute changes; type 0 marks an ordinary record, which is why the
// first value is 1.
enum ChangeType {
  kChangeEnable = 1,
  kChangeName,
  kChangePath,
  kChangeLevel,
  kChangeFileLine,
  kChangeDisplay,
  kChangeOutFile,
  kChangeLimitSize,
  kChangeMonthDir,
  kChangeReserve,
};

// localtime_r rather than localtime, since records are stamped on producer threads while files are
// opened on the writer.
std::tm LocalTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

// Local midnight of the day holding `seconds` and of the day after. A day is not always 86400 s
// long: the clock change days of summer time have 23 or 25 hours.
std::pair<std::int64_t, std::int64_t> LocalDay(std::int64_t seconds) {
  std::tm tm = LocalTime(seconds);
  tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
  // -1 lets mktime decide whether summer time is in force at that midnight.
  tm.tm_isdst = -1;
  std::tm next = tm;
  const std::int64_t start = std::mktime(&tm);
  // mktime normalises a day past the month's end into the next month, so month ends need no
  // special case.
  next.tm_mday += 1;
  const std::int64_t end = std::mktime(&next);
  // If mktime cannot give either midnight, UTC day bounds are used: seconds 90000 gives 86400 to
  // 172800.
  if (start == -1 || end == -1 || end <= start)
    return {seconds - seconds % kDaySeconds, seconds - seconds % kDaySeconds + kDaySeconds};
  return {start, end};
}

// Keeps what follows the last slash or backslash: "a\\b/c.cpp" gives "c.cpp"; a path ending in a
// separator gives an empty name.
std::string BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

std::string ProcessName() {
  char buf[4096];
  // One byte is left spare; readlink does not terminate the text, so the length n builds the
  // string.
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "process";
  std::string name = BaseName(std::string(buf, static_cast<std::size_t>(n)).c_str());
  const auto dot = name.rfind('.');
  // Drops the last extension but keeps a name starting with its only dot whole: "app.bin" becomes
  // "app", ".hidden" stays.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name.empty() ? "process" : name;
}

void SystemConsole(std::mutex* lock, int level, std::string_view text) {
  // Colour escapes go only to a terminal; the test is made once per process.
  static const bool tty = ::isatty(STDOUT_FILENO) == 1;
  const int colour = level >= 0 && level <= LOG_LEVEL_FATAL ? kLevelColours[level] : 0;
  // One line at a time, so a colour code and its reset are not split by another thread's output.
  std::lock_guard<std::mutex> guard(*lock);
  if (tty && colour != 0) {
    // Maps the bit attributes onto ANSI colour codes, where red is 1, green 2 and blue 4:
    // attribute 6, red and green, gives 33.
    const int ansi = 30 + ((colour & 4) ? 1 : 0) + ((colour & 2) ? 2 : 0) + ((colour & 1) ? 4 : 0);
    std::fprintf(stdout, "\x1b[%dm%.*s\x1b[0m", ansi, static_cast<int>(text.size()), text.data());
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
  }
  std::fflush(stdout);
}

// Loops because write may take only part of the data; an interrupted call is retried, and an error
// or a zero-byte write reports failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

const char* LogLevelName(int level) {
  return level >= 0 && level <= LOG_LEVEL_FATAL ? kLevelNames[level] : "LOG_UNKNOWN";
}

// --- LogBuffer ---------------------------------------------------------------------------------

LogBuffer& LogBuffer::Append(const char* text, std::size_t n) {
  // Copies at most Left() bytes and cuts off the rest.
  const std::size_t take = n < Left() ? n : Left();
  std::memcpy(record_.content + record_.contentLen, text, take);
  record_.contentLen += static_cast<int>(take);
  return *this;
}

LogBuffer& LogBuffer::AppendChar(char c) {
  // The character is dropped unless Left() is at least 2.
  if (Left() >= 2) record_.content[record_.contentLen++] = c;
  return *this;
}

LogBuffer& LogBuffer::AppendNumber(std::uint64_t value, int width) {
  // Below this margin the number is skipped whole; above it there is room for up to 32 padding
  // zeros and 20 digits.
  if (Left() <= 64) return *this;
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Digits are made right to left, two per division: 1234 gives "34", then "12".
  while (value >= 100) {
    const unsigned pair = static_cast<unsigned>(value % 100) * 2;
    value /= 100;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  }
  if (value >= 10) {
    const unsigned pair = static_cast<unsigned>(value) * 2;
    *--p = kDigitPairs[pair + 1];
    *--p = kDigitPairs[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  const int length = static_cast<int>(end - p);
  // Zero-pads up to `width`, capped at 32: 7 with width 3 gives "007".
  for (int i = length; i < width && i < 32; ++i) record_.content[record_.contentLen++] = '0';
  return Append(p, static_cast<std::size_t>(length));
}

// --- environment -------------------------------------------------------------------------------

LogEnvironment LogEnvironment::System() {
  LogEnvironment env;
  // Milliseconds since the epoch split into seconds and the remainder: 1234 ms gives second 1,
  // millis 234.
  env.now = [] {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return LogTime{ms / 1000, static_cast<unsigned>(ms % 1000)};
  };
  // The kernel thread id, not std::thread::id.
  env.threadId = [] { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); };
  env.processName = ProcessName();
  char pid[16];
  // Padded to six digits for file names: pid 42 gives "000042".
  std::snprintf(pid, sizeof pid, "%06u", static_cast<unsigned>(::getpid()));
  env.processId = pid;
  return env;
}

// --- manager: set-up and loggers ---------------------------------------------------------------

LogerManager::LogerManager() : LogerManager(LogEnvironment::System()) {}

LogerManager::LogerManager(LogEnvironment environment) : env_(std::move(environment)) {
  // The system environment is built only when some part is missing, since building it reads
  // /proc/self/exe.
  const LogEnvironment system = (!env_.now || !env_.threadId || env_.processName.empty() || env_.processId.empty())
                                    ? LogEnvironment::System()
                                    : LogEnvironment{};
  if (!env_.now) env_.now = system.now;
  if (!env_.threadId) env_.threadId = system.threadId;
  if (env_.processName.empty()) env_.processName = system.processName;
  if (env_.processId.empty()) env_.processId = system.processId;
  // The default console takes consoleLock_, so writer output and warnings from other threads print
  // whole.
  if (!env_.console)
    env_.console = [this](int level, std::string_view text) { SystemConsole(&consoleLock_, level, text); };

  // The main logger exists from construction under the key "Main", so CreateLogger("Main") returns
  // its id.
  Logger& main = loggers_[LOG_MAIN_LOGGER_ID];
  main.key = main.name = "Main";
  main.enable = true;
  ids_["Main"] = LOG_MAIN_LOGGER_ID;
}

LogerManager::~LogerManager() {
  // Stop first lets the writer drain; records still held in either queue or the pool are deleted
  // below.
  Stop();
  for (int id = 0; id < LOGGER_MAX; ++id) CloseLogger(id);
  for (LogData* r : queue_) delete r;
  for (LogData* r : writerQueue_) delete r;
  for (LogData* r : pool_) delete r;
}

int LogerManager::CreateLogger(const char* key) {
  if (!key) return -1;
  std::lock_guard<std::mutex> lock(mapLock_);
  const auto found = ids_.find(key);
  if (found != ids_.end()) return found->second;
  // New ids follow lastId_ in sequence; a known key returns its existing id, so a repeat call
  // creates nothing.
  const int id = lastId_.load() + 1;
  if (id >= LOGGER_MAX) {
    ReportError("log4z: CreateLogger can not create|writeover, because loggerid need < LOGGER_MAX! \r\n");
    return -1;
  }
  Logger& logger = loggers_[id];
  logger.key = logger.name = key;
  logger.enable = true;
  ids_[key] = id;
  lastId_.store(id, std::memory_order_release);  // the writer reads a logger only up to lastId_
  return id;
}

int LogerManager::FindLogger(const char* key) {
  if (!key) return -1;
  std::lock_guard<std::mutex> lock(mapLock_);
  const auto found = ids_.find(key);
  return found == ids_.end() ? -1 : found->second;
}

bool LogerManager::IsLoggerEnabled(int id) {
  return ValidId(id) && loggers_[id].enable.load();
}

int LogerManager::GetActiveLoggerCount() {
  int count = 0;
  // Counts only up to lastId_, the ids handed out so far.
  for (int id = 0; id <= lastId_.load(std::memory_order_acquire); ++id)
    if (loggers_[id].enable.load()) ++count;
  return count;
}

LoggerInfo LogerManager::DescribeLogger(int id) const {
  LoggerInfo info;
  // An invalid id gives a default LoggerInfo.
  if (!ValidId(id)) return info;
  const Logger& l = loggers_[id];
  info.key = l.key;
  info.name = l.name;
  info.path = l.path;
  info.level = l.level.load();
  info.display = l.display;
  info.outfile = l.outfile;
  info.monthdir = l.monthdir;
  info.limitsize = l.limitsize;
  info.enable = l.enable.load();
  info.fileline = l.fileline.load();
  info.reserve = l.reserve;
  return info;
}

// --- attribute changes -------------------------------------------------------------------------

bool LogerManager::HotChange(const char* text, int id, int type, int value) {
  if (!ValidId(id)) return false;
  const std::size_t length = text ? std::strlen(text) : 0;
  // Text that would not fit a record with its terminator is refused.
  if (length >= LOG_BUF_SIZE) return false;
  // The change rides in a record so it can take its place in the writer's queue.
  LogData* change = MakeLogData(id, LOG_LEVEL_TRACE);
  change->type = type;
  change->typeval = value;
  std::memcpy(change->content, text ? text : "", length);
  change->content[length] = '\0';
  change->contentLen = static_cast<int>(length);
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (writerActive_) {
      // Behind the records pushed before it, so it takes effect in their order.
      queue_.push_back(change);
      ++queueSize_;
      return true;
    }
    // No writer to order against: applied here under queueLock_, so a Start cannot make the writer
    // active halfway through.
    ApplyChange(id, value, type, change->content);
  }
  FreeLogData(change);
  return true;
}

// Runs on the writer for queued changes and on the caller's thread otherwise; unknown types are
// ignored.
void LogerManager::ApplyChange(int id, int value, int type, const char* text) {
  if (!ValidId(id)) return;
  Logger& l = loggers_[id];
  switch (type) {
    case kChangeEnable:
      l.enable = value != 0;
      break;
    case kChangeName:
      l.name = text;
      break;
    case kChangePath:
      l.path = text;
      break;
    case kChangeLevel:
      l.level = value;
      break;
    case kChangeFileLine:
      l.fileline = value != 0;
      break;
    case kChangeDisplay:
      l.display = value != 0;
      break;
    case kChangeOutFile:
      l.outfile = value != 0;
      break;
    case kChangeLimitSize:
      l.limitsize = value;
      break;
    case kChangeMonthDir:
      l.monthdir = value != 0;
      break;
    case kChangeReserve:
      // A negative reserve becomes 0, which OpenLogger takes as keeping every file.
      l.reserve = value < 0 ? 0 : value;
      break;
    default:
      break;
  }
}

bool LogerManager::EnableLogger(int id, bool enable) {
  if (!ValidId(id)) return false;
  // Enabling applies at once so records pushed right after are accepted; disabling is queued, so
  // records already queued for this logger are still written.
  if (enable) {
    loggers_[id].enable = true;
    return true;
  }
  return HotChange(nullptr, id, kChangeEnable, 0);
}

bool LogerManager::SetLoggerName(int id, const char* name) {
  // A null or empty name is refused.
  if (!name || !*name) return false;
  return HotChange(name, id, kChangeName, 0);
}

bool LogerManager::SetLoggerPath(int id, const char* path) {
  if (!path || !*path) return false;
  std::string p = path;
  // Ensures a trailing separator: "/var/log" becomes "/var/log/".
  if (p.back() != '/' && p.back() != '\\') p += '/';
  return HotChange(p.c_str(), id, kChangePath, 0);
}

bool LogerManager::SetLoggerLevel(int id, int level) {
  if (!ValidId(id)) return false;
  // Lowering lets more through at once; raising waits for the records already queued.
  if (level <= loggers_[id].level.load()) {
    loggers_[id].level = level;
    return true;
  }
  return HotChange(nullptr, id, kChangeLevel, level);
}

bool LogerManager::SetLoggerFileLine(int id, bool enable) {
  return HotChange(nullptr, id, kChangeFileLine, enable);
}
bool LogerManager::SetLoggerDisplay(int id, bool enable) {
  return HotChange(nullptr, id, kChangeDisplay, enable);
}
bool LogerManager::SetLoggerOutFile(int id, bool enable) {
  return HotChange(nullptr, id, kChangeOutFile, enable);
}
bool LogerManager::SetLoggerLimitSize(int id, int megabytes) {
  // 0 is stored as -1, which OpenLogger reads as no size limit.
  return HotChange(nullptr, id, kChangeLimitSize, megabytes == 0 ? -1 : megabytes);
}
bool LogerManager::SetLoggerMonthDir(int id, bool enable) {
  return HotChange(nullptr, id, kChangeMonthDir, enable);
}
bool LogerManager::SetLoggerReserveTime(int id, std::int64_t seconds) {
  // Clamped into int range: a negative time becomes 0, a very long one INT32_MAX.
  const std::int64_t clamped = seconds < 0 ? 0 : (seconds > INT32_MAX ? INT32_MAX : seconds);
  return HotChange(nullptr, id, kChangeReserve, static_cast<int>(clamped));
}

bool LogerManager::SetAutoUpdate(int seconds) {
  // Read by the writer on each idle pass; 0 turns the periodic reread of the config file off.
  autoUpdate_ = seconds;
  return true;
}

// --- configuration -----------------------------------------------------------------------------

bool LogerManager::ReadConfigFile(const std::string& path, std::string& text) {
  // Reads at most kMaxLogConfigBytes; an empty path or any result other than kRead is reported and
  // refused.
  if (path.empty() || platform::ReadFileWithin(path, kMaxLogConfigBytes, text) != platform::FileRead::kRead) {
    ReportError(" !!! !!! !!! !!!\r\n");
    ReportError(" !!! !!! log4z load config file error. filename=" + path + "  !!! !!! \r\n");
    ReportError(" !!! !!! !!! !!!\r\n");
    return false;
  }
  return true;
}

bool LogerManager::Config(const char* path) {
  const std::string file = path ? path : "";
  {
    std::lock_guard<std::mutex> lock(configLock_);
    // One config file per manager: a second Config call is refused and the first path kept for
    // UpdateConfig.
    if (!configPath_.empty()) {
      ReportError(" !!! !!! !!! !!!\r\n");
      ReportError(" !!! !!! log4z configure error: too many calls to Config. the old config file=" + configPath_ +
                  ",  the new config file=" + file + " !!! !!! \r\n");
      ReportError(" !!! !!! !!! !!!\r\n");
      return false;
    }
    // Recorded before reading, so even a failed read blocks a later Config call.
    configPath_ = file;
  }
  std::string text;
  return ReadConfigFile(file, text) && ConfigFromStringImpl(text, false);
}

bool LogerManager::UpdateConfig() {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(configLock_);
    path = configPath_;
  }
  // Without an earlier Config call there is nothing to reread.
  if (path.empty()) return false;
  std::string text;
  return ReadConfigFile(path, text) && ConfigFromStringImpl(text, true);
}

bool LogerManager::ConfigFromString(const char* text) {
  return ConfigFromStringImpl(text ? text : "", false);
}

bool LogerManager::ConfigFromStringImpl(const std::string& text, bool isUpdate) {
  {
    // The whole text, not a sum of its bytes: an edit that keeps the sum must still apply.
    std::lock_guard<std::mutex> lock(configLock_);
    if (hasAppliedConfig_ && text == appliedConfig_) return true;
    // A reread finding the same text returns above and queues no attribute changes.
    appliedConfig_ = text;
    hasAppliedConfig_ = true;
  }
  // Parser warnings go to the console at level -1, which SystemConsole prints without colour.
  const auto sections = ParseLogConfig(text, [this](const std::string& warning) { env_.console(-1, warning); });
  for (const auto& [key, info] : sections) {
    int id = FindLogger(key.c_str());
    if (id < 0) {
      // A reread updates only existing loggers; a section new to the text creates a logger only
      // through Config or ConfigFromString.
      if (isUpdate) continue;
      id = CreateLogger(key.c_str());
      if (id < 0) continue;
    }
    // Most setters go through HotChange, so with the writer running they apply in this order
    // behind earlier records.
    EnableLogger(id, info.enable);
    SetLoggerName(id, info.name.c_str());
    SetLoggerPath(id, info.path.c_str());
    SetLoggerLevel(id, info.level);
    SetLoggerFileLine(id, info.fileline);
    SetLoggerDisplay(id, info.display);
    SetLoggerOutFile(id, info.outfile);
    SetLoggerLimitSize(id, info.limitsize);
    SetLoggerMonthDir(id, info.monthdir);
    SetLoggerReserveTime(id, info.reserve);
  }
  return true;
}

// --- records -----------------------------------------------------------------------------------

LogData* LogerManager::MakeLogData(int id, int level) {
  LogData* record = nullptr;
  {
    std::lock_guard<std::mutex> lock(poolLock_);
    // Reuses a pooled record when there is one; the pool lock is released before any allocation.
    if (!pool_.empty()) {
      record = pool_.back();
      pool_.pop_back();
    }
  }
  if (!record) record = new LogData;
  record->id = id;
  record->level = level;
  record->type = 0;
  record->typeval = 0;
  record->contentLen = 0;
  const LogTime now = env_.now();
  record->time = now.seconds;
  record->precise = now.millis;
  record->threadId = env_.threadId();

  // Local time of the record's second, kept per thread. Taking it per second rather than
  // counting from midnight keeps the hours right on the days the clocks change.
  thread_local std::int64_t cachedSecond = INT64_MIN;
  thread_local std::tm cachedTm{};
  if (record->time != cachedSecond) {
    cachedTm = LocalTime(record->time);
    cachedSecond = record->time;
  }
  const std::tm& tm = cachedTm;
  LogBuffer buf(*record);
  // Header of every record: local date and time to the millisecond, the thread id in brackets
  // padded to four digits, and the level name, followed by a space.
  buf.AppendNumber(static_cast<std::uint64_t>(tm.tm_year + 1900), 4).AppendChar('-');
  buf.AppendNumber(static_cast<std::uint64_t>(tm.tm_mon + 1), 2).AppendChar('-');
  buf.AppendNumber(static_cast<std::uint64_t>(tm.tm_mday), 2).AppendChar(' ');
  buf.AppendNumber(static_cast<std::uint64_t>(tm.tm_hour), 2).AppendChar(':');
  buf.AppendNumber(static_cast<std::uint64_t>(tm.tm_min), 2).AppendChar(':');
  buf.AppendNumber(static_cast<std::uint64_t>(tm.tm_sec), 2).AppendChar('.');
  buf.AppendNumber(record->precise, 3).AppendChar(' ').AppendChar('[');
  buf.AppendNumber(record->threadId, 4).AppendChar(']').AppendChar(' ');
  const char* name = LogLevelName(level);
  buf.Append(name, std::strlen(name)).AppendChar(' ');
  return record;
}

void LogerManager::FreeLogData(LogData* record) {
  if (!record) return;
  {
    std::lock_guard<std::mutex> lock(poolLock_);
    // Keeps at most kPoolMax records; past that a returned record is deleted.
    if (pool_.size() < kPoolMax) {
      pool_.push_back(record);
      return;
    }
  }
  delete record;
}

bool LogerManager::PrePushLog(int id, int level) {
  // Cheap test before a record is built: refused when stopped, disabled or below the logger's
  // level.
  if (!ValidId(id) || !running_.load(std::memory_order_acquire)) return false;
  const Logger& l = loggers_[id];
  if (!l.enable.load() || level < l.level.load()) return false;

  // Back pressure: past the calm length a producer sleeps now and then, longer the longer the
  // queue, so a flood cannot outrun the writer without bound.
  const std::size_t q = queueSize_.load(std::memory_order_relaxed);
  if (q > kQueueCalm) {
    // t is both the chance in percent of sleeping and the sleep in ms: a queue of 30000 gives t =
    // 50, a 50% chance of a 50 ms sleep; 40000 or more gives 100.
    const unsigned t = static_cast<unsigned>(std::min<std::size_t>((q - kQueueCalm) * 100 / kQueueCalm, 100));
    // Seeded from the thread id, so threads do not all sleep on the same calls.
    thread_local std::minstd_rand random(static_cast<unsigned>(env_.threadId()));
    if (random() % 100 < t) {
      bool sleep = true;
      // Before a long sleep, queue_ itself is read under the lock, so a stale relaxed read of
      // queueSize_ does not cause it.
      if (t > 50) {
        std::lock_guard<std::mutex> lock(queueLock_);
        sleep = queue_.size() > kQueueCalm;
      }
      if (sleep) std::this_thread::sleep_for(std::chrono::milliseconds(t));
    }
  }
  return true;
}

bool LogerManager::PushLog(LogData* record, const char* file, int line) {
  if (!record) return false;
  const int id = record->id;
  // Checked again since PrePushLog; a refused record goes back to the pool.
  if (!ValidId(id) || !running_.load(std::memory_order_acquire) || !loggers_[id].enable.load() ||
      record->level < loggers_[id].level.load()) {
    FreeLogData(record);
    return false;
  }
  // With fileline on, appends " file.cpp:42", base name only, after the message.
  if (loggers_[id].fileline.load() && file) {
    const std::string base = BaseName(file);
    LogBuffer buf(*record);
    buf.AppendChar(' ').Append(base).AppendChar(':').AppendNumber(static_cast<std::uint64_t>(line < 0 ? 0 : line));
  }
  // Truncates so "\r\n" and the terminator always fit; contentLen then counts the two line-end
  // bytes but not the '\0'.
  if (record->contentLen + 3 > LOG_BUF_SIZE) record->contentLen = LOG_BUF_SIZE - 3;
  record->content[record->contentLen] = '\r';
  record->content[record->contentLen + 1] = '\n';
  record->content[record->contentLen + 2] = '\0';
  record->contentLen += 2;

  std::unique_lock<std::mutex> lock(queueLock_);
  // Checked again under the lock: once Stop has cleared the flag the writer may already have
  // taken its last look at the queue.
  if (!running_.load()) {
    lock.unlock();
    FreeLogData(record);
    return false;
  }
  queue_.push_back(record);
  ++queueSize_;
  // pushCount_ counts records only; changes queued by HotChange are not counted.
  ++pushCount_;
  return true;
}

// --- writer ------------------------------------------------------------------------------------

bool LogerManager::Start() {
  // lifecycleLock_ keeps Start and Stop from overlapping.
  std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
  if (running_.load()) {
    ReportError("log4z already start \r\n");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(startLock_);
    // Reset so the wait below sees this run's signal, not an earlier one.
    started_ = false;
  }
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    // Set before the thread exists, so records and changes pushed from here on are queued for it.
    running_ = true;
    writerActive_ = true;
  }
  bool created = false;
  try {
    created = writer_.Start([this](platform::WorkerThread& self) { Run(self); });
  } catch (const std::system_error&) {
    // A thread that cannot be created is treated like a false return.
    created = false;
  }
  if (!created) {
    {
      // Rolled back, so HotChange applies changes directly again.
      std::lock_guard<std::mutex> lock(queueLock_);
      running_ = false;
      writerActive_ = false;
    }
    env_.console(-1, "log4z: create log4z thread error! \r\n");
    return false;
  }
  std::unique_lock<std::mutex> lock(startLock_);
  // False if the writer has not signalled within 3 s; the writer keeps running either way.
  return startSignal_.wait_for(lock, std::chrono::milliseconds(3000), [this] { return started_; });
}

bool LogerManager::Stop() {
  std::lock_guard<std::mutex> lifecycle(lifecycleLock_);
  // Stopping a stopped manager returns false.
  if (!running_.load()) return false;
  ReportError("log4z stopping \r\n");
  {
    std::lock_guard<std::mutex> lock(queueLock_);
    // Cleared under queueLock_, so a PushLog past its check under that lock has already queued its
    // record when the writer sees running_ false.
    running_ = false;
  }
  // No time limit: the writer ends once it has written everything queued.
  while (!writer_.Stop(1000)) {
  }
  // The writer is gone; the pool is swapped out under its lock and freed outside it.
  std::vector<LogData*> pool;
  {
    std::lock_guard<std::mutex> lock(poolLock_);
    pool.swap(pool_);
  }
  for (LogData* r : pool) delete r;
  return true;
}

void LogerManager::LogStartRecords() {
  // A start banner, then one line per enabled logger, all through the main logger at alarm level
  // by the ordinary push path, so they obey its enable flag and level.
  if (!PrePushLog(LOG_MAIN_LOGGER_ID, LOG_LEVEL_ALARM)) return;
  LogData* first = MakeLogData(LOG_MAIN_LOGGER_ID, LOG_LEVEL_ALARM);
  static const char kStarted[] = "-----------------  log4z thread started!   ----------------------------";
  LogBuffer(*first).Append(kStarted, sizeof kStarted - 1);
  PushLog(first, ".\\log4z.cpp", 1926);

  for (int id = 0; id <= lastId_.load(std::memory_order_acquire); ++id) {
    const Logger& l = loggers_[id];
    if (!l.enable.load()) continue;
    if (!PrePushLog(LOG_MAIN_LOGGER_ID, LOG_LEVEL_ALARM)) return;
    LogData* r = MakeLogData(LOG_MAIN_LOGGER_ID, LOG_LEVEL_ALARM);
    LogBuffer buf(*r);
    buf.Append(std::string("logger id=")).AppendNumber(static_cast<std::uint64_t>(id));
    buf.Append(std::string(" key=")).Append(l.key).Append(std::string(" name=")).Append(l.name);
    buf.Append(std::string(" path=")).Append(l.path).Append(std::string(" level="));
    const int level = l.level.load();
    // Written as sign and magnitude since AppendNumber takes only unsigned values: -2 gives "-2".
    if (level < 0) buf.AppendChar('-');
    buf.AppendNumber(static_cast<std::uint64_t>(level < 0 ? -static_cast<std::int64_t>(level) : level));
    buf.Append(std::string(" display=")).Append(std::string(l.display ? "true" : "false"));
    PushLog(r, ".\\log4z.cpp", 1936);
  }
}

void LogerManager::Run(platform::WorkerThread& self) {
  // The start records are queued before started_ is set, so Start returns only once they are in
  // the queue.
  LogStartRecords();
  std::int64_t lastCheck = env_.now().seconds;
  {
    std::lock_guard<std::mutex> lock(startLock_);
    started_ = true;
  }
  startSignal_.notify_all();

  // Writes records until the queue runs dry, then does housekeeping and calls WaitForStop(50)
  // before looking again.
  for (;;) {
    LogData* record = PopLog();
    if (record) {
      WriteRecord(record);
      continue;
    }
    // Ran dry: close what was switched off, and end once stopped and drained.
    for (int id = 0; id <= lastId_.load(std::memory_order_acquire); ++id)
      if (!loggers_[id].enable.load() && loggers_[id].fd >= 0) CloseLogger(id);
    bool finished = false;
    {
      std::lock_guard<std::mutex> lock(queueLock_);
      // Ends only when running_ is false and the shared queue is empty; with writerActive_ false
      // HotChange applies changes directly from then on.
      if (!running_.load() && queue_.empty()) {
        writerActive_ = false;
        finished = true;
      }
    }
    if (finished) {
      for (int id = 0; id <= lastId_.load(std::memory_order_acquire); ++id) {
        // Each enabled logger is disabled and its file closed before the thread returns.
        if (loggers_[id].enable.load()) {
          loggers_[id].enable = false;
          CloseLogger(id);
        }
      }
      return;
    }
    self.WaitForStop(50);
    const int interval = autoUpdate_.load();
    const std::int64_t now = env_.now().seconds;
    // With autoUpdate_ of 10, the file is reread on the first idle pass more than 10 s after the
    // last check.
    if (interval != 0 && now - lastCheck > interval) {
      UpdateConfig();
      lastCheck = now;
    }
  }
}

LogData* LogerManager::PopLog() {
  // Only the writer touches writerQueue_; it takes the lock just to swap in the whole shared queue
  // when its own is empty, one lock per batch rather than per record.
  if (writerQueue_.empty() && queueSize_.load(std::memory_order_relaxed) != 0) {
    std::lock_guard<std::mutex> lock(queueLock_);
    writerQueue_.swap(queue_);
    queueSize_ = 0;
  }
  if (writerQueue_.empty()) return nullptr;
  LogData* record = writerQueue_.front();
  writerQueue_.pop_front();
  return record;
}

void LogerManager::WriteRecord(LogData* record) {
  const int id = record->id;
  if (!ValidId(id)) {
    FreeLogData(record);
    return;
  }
  // A change record: applied on the writer in queue order, never written.
  if (record->type != 0) {
    ApplyChange(id, record->typeval, record->type, record->content);
    CloseLogger(id);  // the next record opens a file with the new settings
    FreeLogData(record);
    return;
  }
  // popCount_ counts every ordinary record taken off the queue, written or not.
  ++popCount_;
  Logger& l = loggers_[id];
  // Checked again at write time: records queued after a disable or a raised level are filtered
  // here.
  if (l.enable.load() && record->level >= l.level.load()) {
    if (l.display) ShowColorText(record->level, std::string_view(record->content, record->contentLen));
    if (l.outfile) {
      // A failed open drops the record and counts it in dropCount_.
      if (!OpenLogger(*record)) {
        ++dropCount_;
        FreeLogData(record);
        return;
      }
      const std::size_t length = static_cast<std::size_t>(record->contentLen);
      if (!WriteAll(l.fd, record->content, length)) {
        // A full disk or a vanished file: drop this record, try a fresh open with the next.
        CloseLogger(id);
        ++dropCount_;
        FreeLogData(record);
        return;
      }
      // Tracks the file size for the size limit in OpenLogger.
      l.writerLength += length;
    }
    ++writeCount_;
    // writeCount_ and writeBytes_ also count records shown only on the console.
    writeBytes_ += static_cast<std::uint64_t>(record->contentLen);
  }
  FreeLogData(record);
}

bool LogerManager::OpenLogger(const LogData& record) {
  const int id = record.id;
  if (!ValidId(id)) {
    ReportError("log4z: openLogger can not open, invalide logger id! \r\n");
    return false;
  }
  Logger& l = loggers_[id];
  if (!l.enable.load() || !l.outfile || record.level < l.level.load()) return false;

  // A record outside the open file's day starts a file for its own day at index 0; within the day,
  // passing the limit moves to the next index: limitsize 10 rolls over past 10485760 bytes.
  if (record.time < l.dayStart || record.time >= l.dayEnd) {
    l.fileIndex = 0;
    CloseLogger(id);
  } else if (l.limitsize >= 0 && l.writerLength > static_cast<std::uint64_t>(l.limitsize) * 1048576u) {
    ++l.fileIndex;
    CloseLogger(id);
  }
  // Still open and still current: no reopen.
  if (l.fd >= 0) return true;

  l.fileCreateTime = record.time;
  l.writerLength = 0;
  // Day bounds come from the record's time, not the clock, so a record is filed by when it was
  // made.
  const auto day = LocalDay(record.time);
  l.dayStart = day.first;
  l.dayEnd = day.second;
  const std::tm tm = LocalTime(record.time);

  std::string folder = l.path;
  // Backslashes become slashes and a trailing slash is ensured.
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (l.monthdir) {
    char month[32];
    // Adds a "YYYY_MM/" subfolder for the record's month.
    std::snprintf(month, sizeof month, "%04d_%02d/", tm.tm_year + 1900, tm.tm_mon + 1);
    folder += month;
  }
  if (!platform::FolderExists(folder)) platform::MakeFolders(folder);

  char name[1024];
  // Process name, logger name, local date and time to the minute, process id and three-digit
  // index, as in "app_Main_<yyyymmddhhmm>_000042_000.log".
  std::snprintf(name, sizeof name, "%s_%s_%04d%02d%02d%02d%02d_%s_%03u.log", env_.processName.c_str(), l.name.c_str(),
                tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, env_.processId.c_str(),
                l.fileIndex);
  const std::string full = folder + name;
  // Opened for appending, so reopening a name within the same minute continues the file rather
  // than overwriting it.
  l.fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (l.fd < 0) {
    ReportError("!!!!!!!!!!!!!!!!!!!!!!!!!! \r\n");
    ReportError("log4z: can not open log file " + full + ". \r\n");
    ReportError("!!!!!!!!!!!!!!!!!!!!!!!!!! \r\n");
    // A failed open turns file output off for this logger, so it is not retried for every record.
    l.outfile = false;
    return false;
  }
  struct stat st {};
  // The size count starts from the length of the file being appended to.
  if (::fstat(l.fd, &st) == 0 && S_ISREG(st.st_mode)) l.writerLength = static_cast<std::uint64_t>(st.st_size);

  // With reserve 0 every file is kept; otherwise files are listed as opened, and once more than
  // seven are listed, those opened over reserve seconds ago are removed.
  if (l.reserve > 0) {
    const std::int64_t now = env_.now().seconds;
    if (l.history.size() > 7) {
      while (!l.history.empty() && l.history.front().first < now - l.reserve) {
        ::remove(l.history.front().second.c_str());
        l.history.pop_front();
      }
    }
    // The same name is not listed twice in a row.
    if (l.history.empty() || l.history.back().second != full) l.history.emplace_back(now, full);
  }
  return true;
}

void LogerManager::CloseLogger(int id) {
  // Any id in range is accepted, handed out or not, since the destructor closes them all.
  if (id < 0 || id >= LOGGER_MAX) {
    ReportError("log4z: closeLogger can not close, invalide logger id! \r\n");
    return;
  }
  Logger& l = loggers_[id];
  if (l.fd >= 0) {
    ::close(l.fd);
    l.fd = -1;
  }
}

void LogerManager::ShowColorText(int level, std::string_view text) {
  env_.console(level, text);
}

// --- free functions ----------------------------------------------------------------------------

ILog4zManager* GetLogManager() {
  // One manager per process, built on first use.
  static LogerManager manager;
  return &manager;
}

bool LogFormatV(ILog4zManager& manager, int id, int level, const char* file, int line, const char* format,
                va_list args) {
  if (!manager.PrePushLog(id, level)) return false;
  LogData* record = manager.MakeLogData(id, level);
  // vsnprintf gets the room left after the header; a longer message is cut to room - 1 bytes,
  // keeping space for its terminator.
  const int room = LOG_BUF_SIZE - record->contentLen;
  if (room > 1) {
    const int n = std::vsnprintf(record->content + record->contentLen, static_cast<std::size_t>(room), format, args);
    if (n > 0) record->contentLen += n < room ? n : room - 1;
  }
  return manager.PushLog(record, file, line);
}

bool LogFormat(ILog4zManager& manager, int id, int level, const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const bool kept = LogFormatV(manager, id, level, file, line, format, args);
  va_end(args);
  return kept;
}

bool StartQuenvarLog() {
  ILog4zManager* log = GetLogManager();
  const std::string folder = platform::JoinPath(platform::HomeFolder(), ".quenvar");
  // The path is set before Start, with no writer running, so it applies at once; the level raised
  // after Start is queued behind the start records.
  if (!log->SetLoggerPath(LOG_MAIN_LOGGER_ID, folder.c_str()) || !log->Start()) return false;
  log->SetLoggerLevel(LOG_MAIN_LOGGER_ID, LOG_LEVEL_ALARM);
  return true;
}

void StopQuenvarLog() {
  // Blocks until the writer has written everything queued.
  GetLogManager()->Stop();
}
