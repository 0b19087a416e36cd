// The logger's configuration text: its grammar, how a parsed text is applied, the one-time file
// and its periodic re-read. Writing records and files is covered in logger_test.cpp.
#include <gtest/gtest.h>

#include <fstream>

#include "quenvar/model/log/logger_config.h"
#include "tests/quenvar/model/log/logger_fixture.h"

using namespace logger_testing;

namespace {

// The sections ParseLogConfig returns, together with every warning its callback reported.
struct Parsed {
  std::map<std::string, LoggerInfo> sections;
  std::vector<std::string> warnings;
};

Parsed Parse(const std::string& text) {
  Parsed p;
  // The lambda captures p by reference, so the warnings land in the object being returned.
  p.sections = ParseLogConfig(text, [&](const std::string& w) { p.warnings.push_back(w); });
  return p;
}

}  // namespace

// Keys and values are trimmed, and lines may end in CR LF, LF or a lone CR. [main] is stored under
// the key and name Main, while [ Net ] keeps its case once trimmed. Unknown keys pass without a
// warning. Limitsize keeps only its leading digits (12abc gives 12, none gives 0), and a section
// without a path gets ./log/.
TEST(LogConfigText, SectionsAndKeysAreReadAsWritten) {
  const Parsed p = Parse(
      "\xEF\xBB\xBF# loggers\r\n"
      "[main]\r\n"
      "  Level = Warning \r\n"
      "path=/var/log/q\r\n"
      "\r\n"
      "[ Net ]\n"
      "name = Network\n"
      "display = FALSE\n"
      "outfile=0\n"
      "monthdir=yes\n"
      "fileline=false\n"
      "enable=0\n"
      "limitsize=12abc\n"
      "reserve=3600\n"
      "unknown=1\n"
      "[quiet]\r"
      "level=nonsense\r"
      "limitsize=none\r");
  EXPECT_TRUE(p.warnings.empty());
  ASSERT_EQ(p.sections.size(), 3u);

  const LoggerInfo& main = p.sections.at("Main");
  EXPECT_EQ(main.key, "Main");
  EXPECT_EQ(main.name, "Main");
  EXPECT_EQ(main.level, LOG_LEVEL_WARN);
  EXPECT_EQ(main.path, "/var/log/q");
  EXPECT_TRUE(main.enable);

  const LoggerInfo& net = p.sections.at("Net");
  EXPECT_EQ(net.name, "Network");
  EXPECT_FALSE(net.display);
  EXPECT_FALSE(net.outfile);
  EXPECT_TRUE(net.monthdir) << "any word but false or 0 is true";
  EXPECT_FALSE(net.fileline);
  EXPECT_FALSE(net.enable);
  EXPECT_EQ(net.limitsize, 12);
  EXPECT_EQ(net.reserve, 3600);
  EXPECT_EQ(net.path, "./log/");

  const LoggerInfo& quiet = p.sections.at("quiet");
  EXPECT_EQ(quiet.level, LOG_LEVEL_DEBUG) << "an unknown level word leaves the level";
  EXPECT_EQ(quiet.limitsize, 0);
}

// Level words match in any case. TRACE and all share level 0, and warn and Warning share level 3.
TEST(LogConfigText, LevelWordsInAnyCase) {
  const std::pair<const char*, int> cases[] = {{"TRACE", 0},   {"all", 0},   {"Debug", 1}, {"info", 2}, {"warn", 3},
                                               {"Warning", 3}, {"ERROR", 4}, {"alarm", 5}, {"Fatal", 6}};
  for (const auto& [word, level] : cases)
    EXPECT_EQ(Parse(std::string("[a]\nlevel=") + word + "\n").sections.at("a").level, level) << word;
}

// A key before any section warns with the line it stands on, and a repeated section warns too.
// Lines after the repeat still go to that section, so the later level=error wins.
TEST(LogConfigText, MisplacedLinesAreReportedWithTheirLineNumber) {
  const Parsed p = Parse(
      "path=/tmp/x\r\n"
      "\r\n"
      "[a]\r\n"
      "level=info\r\n"
      "[a]\r\n"
      "level=error\r\n");
  ASSERT_EQ(p.warnings.size(), 2u);
  EXPECT_EQ(p.warnings[0],
            "log4z configure warning: not found current logger name:[] at line:1, key=path, value=/tmp/x \r\n");
  EXPECT_EQ(p.warnings[1], "log4z configure warning: duplicate logger key:[a] at line: 5 \r\n");
  EXPECT_EQ(p.sections.at("a").level, LOG_LEVEL_ERROR) << "lines after a repeated section still reach it";
}

using LogConfig = LoggerFixture;

// Loggers get ids in order of creation, main at 0 and net at 1. A limitsize of 0 is stored as -1,
// as the setter does, and the path gains a trailing slash.
TEST_F(LogConfig, ATextCreatesItsLoggersAndSetsThemUp) {
  LogerManager log(Environment());
  ASSERT_TRUE(log.ConfigFromString(("[main]\nlevel=info\npath=" + folder_ +
                                    "\ndisplay=false\n"
                                    "[net]\nname=Network\nlevel=error\nlimitsize=0\nmonthdir=1\nreserve=60\n")
                                       .c_str()));
  const int net = log.FindLogger("net");
  ASSERT_EQ(net, 1);
  const LoggerInfo n = log.DescribeLogger(net);
  EXPECT_EQ(n.name, "Network");
  EXPECT_EQ(n.level, LOG_LEVEL_ERROR);
  EXPECT_EQ(n.limitsize, -1);
  EXPECT_TRUE(n.monthdir);
  EXPECT_EQ(n.reserve, 60) << "the reserve time is applied too";
  const LoggerInfo m = log.DescribeLogger(0);
  EXPECT_EQ(m.level, LOG_LEVEL_INFO);
  EXPECT_EQ(m.path, folder_ + "/");
  EXPECT_FALSE(m.display);
  EXPECT_EQ(log.GetActiveLoggerCount(), 2);
}

// ConfigFromString remembers the text it last applied and skips an identical one, so the level set
// by hand survives the second call.
TEST_F(LogConfig, TheSameTextIsAppliedOnceButAnyEditIsApplied) {
  LogerManager log(Environment());
  const std::string text = "[a]\nlevel=info\n[b]\nlevel=warn\n";
  ASSERT_TRUE(log.ConfigFromString(text.c_str()));
  const int a = log.FindLogger("a");
  const int b = log.FindLogger("b");
  ASSERT_TRUE(log.SetLoggerLevel(a, LOG_LEVEL_TRACE));
  ASSERT_TRUE(log.ConfigFromString(text.c_str()));
  EXPECT_EQ(log.DescribeLogger(a).level, LOG_LEVEL_TRACE) << "an unchanged text is not applied again";

  // The same bytes in another order: a sum of the bytes would call this unchanged.
  ASSERT_TRUE(log.ConfigFromString("[a]\nlevel=warn\n[b]\nlevel=info\n"));
  EXPECT_EQ(log.DescribeLogger(a).level, LOG_LEVEL_WARN);
  EXPECT_EQ(log.DescribeLogger(b).level, LOG_LEVEL_INFO);
}

// Config takes one file per manager. A second call fails even with the same name and reports both
// names on the console, and a missing file is reported with its name.
TEST_F(LogConfig, TheFileIsReadOncePerManager) {
  const std::string file = folder_ + "/log.cfg";
  std::ofstream(file) << "[Main]\nlevel=alarm\n";
  {
    LogerManager log(Environment());
    EXPECT_FALSE(log.UpdateConfig()) << "no file given yet";
    ASSERT_TRUE(log.Config(file.c_str()));
    EXPECT_EQ(log.DescribeLogger(0).level, LOG_LEVEL_ALARM);
    EXPECT_FALSE(log.Config(file.c_str()));
    EXPECT_NE(Console().find("log4z configure error: too many calls to Config. the old config file=" + file +
                             ",  the new config file=" + file),
              std::string::npos);
  }
  LogerManager missing(Environment());
  EXPECT_FALSE(missing.Config((folder_ + "/none.cfg").c_str()));
  EXPECT_NE(Console().find(" !!! !!! log4z load config file error. filename=" + folder_ + "/none.cfg  !!! !!! \r\n"),
            std::string::npos);
  // A file without end is refused after the limit instead of being read for ever.
  LogerManager endless(Environment());
  EXPECT_FALSE(endless.Config("/dev/zero"));
  EXPECT_NE(Console().find("filename=/dev/zero "), std::string::npos);
}

// SetAutoUpdate(1), with the held clock then moved forward 2000 ms, lets the writer re-read the
// file. PumpUntil waits until ALARM is refused, which shows that level=fatal was applied, yet the
// new [late] section creates no logger.
TEST_F(LogConfig, TheWriterReReadsTheFileWhenItsIntervalHasPassed) {
  const std::string file = folder_ + "/log.cfg";
  const std::string head = "[Main]\npath=" + folder_ + "\ndisplay=false\n";
  std::ofstream(file) << head << "level=info\n";
  LogerManager log(Environment());
  ASSERT_TRUE(log.Config(file.c_str()));
  ASSERT_TRUE(log.SetAutoUpdate(1));
  ASSERT_TRUE(log.Start());
  EXPECT_TRUE(log.PrePushLog(0, LOG_LEVEL_INFO));

  std::ofstream(file) << head << "level=fatal\n[late]\nlevel=info\n";
  // now_ is atomic because the writer thread reads it through the environment's clock.
  now_ = now_.load() + 2000;
  EXPECT_TRUE(testing_support::PumpUntil([&] { return !log.PrePushLog(0, LOG_LEVEL_ALARM); }));
  EXPECT_EQ(log.FindLogger("late"), -1) << "a re-read changes known loggers only";
  ASSERT_TRUE(log.Stop());
}
