// The logger: record headers, file names, roll-over by size and by day, month folders, pruning,
// level changes in queue order, failures that drop records, and records from several threads.
// The configuration text is covered in logger_config_test.cpp.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstring>
#include <thread>

#include "quenvar/model/log/logger.h"
#include "tests/quenvar/model/log/logger_fixture.h"

using namespace logger_testing;

namespace {

// Queues the text on the main logger through a "%s" format, so % signs in the text are not read as
// conversions. Returns whether the record was accepted.
bool Log(ILog4zManager& log, int level, const char* text, const char* file = nullptr, int line = 0) {
  return LogFormat(log, LOG_MAIN_LOGGER_ID, level, file, line, "%s", text);
}

// The writer's first record after Start. Each file begins with it and a line describing the
// logger, which is why the counts below include two extra records.
const char kStartedLine[] =
    "LOG_ALARM -----------------  log4z thread started!   ---------------------------- log4z.cpp:1926";

}  // namespace

using Logger = LoggerFixture;

// LogBuffer writes into a record's content up to LOG_BUF_SIZE. Append cuts a long text at the end,
// and AppendChar needs two free bytes. AppendNumber needs more than 64 free bytes and writes all
// or nothing. A width pads with leading zeros but never cuts: UINT64_MAX keeps all 20 digits with
// width 4.
TEST(LogBuffer, WritersNeverPassTheEndOfTheContent) {
  struct Case {
    int used;  // bytes already in the content
    const char* what;
    int expectLength;
  } cases[] = {
      {LOG_BUF_SIZE - 3, "append", LOG_BUF_SIZE},        // a long text is cut at the end
      {LOG_BUF_SIZE - 2, "char", LOG_BUF_SIZE - 1},      // two bytes left: the char fits
      {LOG_BUF_SIZE - 1, "char", LOG_BUF_SIZE - 1},      // one byte left: nothing
      {LOG_BUF_SIZE - 65, "number", LOG_BUF_SIZE - 64},  // 65 left: the number is written
      {LOG_BUF_SIZE - 64, "number", LOG_BUF_SIZE - 64},  // 64 left: nothing at all
      {0, "padded", 6},                                  // leading zeros up to the width
      {0, "wide", 20},                                   // the largest value, unpadded
  };
  for (const Case& c : cases) {
    // Each case gets a fresh record, with contentLen set as though c.used bytes were already
    // written.
    auto record = std::make_unique<LogData>();
    record->contentLen = c.used;
    LogBuffer buf(*record);
    const std::string what = c.what;
    if (what == "append") buf.Append(std::string(10, 'x'));
    if (what == "char") buf.AppendChar('x');
    if (what == "number") buf.AppendNumber(7);
    if (what == "padded") buf.AppendNumber(42, 6);
    if (what == "wide") buf.AppendNumber(UINT64_MAX, 4);
    EXPECT_EQ(record->contentLen, c.expectLength) << c.what << " " << c.used;
    if (what == "padded") {
      EXPECT_EQ(std::string(record->content, 6), "000042");
    }
    if (what == "wide") {
      EXPECT_EQ(std::string(record->content, 20), "18446744073709551615");
    }
  }
}

// A header holds the local time to the millisecond, the thread id padded to four digits but never
// cut, and the level. The source follows the text as base name and line, with its folder dropped
// at either a backslash or a slash. A record without a file has no source.
TEST_F(Logger, RecordsCarryTheirHeaderAndSourceAndFilesTheirDatedName) {
  auto log = MakeLogger();
  ASSERT_TRUE(log->Start());
  EXPECT_TRUE(Log(*log, LOG_LEVEL_INFO, "hello", ".\\Collector.cpp", 182));
  threadId_ = 7;
  now_ = Utc(2016, 3, 7, 9, 5, 59, 999);
  EXPECT_TRUE(Log(*log, LOG_LEVEL_FATAL, "short thread id", "src/a/b.cpp", 9));
  threadId_ = 123456;
  EXPECT_TRUE(Log(*log, LOG_LEVEL_WARN, "no source"));
  ASSERT_TRUE(log->Stop());

  // The file name holds the process name, the logger key, the start time to the minute, the
  // process id and a three-digit index.
  const std::string name = "quenvar_Main_201603070905_004321_000.log";
  ASSERT_EQ(Files(folder_), std::vector<std::string>{name});
  const std::string text = ReadAll(folder_ + "/" + name);
  const std::vector<std::string> expected = {
      std::string("2016-03-07 09:05:03.042 [1234] ") + kStartedLine,
      "2016-03-07 09:05:03.042 [1234] LOG_ALARM logger id=0 key=Main name=Main path=" + folder_ +
          "/ level=1 display=true log4z.cpp:1936",
      "2016-03-07 09:05:03.042 [1234] LOG_INFO hello Collector.cpp:182",
      "2016-03-07 09:05:59.999 [0007] LOG_FATAL short thread id b.cpp:9",
      "2016-03-07 09:05:59.999 [123456] LOG_WARN no source",
  };
  EXPECT_EQ(Lines(text), expected);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  // Display is on by default: the console saw the same records.
  EXPECT_NE(Console().find("LOG_INFO hello Collector.cpp:182\r\n"), std::string::npos);
  // Five pushes: the two start records and the three Log calls. Every byte counted was written to
  // the file.
  EXPECT_EQ(log->GetTotalPushCount(), 5u);
  EXPECT_EQ(log->GetTotalWriteCount(), 5u);
  EXPECT_EQ(log->GetTotalWriteBytes(), text.size());
}

// A message of three buffers is cut to LOG_BUF_SIZE - 3 bytes before CR LF. The source suffix is
// lost with the rest, so the line ends in the message's own letter.
TEST_F(Logger, AMessageLongerThanTheContentLeavesRoomForCrLf) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  ASSERT_TRUE(log->Start());
  const std::string longText(3 * LOG_BUF_SIZE, 'a');
  EXPECT_TRUE(Log(*log, LOG_LEVEL_INFO, longText.c_str(), "x.cpp", 1));
  ASSERT_TRUE(log->Stop());
  const auto lines = Lines(ReadAll(folder_ + "/" + Files(folder_).at(0)));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].size(), static_cast<std::size_t>(LOG_BUF_SIZE - 3));
  EXPECT_EQ(lines[2].back(), 'a');
}

TEST_F(Logger, RaisingTheLevelWaitsForQueuedRecordsAndLoweringItAppliesAtOnce) {
  // The program's own start: path, start, then level 5.
  auto log = MakeLogger();
  ASSERT_TRUE(log->Start());
  ASSERT_TRUE(log->SetLoggerLevel(0, LOG_LEVEL_ALARM));
  // Queued behind the change unless the writer has already reached it; never written either way.
  const bool queued = Log(*log, LOG_LEVEL_INFO, "dropped");
  EXPECT_TRUE(Log(*log, LOG_LEVEL_ALARM, "kept"));
  const std::uint64_t popped = queued ? 4 : 3;  // with the two start records
  ASSERT_TRUE(testing_support::PumpUntil([&] { return log->GetTotalPopCount() == popped; }));
  // Once the pops reach the count, the writer has applied ALARM, and INFO is refused at push time.
  EXPECT_FALSE(Log(*log, LOG_LEVEL_INFO, "refused"));
  ASSERT_TRUE(log->SetLoggerLevel(0, LOG_LEVEL_DEBUG));
  // Lowering the level takes effect before the writer sees it, so INFO passes at once.
  EXPECT_TRUE(log->PrePushLog(0, LOG_LEVEL_INFO));
  ASSERT_TRUE(log->Stop());

  const auto lines = Lines(ReadAll(folder_ + "/" + Files(folder_).at(0)));
  // Three lines: the start record, the logger description and kept. The dropped record never
  // reaches the file.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("level=1 display=true"), std::string::npos);
  EXPECT_NE(lines[2].find("LOG_ALARM kept"), std::string::npos);
}

// Stop drains the queue first, so the file holds all 1000 records plus the two start lines. A
// second Stop fails because the writer is no longer running.
TEST_F(Logger, StopReturnsOnlyAfterEveryQueuedRecordIsWritten) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  ASSERT_TRUE(log->Start());
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(LogFormat(*log, 0, LOG_LEVEL_INFO, nullptr, 0, "record %d", i));
  ASSERT_TRUE(log->Stop());
  const auto lines = Lines(ReadAll(folder_ + "/" + Files(folder_).at(0)));
  ASSERT_EQ(lines.size(), 1002u);
  EXPECT_NE(lines.back().find("record 999"), std::string::npos);
  EXPECT_FALSE(log->IsLoggerEnabled(0)) << "stopping closes and disables every logger";
  EXPECT_FALSE(log->Stop());
}

// Before Start nothing is accepted. Refused records are not counted, so the two pushes are the
// start records.
TEST_F(Logger, RecordsAreRefusedWhileTheWriterIsNotRunning) {
  auto log = MakeLogger();
  EXPECT_FALSE(log->PrePushLog(0, LOG_LEVEL_FATAL));
  LogData* record = log->MakeLogData(0, LOG_LEVEL_FATAL);
  EXPECT_FALSE(log->PushLog(record, nullptr, 0));  // given back to the pool
  ASSERT_TRUE(log->Start());
  EXPECT_FALSE(log->Start());
  EXPECT_NE(Console().find("log4z already start \r\n"), std::string::npos);
  EXPECT_FALSE(log->PrePushLog(5, LOG_LEVEL_FATAL)) << "an id that was never created";
  EXPECT_FALSE(log->PrePushLog(0, LOG_LEVEL_TRACE)) << "below the level";
  ASSERT_TRUE(log->Stop());
  EXPECT_EQ(log->GetTotalPushCount(), 2u);
}

// With threadId null the environment's real thread ids are used. Each line must be whole, with its
// thread id opening at column 24 right after the time. The records of one thread must stay in
// order, and each thread must keep one id.
TEST_F(Logger, FourThreadsLoseNoRecordAndWriteWholeLines) {
  constexpr int kThreads = 4;
  constexpr int kRecords = 10000;
  auto log = std::make_unique<LogerManager>([&] {
    LogEnvironment env = Environment();
    env.threadId = nullptr;  // the real thread ids
    return env;
  }());
  log->SetLoggerPath(0, folder_.c_str());
  log->SetLoggerDisplay(0, false);
  ASSERT_TRUE(log->Start());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&log, t] {
      for (int i = 0; i < kRecords; ++i) LogFormat(*log, 0, LOG_LEVEL_INFO, "w.cpp", 5, "worker %d record %05d", t, i);
    });
  for (auto& t : threads) t.join();
  ASSERT_TRUE(log->Stop());

  const auto files = Files(folder_);
  ASSERT_EQ(files.size(), 1u);
  const std::string text = ReadAll(folder_ + "/" + files[0]);
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  const auto lines = Lines(text);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kRecords + 2));
  int next[kThreads] = {};
  std::string tid[kThreads];
  for (std::size_t n = 2; n < lines.size(); ++n) {
    const std::string& l = lines[n];
    const auto open = l.find('[');
    const auto close = l.find("] LOG_INFO worker ");
    ASSERT_TRUE(open == 24 && close != std::string::npos) << l;
    int t = -1;
    int i = -1;
    char tail[32] = {};
    // %31s takes the source suffix; reading all three fields shows the line was neither split nor
    // merged with another.
    ASSERT_EQ(std::sscanf(l.c_str() + close, "] LOG_INFO worker %d record %d %31s", &t, &i, tail), 3) << l;
    ASSERT_TRUE(t >= 0 && t < kThreads) << l;
    EXPECT_EQ(i, next[t]++) << "records of one thread stay in order: " << l;
    EXPECT_STREQ(tail, "w.cpp:5");
    const std::string id = l.substr(open + 1, close - open - 1);
    if (tid[t].empty()) tid[t] = id;
    EXPECT_EQ(id, tid[t]);
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kRecords);
  EXPECT_EQ(log->GetTotalPushCount(), static_cast<std::uint64_t>(kThreads * kRecords + 2));
  EXPECT_EQ(log->GetTotalWriteCount(), log->GetTotalPushCount());
  EXPECT_EQ(log->GetTotalDropCount(), 0u);
}

// A limit of 1 means 1048576 bytes here. Each record is 8042 bytes (a 40-byte header, 8000 x's, CR
// LF), so 140 of them pass the limit once and roll to index 001. The record after midnight opens a
// file named by its own minute, with the index back at 000.
TEST_F(Logger, FilesRollPastTheSizeLimitAndStartAgainAtIndexZeroEachDay) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  log->SetLoggerFileLine(0, false);
  log->SetLoggerLimitSize(0, 1);
  now_ = Utc(2016, 3, 7, 23, 58, 0);
  ASSERT_TRUE(log->Start());
  const std::string big(8000, 'x');
  for (int i = 0; i < 140; ++i) ASSERT_TRUE(Log(*log, LOG_LEVEL_INFO, big.c_str()));
  now_ = Utc(2016, 3, 8, 0, 0, 0, 1);
  ASSERT_TRUE(Log(*log, LOG_LEVEL_INFO, "after midnight"));
  ASSERT_TRUE(log->Stop());

  const std::vector<std::string> expected = {
      "quenvar_Main_201603072358_004321_000.log",
      "quenvar_Main_201603072358_004321_001.log",
      "quenvar_Main_201603080000_004321_000.log",
  };
  ASSERT_EQ(Files(folder_), expected);
  const std::size_t first = ReadAll(folder_ + "/" + expected[0]).size();
  const std::size_t record = std::strlen("2016-03-07 23:58:00.000 [1234] LOG_INFO ") + big.size() + 2;
  EXPECT_GT(first, 1048576u);
  EXPECT_LE(first - record, 1048576u) << "the file rolls with the first record past the limit";
  EXPECT_EQ(Lines(ReadAll(folder_ + "/" + expected[2])),
            std::vector<std::string>{"2016-03-08 00:00:00.001 [1234] LOG_INFO after midnight"});
}

// With month folders, each file lands in a folder named year_month after the time it opened.
// Moving the clock into the next month starts a new file there.
TEST_F(Logger, MonthFoldersHoldTheFilesOfTheirMonth) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  log->SetLoggerMonthDir(0, true);
  ASSERT_TRUE(log->Start());
  now_ = Utc(2016, 4, 1, 0, 0, 1);
  Log(*log, LOG_LEVEL_INFO, "april");
  ASSERT_TRUE(log->Stop());
  EXPECT_EQ(Files(folder_ + "/2016_03"), std::vector<std::string>{"quenvar_Main_201603070905_004321_000.log"});
  EXPECT_EQ(Files(folder_ + "/2016_04"), std::vector<std::string>{"quenvar_Main_201604010000_004321_000.log"});
}

TEST_F(Logger, OldFilesArePrunedOnceMoreThanSevenAreKnown) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  // The reserve is in seconds, an hour here, so every earlier daily file is old enough to be
  // pruned.
  log->SetLoggerReserveTime(0, 3600);
  now_ = Utc(2016, 3, 1, 12, 0, 0);
  ASSERT_TRUE(log->Start());
  for (int day = 2; day <= 10; ++day) {
    now_ = Utc(2016, 3, day, 12, 0, 0);
    Log(*log, LOG_LEVEL_INFO, "daily");
    if (day == 8) {
      // Eight files so far, none deleted yet. Wait for the writer before moving the clock.
      ASSERT_TRUE(testing_support::PumpUntil([&] { return Files(folder_).size() == 8; }));
    }
  }
  ASSERT_TRUE(log->Stop());
  // Opening the ninth file pruned the eight before it, all older than an hour.
  EXPECT_EQ(Files(folder_), (std::vector<std::string>{"quenvar_Main_201603091200_004321_000.log",
                                                      "quenvar_Main_201603101200_004321_000.log"}));
}

TEST_F(Logger, HoursAndDaysFollowTheClockChangeOfSummerTime) {
  // Only this test uses a zone with summer time; SetUp sets UTC again for the next test. File
  // names and headers follow the local clock.
  UseTimeZone("Europe/Berlin");
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  log->SetLoggerFileLine(0, false);
  now_ = Utc(2016, 3, 27, 1, 30, 0);  // 03:30 summer time, an hour after the change
  ASSERT_TRUE(log->Start());
  now_ = Utc(2016, 3, 27, 22, 30, 0);  // 00:30 on the 28th: a new day after only 23 hours
  Log(*log, LOG_LEVEL_INFO, "next day");
  ASSERT_TRUE(log->Stop());
  const std::vector<std::string> expected = {"quenvar_Main_201603270330_004321_000.log",
                                             "quenvar_Main_201603280030_004321_000.log"};
  ASSERT_EQ(Files(folder_), expected);
  EXPECT_EQ(ReadAll(folder_ + "/" + expected[0]).substr(0, 24), "2016-03-27 03:30:00.000 ");
  EXPECT_EQ(ReadAll(folder_ + "/" + expected[1]), "2016-03-28 00:30:00.000 [1234] LOG_INFO next day\r\n");
}

// A link to /dev/full makes every write fail for lack of space. Log still returns true because
// queuing succeeds. All seven records, the two start records included, are counted as dropped and
// none as written.
TEST_F(Logger, AFullDiskDropsAndCountsRecordsWithoutStoppingTheCaller) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  const std::string file = folder_ + "/quenvar_Main_201603070905_004321_000.log";
  ASSERT_EQ(::symlink("/dev/full", file.c_str()), 0);
  ASSERT_TRUE(log->Start());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(Log(*log, LOG_LEVEL_INFO, "lost"));
  ASSERT_TRUE(log->Stop());
  EXPECT_EQ(log->GetTotalPushCount(), 7u);
  EXPECT_EQ(log->GetTotalDropCount(), 7u);
  EXPECT_EQ(log->GetTotalWriteCount(), 0u);
}

// A plain file where a folder should be makes the log file impossible to open. The record is
// dropped, file output is switched off, and nothing is created under the folder.
TEST_F(Logger, AnUnwritableFolderDropsTheRecordAndSwitchesFileOutputOff) {
  const std::string blocker = folder_ + "/not-a-folder";
  std::ofstream(blocker) << "x";
  auto log = std::make_unique<LogerManager>(Environment());
  log->SetLoggerPath(0, (blocker + "/logs").c_str());
  log->SetLoggerDisplay(0, false);
  ASSERT_TRUE(log->Start());
  EXPECT_TRUE(Log(*log, LOG_LEVEL_INFO, "nowhere to go"));
  ASSERT_TRUE(log->Stop());
  EXPECT_NE(Console().find("log4z: can not open log file " + blocker + "/logs/quenvar_Main_"), std::string::npos);
  EXPECT_EQ(log->GetTotalDropCount(), 1u);
  EXPECT_FALSE(log->DescribeLogger(0).outfile);
  EXPECT_EQ(Files(folder_), std::vector<std::string>{"not-a-folder"});
}

// Main exists from the start as id 0, and new keys take ids in order up to LOGGER_MAX - 1. A known
// key returns its existing id, as k7 does.
TEST_F(Logger, LoggersAreCreatedOncePerKeyUpToTheLimit) {
  auto log = MakeLogger();
  EXPECT_EQ(log->CreateLogger("Main"), 0);
  for (int id = 1; id < LOGGER_MAX; ++id) ASSERT_EQ(log->CreateLogger(("k" + std::to_string(id)).c_str()), id);
  EXPECT_EQ(log->CreateLogger("k7"), 7);
  EXPECT_EQ(log->CreateLogger("one too many"), -1);
  EXPECT_NE(Console().find("log4z: CreateLogger can not create|writeover, because loggerid need < LOGGER_MAX! \r\n"),
            std::string::npos);
  EXPECT_EQ(log->CreateLogger(nullptr), -1);
  EXPECT_EQ(log->FindLogger("k19"), 19);
  EXPECT_EQ(log->FindLogger("one too many"), -1);
  EXPECT_EQ(log->GetActiveLoggerCount(), LOGGER_MAX);
  EXPECT_EQ(log->DescribeLogger(3).name, "k3");
}

// Empty, null and over-long names are refused, as are an empty path and ids that are negative or
// were never created.
TEST_F(Logger, SettersRefuseBadInputAndNormaliseWhatTheyStore) {
  auto log = MakeLogger();
  EXPECT_FALSE(log->SetLoggerName(0, ""));
  EXPECT_FALSE(log->SetLoggerName(0, nullptr));
  EXPECT_FALSE(log->SetLoggerPath(0, ""));
  EXPECT_FALSE(log->SetLoggerLevel(1, 3)) << "id 1 was never created";
  EXPECT_FALSE(log->EnableLogger(-1, true));
  EXPECT_FALSE(log->IsLoggerEnabled(1));
  EXPECT_FALSE(log->SetLoggerName(0, std::string(LOG_BUF_SIZE, 'n').c_str()));

  struct Case {
    const char* path;
    const char* stored;
  } paths[] = {{"logs", "logs/"}, {"logs/", "logs/"}, {"C:\\x", "C:\\x/"}, {"C:\\x\\", "C:\\x\\"}};
  // A path gains a slash unless it already ends in a slash or a backslash.
  for (const Case& c : paths) {
    ASSERT_TRUE(log->SetLoggerPath(0, c.path));
    EXPECT_EQ(log->DescribeLogger(0).path, c.stored);
  }
  // A limit of 0 is stored as -1, and a negative reserve is stored as 0.
  ASSERT_TRUE(log->SetLoggerLimitSize(0, 0));
  EXPECT_EQ(log->DescribeLogger(0).limitsize, -1);
  ASSERT_TRUE(log->SetLoggerReserveTime(0, -5));
  EXPECT_EQ(log->DescribeLogger(0).reserve, 0);
  ASSERT_TRUE(log->EnableLogger(0, false));
  EXPECT_FALSE(log->IsLoggerEnabled(0));
}

// Backslashes in the path become slashes, and the nested folders are created at Start.
TEST_F(Logger, ABackslashPathIsCreatedWithSlashes) {
  auto log = MakeLogger();
  log->SetLoggerDisplay(0, false);
  log->SetLoggerPath(0, (folder_ + "\\a\\b").c_str());
  ASSERT_TRUE(log->Start());
  ASSERT_TRUE(log->Stop());
  EXPECT_EQ(Files(folder_ + "/a/b"), std::vector<std::string>{"quenvar_Main_201603070905_004321_000.log"});
}
