// The three built programs as a teacher meets them on a Linux desktop: each runs on an X server of
// its own (Xvfb on a free display, 1366 x 768) with a window manager (openbox), started as the
// README starts it, and is driven from outside with keys as a person would (xdotool). Quenvar
// shows its whole frame and its graph's axes, ends on File > Exit and on the close button after
// one question, and starts again in Vietnamese after a language change; Pellune and Dravik start
// and close. What the windows hold and do is the offscreen tests' (tests/quenvar, tests/pellune,
// tests/dravik); this file sees only what a desktop shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;
// A sanitized build on a loaded two-core machine starts slowly; a program that works ends fast.
constexpr int kStartMs = 90000;
constexpr int kEndMs = 20000;

// Checks `condition` every few milliseconds until it holds or `ms` pass.
bool WaitUntil(const std::function<bool()>& condition, int ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!condition()) {
    if (Clock::now() > end) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A process of the test's own, started with an argument list (never a shell) and an environment;
// stopped and reaped when it goes.
class Process {
 public:
  Process() = default;
  explicit Process(pid_t adopted) : pid_(adopted) {}
  ~Process() { Stop(); }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // `environment` changes the test's own (an empty value removes a name); the output goes to
  // `log`; `passFd` stays open in the process.
  bool Start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
             const std::string& log, int passFd = -1) {
    std::map<std::string, std::string> merged;
    for (char** e = environ; *e; ++e) {
      const char* equals = std::strchr(*e, '=');
      if (equals) merged[std::string(*e, static_cast<std::size_t>(equals - *e))] = equals + 1;
    }
    for (const auto& [name, value] : environment) {
      if (value.empty())
        merged.erase(name);
      else
        merged[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : merged) entries.push_back(name + "=" + value);
    std::vector<char*> argv, envp;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : entries) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0) return false;
    pid_ = ::fork();
    if (pid_ == 0) {  // only what may run between fork and exec
      ::dup2(out, 1);
      ::dup2(out, 2);
      if (passFd >= 0) ::fcntl(passFd, F_SETFD, 0);
      ::execvpe(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out);
    return pid_ > 0;
  }

  pid_t Pid() const { return pid_; }
  bool Running() { return pid_ > 0 && !Reap(0); }

  // The exit code once the process has ended (128 + the signal that ended it), within `ms`.
  std::optional<int> WaitForEnd(int ms) {
    if (pid_ <= 0) return status_;
    WaitUntil([this] { return Reap(WNOHANG); }, ms);
    return status_;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!WaitUntil([this] { return Reap(WNOHANG); }, 5000)) {
      ::kill(pid_, SIGKILL);
      Reap(0);
    }
  }

 private:
  bool Reap(int options) {
    if (pid_ <= 0) return true;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, options);
    if (r == 0) return false;
    if (r == pid_) status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    pid_ = -1;
    return true;
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

struct Frame {
  int left = 0, top = 0, right = 0, bottom = 0;  // the window with the window manager's borders
};

// An X server of the test's own with a window manager, and the programs started on it.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program that starts itself again leaves a process of its own; it becomes this test's
    // child, to be waited for and stopped like the others.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    folder = testing_support::MakeTempFolder("desktop");
    for (const char* sub : {"/config", "/data", "/home", "/runtime"}) ::mkdir((folder + sub).c_str(), 0700);

    ASSERT_TRUE(StartServer()) << "no X server could start (scripts/setup installs Xvfb): " << Log("xvfb.log");
    environment = {{"DISPLAY", display},
                   {"XDG_CONFIG_HOME", folder + "/config"},
                   {"XDG_DATA_HOME", folder + "/data"},
                   {"XDG_RUNTIME_DIR", folder + "/runtime"},
                   {"HOME", folder + "/home"},
                   {"QT_QPA_PLATFORM", "xcb"},
                   {"QUENVAR_DPI", ""}};
    ASSERT_TRUE(windowManager.Start({"openbox"}, environment, folder + "/openbox.log"))
        << "openbox is missing (scripts/setup installs it)";
    ASSERT_TRUE(WaitUntil(
        [this] {
          return Tool({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
        },
        30000))
        << "the window manager did not start: " << Log("openbox.log");
    ASSERT_TRUE(WindowManagerTakesKeys()) << "the window manager's key bindings never worked";
  }

  // The first key typed from outside gives the server the typing device's keyboard map, and the
  // window manager then takes its key bindings anew: a close key pressed meanwhile would reach the
  // window instead. A binding seen working (a desktop to the right, then back) shows they stand;
  // the keys are typed again until it works, as the first ones may come during that change.
  bool WindowManagerTakesKeys() const {
    const auto desktop = [this] { return Tool({"xdotool", "get_desktop"}); };
    std::string first;  // once the window manager has set up its desktops
    if (!WaitUntil([&] { return !(first = desktop()).empty(); }, 30000)) return false;
    const auto until = [&](const char* keys, const std::function<bool()>& moved) {
      return WaitUntil(
          [&] {
            Type({keys});
            return WaitUntil(moved, 500);
          },
          kEndMs);
    };
    return until("ctrl+alt+Right", [&] { return desktop() != first; }) &&
           until("ctrl+alt+Left", [&] { return desktop() == first; });
  }

  // Xvfb on a display number no other server uses. Servers of other sandboxes on this machine
  // keep their lock files in a /tmp of their own but share the abstract socket names clients
  // connect to first, so a number is taken only once that socket is found to be this server's.
  bool StartServer() {
    const std::string size = std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
    for (int n = 100 + static_cast<int>(::getpid() % 800), tries = 0; tries < 40; ++n, ++tries) {
      const std::string number = std::to_string(n);
      if (::access(("/tmp/.X" + number + "-lock").c_str(), F_OK) == 0 || AbstractSocketOwner(n) >= 0) continue;
      int ready[2];
      if (::pipe2(ready, O_CLOEXEC) != 0) return false;
      const bool started = server.Start({"Xvfb", ":" + number, "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                         size, "-nolisten", "tcp", "-noreset"},
                                        {}, folder + "/xvfb.log", ready[1]);
      ::close(ready[1]);
      std::string written;  // the number, once the server accepts clients; nothing when it ends
      pollfd p{ready[0], POLLIN, 0};
      const auto end = Clock::now() + std::chrono::seconds(30);
      while (started && written.find('\n') == std::string::npos && Clock::now() < end && ::poll(&p, 1, 200) >= 0) {
        if (!(p.revents & POLLIN)) continue;
        char buffer[16];
        const ssize_t got = ::read(ready[0], buffer, sizeof buffer);
        if (got <= 0) break;
        written.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(ready[0]);
      if (written.find('\n') != std::string::npos && AbstractSocketOwner(n) == server.Pid()) {
        display = ":" + number;
        return true;
      }
      server.Stop();
    }
    return false;
  }

  // The process of the X server that answers display n's abstract socket; -1 when none does.
  static pid_t AbstractSocketOwner(int n) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
    std::memcpy(at.sun_path + 1, name.data(), name.size());  // sun_path[0] stays 0: abstract
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    pid_t owner = -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&at), length) == 0) {
      ucred peer{};
      socklen_t size = sizeof peer;
      owner = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 ? peer.pid : 0;
    }
    ::close(fd);
    return owner;
  }

  void TearDown() override {
    programs.clear();
    windowManager.Stop();
    server.Stop();
  }

  std::string Log(const std::string& name) const {
    std::ifstream in(folder + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Runs an X tool on the test's display; false when it failed.
  bool RunTool(const QStringList& command, std::string* output = nullptr) const {
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : environment)
      env.insert(QString::fromStdString(name), QString::fromStdString(value));
    env.insert("DISPLAY", QString::fromStdString(display));
    tool.setProcessEnvironment(env);
    tool.start(command.front(), command.mid(1));
    const bool ran = tool.waitForFinished(20000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    if (output) *output = ran ? tool.readAllStandardOutput().toStdString() : std::string();
    return ran;
  }
  // An X tool's output; empty when it failed.
  std::string Tool(const QStringList& command) const {
    std::string output;
    RunTool(command, &output);
    return output;
  }

  // The profile a program reads at start ($XDG_CONFIG_HOME/<Program>/<Program>.ini).
  void WriteProfile(const std::string& program, const std::string& text) {
    const std::string dir = folder + "/config/" + program;
    ::mkdir(dir.c_str(), 0700);
    std::ofstream(dir + "/" + program + ".ini") << text;
  }
  std::string Profile(const std::string& program) const { return Log("config/" + program + "/" + program + ".ini"); }

  // A built program, as the README starts it, with the test's folders and display.
  Process& Run(const std::string& path, const std::map<std::string, std::string>& extra = {}) {
    std::map<std::string, std::string> env = environment;
    for (const auto& [name, value] : extra) env[name] = value;
    programs.push_back(std::make_unique<Process>());
    EXPECT_TRUE(programs.back()->Start({path}, env, folder + "/programs.log"));
    return *programs.back();
  }
  Process& Adopt(pid_t pid) {
    programs.push_back(std::make_unique<Process>(pid));
    return *programs.back();
  }

  // The visible windows whose name matches `pattern`, of the process `pid` (any when 0).
  std::vector<std::string> Windows(const std::string& pattern, pid_t pid = 0) const {
    QStringList command{"xdotool", "search", "--all", "--onlyvisible"};
    if (pid > 0) command << "--pid" << QString::number(pid);
    command << "--name" << QString::fromStdString(pattern);
    std::vector<std::string> ids;
    std::istringstream lines(Tool(command));
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) ids.push_back(line);
    return ids;
  }
  // One of those windows that `accept` takes (any when null), once one shows.
  std::string WaitForWindow(const std::string& pattern, pid_t pid, int ms = kStartMs,
                            const std::function<bool(const std::string&)>& accept = nullptr) const {
    std::string found;
    WaitUntil(
        [&] {
          for (const std::string& w : Windows(pattern, pid))
            if (!accept || accept(w)) found = w;
          return !found.empty();
        },
        ms);
    return found;
  }
  // A program's question: a dialog window of its own, never its splash screen or a menu, which
  // bear the program's name too.
  std::string WaitForQuestion(const std::string& pattern, pid_t pid, const std::string& besides = {}) const {
    return WaitForWindow(pattern, pid, kEndMs, [&](const std::string& w) {
      return w != besides && WindowType(w) == "_NET_WM_WINDOW_TYPE_DIALOG";
    });
  }
  // The window's type as the program declares it (its first, most specific one).
  std::string WindowType(const std::string& window) const {
    const QRegularExpressionMatch m =
        QRegularExpression(R"(= (\w+))")
            .match(
                QString::fromStdString(Tool({"xprop", "-id", QString::fromStdString(window), "_NET_WM_WINDOW_TYPE"})));
    return m.hasMatch() ? m.captured(1).toStdString() : std::string();
  }
  // The menus the process shows now: a menu bar's drop-down menu and the submenus opened from it.
  std::size_t OpenMenus(pid_t pid) const {
    std::size_t n = 0;
    for (const std::string& w : Windows(".*", pid)) n += WindowType(w).find("_MENU") != std::string::npos ? 1 : 0;
    return n;
  }
  // Goes through a menu by keys as a person does, looking at each menu before the next keys: the
  // first keys open it in `window`, each later step types into the menu the step before opened,
  // and the last one chooses the command, which closes every menu. Keys typed before their menu
  // shows would reach the window under it.
  bool ThroughMenus(const std::string& window, pid_t pid, const std::vector<QStringList>& steps) const {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (!(i == 0 ? Press(window, steps[i]) : Type(steps[i]))) return false;
      const std::size_t open = i + 1 < steps.size() ? i + 1 : 0;
      if (!WaitUntil([&] { return OpenMenus(pid) == open; }, kEndMs)) return false;
    }
    return true;
  }
  std::string Name(const std::string& window) const {
    std::string name = Tool({"xdotool", "getwindowname", QString::fromStdString(window)});
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  // The window with its borders, once the window manager has framed it.
  std::optional<Frame> FrameOf(const std::string& window) const {
    const std::string info = Tool({"xwininfo", "-id", QString::fromStdString(window)});
    const QString extents =
        QString::fromStdString(Tool({"xprop", "-id", QString::fromStdString(window), "_NET_FRAME_EXTENTS"}));
    const QRegularExpressionMatch e =
        QRegularExpression(R"(= (\d+), (\d+), (\d+), (\d+))").match(extents);  // left, right, top, bottom
    if (!e.hasMatch()) return std::nullopt;
    auto field = [&info](const char* label) {
      const QRegularExpressionMatch m =
          QRegularExpression(QString(label) + R"(:\s+(-?\d+))").match(QString::fromStdString(info));
      return m.hasMatch() ? std::optional<int>(m.captured(1).toInt()) : std::nullopt;
    };
    const auto x = field("Absolute upper-left X"), y = field("Absolute upper-left Y");
    const auto width = field("Width"), height = field("Height");
    if (!x || !y || !width || !height) return std::nullopt;
    return Frame{*x - e.captured(1).toInt(), *y - e.captured(3).toInt(), *x + *width + e.captured(2).toInt(),
                 *y + *height + e.captured(4).toInt()};
  }
  bool FrameOnScreen(const std::string& window, Frame* seen) const {
    const std::optional<Frame> f = FrameOf(window);
    if (f) *seen = *f;
    return f && f->left >= 0 && f->top >= 0 && f->right <= kScreenWidth && f->bottom <= kScreenHeight;
  }

  // Brings the window to the front, then types the keys (xdotool's names, "ctrl+q") into it.
  bool Press(const std::string& window, const QStringList& keys) const {
    Tool({"xdotool", "windowactivate", QString::fromStdString(window)});
    const bool active = WaitUntil([&] { return Tool({"xdotool", "getactivewindow"}) == window + "\n"; }, 10000);
    return active && Type(keys);
  }
  // Types the keys into whatever has the keyboard.
  bool Type(const QStringList& keys) const {
    QStringList command{"xdotool", "key", "--clearmodifiers"};
    command << keys;
    return RunTool(command);
  }

  // Dark grey pixels (the axes' numbers and titles) in the part of the window right of the table
  // and between the bars, where the first page's graph stands: none while the graph has no
  // template to draw its axes from.
  int GraphInk(const std::string& window, const std::string& picture) const {
    const std::string path = folder + "/" + picture;
    if (!RunTool({DESKTOP_GRAB, QString::fromStdString(window), QString::fromStdString(path)})) return -1;
    const QImage image(QString::fromStdString(path));
    // Left for a person to look at, as the offscreen tests leave their renderings.
    const QString kept = QString::fromStdString(testing_support::ScreenshotFolder() + "/desktop_" + picture);
    QFile::remove(kept);
    QFile::copy(QString::fromStdString(path), kept);
    int ink = 0;
    for (int y = image.height() * 12 / 100; y < image.height() * 90 / 100; ++y)
      for (int x = image.width() * 30 / 100; x < image.width() * 98 / 100; ++x) {
        const QColor c = image.pixelColor(x, y);
        const int low = std::min({c.red(), c.green(), c.blue()}), high = std::max({c.red(), c.green(), c.blue()});
        ink += high < 110 && high - low < 30;
      }
    return ink;
  }

  std::string folder;
  std::string display;
  std::map<std::string, std::string> environment;
  Process server;
  Process windowManager;
  std::vector<std::unique_ptr<Process>> programs;
};

// Quenvar's own settings for a test: English; the connection dialog, which would take the keys
// meant for the main window, stays closed; and the network collector stays off (its default
// address is not a loopback one, which no test may reach).
const char kQuenvarProfile[] = "[UI]\nLanguage=EN\nConnectDlgAutoShow=0\n[Collector]\nconnect_wifi=0\n";

TEST_F(DesktopTest, QuenvarShowsItsWholeFrameAndItsGraphsAxesAndFileExitEndsIt) {
  WriteProfile("Quenvar", kQuenvarProfile);
  Process& quenvar = Run(QUENVAR_PROGRAM);
  const std::string window = WaitForWindow("^Untitled - Quenvar$", quenvar.Pid());
  ASSERT_FALSE(window.empty()) << Log("programs.log");
  Frame frame;
  EXPECT_TRUE(WaitUntil([&] { return FrameOnScreen(window, &frame); }, kStartMs))
      << "title bar and borders on the screen: " << frame.left << "," << frame.top << " " << frame.right << ","
      << frame.bottom;
  int ink = 0;
  EXPECT_TRUE(WaitUntil([&] { return (ink = GraphInk(window, "quenvar.png")) > 100; }, kStartMs))
      << "the graph drew no axes (" << ink << " dark pixels): are the templates beside the program?"
      << Log("programs.log");

  ASSERT_TRUE(Press(window, {"ctrl+q"}));
  EXPECT_EQ(quenvar.WaitForEnd(kEndMs), std::optional<int>(0)) << Log("programs.log");
  EXPECT_NE(Profile("Quenvar").find("NormalPosition="), std::string::npos) << "the placement was kept";
}

TEST_F(DesktopTest, QuenvarInTheTabletLayoutFitsTheScreenAndTheCloseButtonAsksToSaveOnce) {
  WriteProfile("Quenvar", kQuenvarProfile);
  // A 120-dpi screen as Qt scales it: 1093 x 614 pixels of its own, less than the smallest
  // window (620 high inside) with its title bar.
  Process& quenvar = Run(QUENVAR_PROGRAM, {{"QUENVAR_DPI", "120"}, {"QT_SCALE_FACTOR", "1.25"}});
  const std::string window = WaitForWindow("^Untitled - Quenvar$", quenvar.Pid());
  ASSERT_FALSE(window.empty()) << Log("programs.log");
  Frame frame;
  EXPECT_TRUE(WaitUntil([&] { return FrameOnScreen(window, &frame); }, kStartMs))
      << frame.left << "," << frame.top << " " << frame.right << "," << frame.bottom;

  // Insert > Insert Graph: something to save; then the window manager's close.
  ASSERT_TRUE(ThroughMenus(window, quenvar.Pid(), {{"alt+i"}, {"Return"}}));
  ASSERT_TRUE(Press(window, {"alt+F4"}));
  const std::string question = WaitForQuestion("^Quenvar$", quenvar.Pid());
  ASSERT_FALSE(question.empty()) << "no question to save the experiment";
  ASSERT_TRUE(Press(question, {"Tab", "space"}));  // No
  EXPECT_EQ(quenvar.WaitForEnd(kEndMs), std::optional<int>(0))
      << "asked again, or still running: " << Log("programs.log");
}

TEST_F(DesktopTest, QuenvarStartsAgainInVietnameseAfterALanguageChange) {
  WriteProfile("Quenvar", kQuenvarProfile);
  Process& quenvar = Run(QUENVAR_PROGRAM);
  const std::string window = WaitForWindow("^Untitled - Quenvar$", quenvar.Pid());
  ASSERT_FALSE(window.empty()) << Log("programs.log");
  // Tools > Language > Tiếng Việt (the second entry), then OK to the restart's question.
  ASSERT_TRUE(ThroughMenus(window, quenvar.Pid(), {{"alt+o"}, {"l"}, {"Down", "Return"}}));
  const std::string question = WaitForQuestion("^Quenvar$", quenvar.Pid());
  ASSERT_FALSE(question.empty()) << "no question before the switch";
  ASSERT_TRUE(Press(question, {"Return"}));
  EXPECT_EQ(quenvar.WaitForEnd(kEndMs), std::optional<int>(0));
  EXPECT_NE(Profile("Quenvar").find("Language=VIETNAMESE"), std::string::npos);

  platform::LoadStringTables(":/quenvar/strings");
  const std::string vietnamese =
      platform::ToUtf8(platform::LoadString(203, platform::Language::Vietnamese) + L" - Quenvar");
  // Its main window, by the title it starts with (its splash screen shows first).
  const std::string again =
      WaitForWindow("Quenvar$", 0, kStartMs, [&](const std::string& w) { return Name(w) == vietnamese; });
  ASSERT_FALSE(again.empty()) << "the program did not start again in Vietnamese: " << Log("programs.log");
  const pid_t pid = static_cast<pid_t>(
      QString::fromStdString(Tool({"xdotool", "getwindowpid", QString::fromStdString(again)})).trimmed().toInt());
  ASSERT_GT(pid, 0);
  Process& restarted = Adopt(pid);
  ASSERT_TRUE(Press(again, {"ctrl+q"}));
  EXPECT_EQ(restarted.WaitForEnd(kEndMs), std::optional<int>(0));
}

TEST_F(DesktopTest, PelluneAndDravikStartAndCloseOnTheCloseButton) {
  const struct {
    const char* name;
    const char* path;
    const char* profile;
    bool asks;  // Dravik asks whether to quit
  } programs[] = {
      // Pellune's server stays stopped: it would listen on every address of the computer.
      {"Pellune", PELLUNE_PROGRAM, "[Config]\nautorun=0\n[UI]\nLanguage=EN\n", false},
      {"Dravik", DRAVIK_PROGRAM, "[UI]\nLanguage=EN\n", true},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    WriteProfile(p.name, p.profile);
    Process& program = Run(p.path);
    const std::string window = WaitForWindow(std::string("^") + p.name + "$", program.Pid());
    ASSERT_FALSE(window.empty()) << Log("programs.log");
    Frame frame;
    EXPECT_TRUE(WaitUntil([&] { return FrameOnScreen(window, &frame); }, kStartMs));
    ASSERT_TRUE(Press(window, {"alt+F4"}));
    if (p.asks) {
      const std::string question = WaitForQuestion(std::string("^") + p.name + "$", program.Pid(), window);
      ASSERT_FALSE(question.empty());
      ASSERT_TRUE(Press(question, {"Return"}));  // Yes
    }
    EXPECT_EQ(program.WaitForEnd(kEndMs), std::optional<int>(0)) << Log("programs.log");
  }
}

}  // namespace
