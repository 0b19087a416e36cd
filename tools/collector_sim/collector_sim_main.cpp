// The collector simulator as a program: one or more simulated collectors for a person without a
// kit, and for end-to-end tests. Each is a USB collector on a pseudo-terminal (its path printed),
// the Wi-Fi module on a loopback address over TCP (answering the connection dialog's network
// search there too), or the optical dissolved-oxygen unit; the sensors on its inputs come from the
// command line. It prints what the host asks of each collector while it runs.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "quenvar/acquisition/sensor_table.h"
#include "tools/collector_sim/motion_sensor.h"
#include "tools/collector_sim/search_responder.h"
#include "tools/collector_sim/simulated_collector.h"

namespace {

// Defaults for the Wi-Fi module's TCP port and the network search's UDP port, as kUsage states
// them.
constexpr int kDefaultModulePort = 8899;
constexpr long kDefaultSearchPort = 8890;
// Not 127.0.0.1: the module answers a search at the asker's address, and the computer that asks
// is 127.0.0.1; a module there would take its own answers off the search's port.
const char kDefaultModuleAddress[] = "127.0.0.2";

const char kUsage[] =
    "usage: collector_sim [OPTION]... COLLECTOR...\n"
    "Serves simulated data collectors until interrupted.\n"
    "\n"
    "COLLECTOR:\n"
    "  pty:IDS          a USB collector on a pseudo-terminal; its path is printed\n"
    "  tcp:IDS          the Wi-Fi module on 127.0.0.2, TCP port 8899; it answers the network\n"
    "                   search of Quenvar's connection dialog (UDP port 8890) there too\n"
    "  tcp@PORT:IDS     the Wi-Fi module on TCP port PORT (0: a free port, printed)\n"
    "  oxygen           the optical dissolved-oxygen unit (Modbus) on a pseudo-terminal\n"
    "IDS: the sensor ids on inputs 1 to 4, separated by commas (3,42 puts sensor 3 on input 1\n"
    "and a photogate on input 2); missing inputs are empty.\n"
    "\n"
    "OPTION (each applies to the collectors after it):\n"
    "  --kind N              collector kind: 1 USB collector, 2 wireless receiver\n"
    "  --period MS           a data packet every MS milliseconds (default 20)\n"
    "  --untimed             packets without times (format 2)\n"
    "  --signal IN=RAW[+STEP]  input IN (1-4) reads RAW (0-4095), rising STEP per sample\n"
    "  --address A           the loopback address (127.x.x.x) of the Wi-Fi modules (127.0.0.2)\n"
    "  --search-port P       the UDP port of the network search (8890; 0: a free one, printed)\n";

// The sensors whose readings the simulator sends, by id, named as Quenvar names them.
void PrintSensorIds() {
  // The string tables are loaded and English chosen so the table's names print as the host shows
  // them in English.
  platform::LoadStringTables(":/quenvar/strings");
  platform::SetLanguage(platform::Language::English);
  std::printf("\nSensor ids whose readings it simulates (periodic samples; see --signal):\n");
  const SensorSet& sensors = GetSensorSet();
  for (std::size_t id = 0; id < sensors.size(); ++id) {
    const SensorType& t = sensors.at(id);
    // Only listed sensors of the two analog categories are shown, matching the text printed after
    // the list.
    const bool sampled = t.Category == kCategoryAnalog || t.Category == kCategoryUncountedAnalog;
    if (t.Listed && sampled) std::printf("  %3d  %s\n", t.Id, platform::ToUtf8(t.Name).c_str());
  }
  std::printf(
      "Other ids of the table (photogates, drop counters, digital sensors and special sensors\n"
      "not named above) are identified as plugged in, but send no readings.\n");
}

// Set from the signal handler and read by the main loop, so it is atomic.
std::atomic<bool> g_stop{false};

// Only sets the flag. The loop then finishes its current pass and returns 0.
void OnSignal(int) {
  g_stop = true;
}

// Parses base 10 within an inclusive range, and the whole text must be consumed. The empty check
// matters: strtol on an empty text stops at once with end at the terminator, so it would otherwise
// pass as 0. Overlong numbers clamp to LONG_MAX or LONG_MIN and fail the range check.
bool ParseInt(const std::string& text, long low, long high, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (*end != '\0' || v < low || v > high) return false;
  *value = v;
  return true;
}

// Reads up to four comma-separated ids from 0 to 255, leaving missing inputs at 0, so "3,42" gives
// 3,42,0,0. An empty piece fails, so "", "3,,4" and "3," are rejected, as is a fifth id. The loop
// runs while at <= size so the piece after the last comma is parsed. With no comma left, comma
// equals size and at moves past it.
bool ParseIds(const std::string& text, std::array<int, 4>* ids) {
  ids->fill(0);
  std::size_t at = 0;
  for (int input = 0; at <= text.size(); ++input) {
    const std::size_t comma = std::min(text.find(',', at), text.size());
    long id = 0;
    if (input >= 4 || !ParseInt(text.substr(at, comma - at), 0, 255, &id)) return false;
    (*ids)[input] = static_cast<int>(id);
    at = comma + 1;
  }
  return true;
}

struct Signal {
  int input = 0;
  int raw = 2048;
  int step = 0;
};

// Parses IN=RAW[+STEP] and stores the input zero-based. "2=100+5" gives input 1, raw 100 and step
// 5, and without a '+' the step stays 0. The '+' is searched for only after the '=', so the raw
// part ends there.
bool ParseSignal(const std::string& text, Signal* signal) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  const std::size_t plus = text.find('+', equals);
  long input = 0, raw = 0, step = 0;
  if (!ParseInt(text.substr(0, equals), 1, 4, &input)) return false;
  if (!ParseInt(text.substr(equals + 1, plus == std::string::npos ? std::string::npos : plus - equals - 1), 0, 4095,
                &raw))
    return false;
  if (plus != std::string::npos && !ParseInt(text.substr(plus + 1), 0, 4095, &step)) return false;
  *signal = Signal{static_cast<int>(input - 1), static_cast<int>(raw), static_cast<int>(step)};
  return true;
}

// One simulated collector on its transport, and what was last reported of it.
struct Served {
  std::string name;
  // Once main has built it, exactly one of pty and tcp is set. With relies on that and uses tcp
  // whenever pty is null.
  std::unique_ptr<PtyCollector> pty;
  std::unique_ptr<TcpCollector> tcp;
  // How many entries of core.Received() have already been printed.
  std::size_t framesShown = 0;
  bool streamingShown = false;
  int upgradeShown = 0;  // 1 its start, 2 its end

  template <class F>
  auto With(F&& f) {
    return pty ? pty->With(std::forward<F>(f)) : tcp->With(std::forward<F>(f));
  }
};

// Joins all four ids with commas, empty inputs as 0, giving "3,42,0,0".
std::string Ids(const std::array<int, 4>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return text;
}

// What the host asked since the last report.
void Report(Served& s) {
  // Reads the core inside With. It prints each frame received since framesShown, the upgrade's
  // start and end once each and in that order, and any change in streaming.
  s.With([&s](CollectorCore& core) {
    const std::vector<SimFrame>& frames = core.Received();
    for (; s.framesShown < frames.size(); ++s.framesShown) {
      const SimFrame& f = frames[s.framesShown];
      if (f[2] == '0') std::printf("%s: identification asked\n", s.name.c_str());
      // Options are printed as modes from bytes 4-7, ranges as bytes 8-11 minus '0', and the rate
      // from bytes 13-14, low byte first, in steps of 10 Hz.
      if (f[2] == '1')
        std::printf("%s: options: modes %d,%d,%d,%d, ranges %d,%d,%d,%d, %d x 10 Hz\n", s.name.c_str(), f[4], f[5],
                    f[6], f[7], (f[8] - '0') & 0xFF, (f[9] - '0') & 0xFF, (f[10] - '0') & 0xFF, (f[11] - '0') & 0xFF,
                    f[13] | (f[14] << 8));
    }
    const SimUpgrade& upgrade = core.Upgrade();
    if (upgrade.started && s.upgradeShown == 0) {
      std::printf("%s: firmware upgrade of %u bytes\n", s.name.c_str(), static_cast<unsigned>(upgrade.length));
      s.upgradeShown = 1;
    }
    if (upgrade.ended && s.upgradeShown == 1) {
      std::printf("%s: firmware image received whole (%zu chunks)\n", s.name.c_str(), upgrade.chunks);
      s.upgradeShown = 2;
    }
    if (core.Streaming() != s.streamingShown) {
      s.streamingShown = core.Streaming();
      std::printf("%s: %s\n", s.name.c_str(), s.streamingShown ? "streaming" : "stopped");
    }
    return 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  // config, signals and motion accumulate as options are read. Each collector argument takes a
  // snapshot of them, so an option affects only the collectors named after it.
  SimCollectorConfig config;
  std::vector<Signal> signals;
  std::vector<std::unique_ptr<Served>> served;
  std::string address = kDefaultModuleAddress;
  long searchPort = kDefaultSearchPort;
  std::map<std::string, SimCollectorConfig> modules;  // the first module's config at each address
  SimMotionConfig motion;
  auto usage = [] {
    std::fputs(kUsage, stderr);
    std::fputs(kSimMotionUsage, stderr);
    std::fputs(kSpecialUsage, stderr);
    std::fputs(kLightOximeterUsage, stderr);
    return 2;
  };

  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // With no argument after an option, next is empty. Options that take a value then fail to
    // parse and, like any other unrecognized argument, fall to the collector branch and end in
    // usage.
    const std::string next = i + 1 < argc ? argv[i + 1] : "";
    long value = 0;
    int used = 0;
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      std::fputs(kSimMotionUsage, stdout);
      std::fputs(kSpecialUsage, stdout);
      std::fputs(kLightOximeterUsage, stdout);
      PrintSensorIds();
      return 0;
    } else if (ParseSpecialOption(arg, next, &config.special, &used)) {
      i += used - 1;
    } else if (ParseLightOximeterOption(arg, next, &config.special)) {
      ++i;
    } else if (arg == "--kind" && ParseInt(next, 1, 2, &value)) {
      config.kind = static_cast<int>(value);
      ++i;
    } else if (arg == "--period" && ParseInt(next, 1, 1000, &value)) {
      config.packetPeriodMs = static_cast<int>(value);
      ++i;
    } else if (arg == "--motion") {
      if (!ParseSimMotion(next, &motion)) return usage();
      ++i;
    } else if (arg == "--untimed") {
      config.format = 2;
    } else if (arg == "--address") {
      // The parsed value is not kept: the call only validates, and the text itself is stored.
      std::uint32_t loopback = 0;
      if (!ParseLoopbackAddress(next, &loopback)) return usage();
      address = next;
      ++i;
    } else if (arg == "--search-port" && ParseInt(next, 0, 65535, &value)) {
      searchPort = value;
      ++i;
    } else if (arg == "--signal") {
      Signal signal;
      if (!ParseSignal(next, &signal)) return usage();
      signals.push_back(signal);
      ++i;
    } else {
      auto s = std::make_unique<Served>();
      SimCollectorConfig own = config;
      const std::size_t colon = arg.find(':');
      const std::string transport = arg.substr(0, colon);
      // "oxygen" takes no ids, so its sensor ids stay all zero. Its transport is the whole
      // argument.
      if (arg == "oxygen") {
        own.modbusUnit = true;
      } else if (colon == std::string::npos || !ParseIds(arg.substr(colon + 1), &own.sensorIds)) {
        return usage();
      }
      for (int input = 0; input < 4; ++input)
        if (own.sensorIds[input] == 5) own.variants[input] = 10;  // the thermistor the host expects
      // tcp@PORT overrides the default port. PORT 0 leaves the choice of port to Start, and the
      // port actually used is printed from Port().
      long port = kDefaultModulePort;
      if (transport == "pty" || arg == "oxygen") {
        s->pty = std::make_unique<PtyCollector>(own);
      } else if (transport == "tcp" ||
                 (transport.rfind("tcp@", 0) == 0 && ParseInt(transport.substr(4), 0, 65535, &port))) {
        s->tcp = std::make_unique<TcpCollector>(own);
      } else {
        return usage();
      }
      // Every --signal given so far applies in order, so a later one for the same input wins.
      for (const Signal& signal : signals)
        s->With([&signal](CollectorCore& core) { return core.SetSignal(signal.input, signal.raw, signal.step), 0; });
      // Only sensor id 51 on input 1 gets the motion event source, built with the --motion
      // settings read before it.
      if (own.sensorIds[0] == 51)
        s->With([&motion](CollectorCore& core) {
          return core.SetEventSource(std::make_shared<SimMotionSensor>(motion)), 0;
        });
      // Names follow the order on the command line, starting at collector 1.
      s->name = "collector " + std::to_string(served.size() + 1);
      if (s->pty) {
        if (!s->pty->Start()) {
          std::perror("collector_sim: cannot open a pseudo-terminal");
          return 1;
        }
        std::printf("%s: %s on %s\n", s->name.c_str(),
                    own.modbusUnit ? "oxygen unit" : ("sensors " + Ids(own.sensorIds)).c_str(),
                    s->pty->SlavePath().c_str());
      } else {
        if (!s->tcp->Start(static_cast<int>(port), address)) {
          std::fprintf(stderr, "collector_sim: cannot listen on %s:%ld: %s\n", address.c_str(), port,
                       std::strerror(errno));
          return 1;
        }
        // emplace leaves the first config at an address in place, so the search responder there
        // describes the first module.
        modules.emplace(address, own);
        std::printf("%s: sensors %s on %s:%d\n", s->name.c_str(), Ids(own.sensorIds).c_str(), address.c_str(),
                    s->tcp->Port());
      }
      served.push_back(std::move(s));
    }
  }
  // Naming no collector at all is a usage error, with exit status 2.
  if (served.empty()) return usage();
  // Each address with a Wi-Fi module answers the search, on one port for all of them.
  std::vector<std::unique_ptr<SearchResponder>> responders;
  // There is one responder per address. The first to start fixes searchPort, so with port 0 the
  // free port it got is reused by every later address.
  for (const auto& [at, moduleConfig] : modules) {
    auto responder = std::make_unique<SearchResponder>(moduleConfig);
    const auto port = static_cast<std::uint16_t>(searchPort);
    if (!responder->Start(at, port, port)) {
      std::fprintf(stderr, "collector_sim: %s cannot answer the network search on UDP port %ld: %s\n", at.c_str(),
                   searchPort, std::strerror(errno));
      // A responder that cannot start is reported and skipped, and the collectors still run.
      continue;
    }
    searchPort = responder->Port();
    responder->SetReplyPort(responder->Port());
    std::printf("%s answers the network search on UDP port %d\n", at.c_str(), responder->Port());
    responders.push_back(std::move(responder));
  }
  // Flushed so the paths and ports reach a pipe at once, since stdout is fully buffered when it is
  // not a terminal.
  std::fflush(stdout);

  // The handlers are installed only after setup, so an interrupt during setup ends the program
  // with the default action.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // Every 200 ms each collector's news is printed and flushed. The loop ends within one pass after
  // SIGINT or SIGTERM.
  while (!g_stop) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (auto& s : served) Report(*s);
    std::fflush(stdout);
  }
  return 0;
}
