// The upgrade tool by control id over the collection engine, with simulated collectors on
// pseudo-terminals: whole images reassembled byte for byte around a chunk boundary, the progress
// every ten chunks, a silent collector and one echoing a changed byte leaving while the other
// finishes, the units that never take a collector's image left out, refused images with the
// dialog still usable, the engine's ports released and given back; renderings. The frames alone
// are tested with the codec.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/controls.h"
#include "quenvar/acquisition/protocol/upgrade_frame.h"
#include "quenvar/acquisition/ui/collect_upgrade_dlg.h"
#include "tests/quenvar/acquisition/ui/acquisition_dialog_fixture.h"

using namespace platform;
using dialog_test::Text;
using dialog_test::Visible;
using testing_support::PumpUntil;

namespace {

// Each read waits 250 ms of real time for an echo; a machine loaded by parallel tests can hold the
// simulator back longer than a few of them, which must not pass for a silent collector.
const UpgradeTiming kTiming{12000, 10, 10, 12};

std::vector<std::uint8_t> Image(std::size_t length, int seed = 1) {
  std::vector<std::uint8_t> image(length);
  for (std::size_t i = 0; i < length; ++i) image[i] = static_cast<std::uint8_t>(i * 89 + seed * 17);
  return image;
}

std::string WriteFile(const std::vector<std::uint8_t>& bytes, const std::string& name) {
  static const std::string folder = testing_support::MakeTempFolder("upgrade");
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

class UpgradeDialogTest : public dialog_test::AcquisitionDialogTest {
 protected:
  struct Unit {
    PtyCollector* device;
    int port;  // the number the discovery gave it
  };
  // A simulated device on a bridge with these USB ids, present from now on and discovered.
  Unit PlugOn(const SimCollectorConfig& config, std::uint16_t vendor = 0x0483, std::uint16_t product = 0x5740) {
    PtyCollector& device = usb.Plug(config, vendor, product);
    Unit unit{&device, -1};
    DeviceChange();
    EXPECT_TRUE(PumpUntil([&] {
      if (const CCollectorsDiscover* discovery = engine->Discovery())
        for (int port : discovery->Ports())
          if (PortRegistry::Instance().DevicePath(port) == device.SlavePath()) unit.port = port;
      return unit.port >= 0;
    }));
    return unit;
  }
  // The engine serves `count` USB collectors of kind 1, identified.
  bool CollectorsReady(int count) {
    return PumpUntil(
        [&] {
          int ready = 0;
          for (int i = 0; i < kEngineCollectors; ++i) {
            const CCollector& c = *engine->GetCollector(i);
            ready += c.IsSerial() && c.ComPort() >= 0 && c.DeviceKind() == 1 && c.Streaming();
          }
          return ready == count;
        },
        8000);
  }
  // Clicks "升级" and drives the timer on the test clock to the end, once the start frame has
  // reached each of `loaders` and its echo is out (the wait is no wait on the test clock, and the
  // first chunk's echo must not meet the start's); answers the progress positions seen between
  // ticks.
  static std::set<int> RunUpgrade(Handle dialog, CCollectUpgradeXDlg& upgrade,
                                  const std::vector<PtyCollector*>& loaders,
                                  const std::function<void()>& whileRunning = nullptr) {
    std::set<int> positions;
    const Handle progress = GetDlgItem(dialog, IDC_UPGRADE_PROGRESS);
    std::vector<std::size_t> starts;
    for (PtyCollector* loader : loaders) starts.push_back(collector_test::CountFrom(*loader, '@'));
    ClickDlgButton(dialog, IDC_UPGRADE_START);
    if (!upgrade.Running()) return positions;
    if (whileRunning) whileRunning();
    EXPECT_TRUE(PumpUntil([&] {
      for (std::size_t i = 0; i < loaders.size(); ++i)
        if (collector_test::CountFrom(*loaders[i], '@') == starts[i] || !loaders[i]->AllWritten()) return false;
      return true;
    }));
    EXPECT_FALSE(IsWindowEnabled(dialog));
    EXPECT_TRUE(IsWindowVisible(progress));
    testclock::Advance(kTiming.loaderWaitMs - 1);
    EXPECT_EQ(upgrade.Upgrade().ChunkIndex(), 0u) << "the loaders are waited for";
    testclock::Advance(1);
    for (int tick = 0; upgrade.Running() && tick < 100000; ++tick) {
      positions.insert(static_cast<int>(SendMessage(progress, PBM_GETPOS)));
      testclock::Advance(kTiming.chunkIntervalMs);
    }
    EXPECT_FALSE(upgrade.Running());
    return positions;
  }
  static std::vector<std::uint8_t> Received(PtyCollector& device) {
    return device.With([](CollectorCore& core) { return core.Upgrade().image; });
  }
  static SimUpgrade UpgradeOf(PtyCollector& device) {
    return device.With([](CollectorCore& core) { return core.Upgrade(); });
  }
};

TEST_F(UpgradeDialogTest, EveryCollectorGetsTheWholeImageAroundAChunkBoundaryAndTheEngineGetsItsPortsBack) {
  const Unit a = PlugOn(dialog_test::Collector({3, 0, 0, 0}));
  const Unit b = PlugOn(dialog_test::Collector({0, 0, 0, 0}));
  ASSERT_TRUE(CollectorsReady(2));
  for (std::size_t length : {47u, 48u, 49u, 4800u, 4801u}) {
    SCOPED_TRACE(length);
    const std::vector<std::uint8_t> image = Image(length, static_cast<int>(length));
    WriteProfileString(L"UI", kUpgradeSourceKey, FromUtf8(WriteFile(image, std::to_string(length) + ".bin")));
    CCollectUpgradeXDlg upgrade(*engine, nullptr, kTiming);
    std::set<int> positions;
    {
      collector_test::TestClockScope clock;
      dialoghook::OnNextModal([&](Handle d) {
        std::set<std::wstring> named{Text(d, kUpgradeSlotIds[0]), Text(d, kUpgradeSlotIds[1])};
        EXPECT_EQ(named, (std::set<std::wstring>{L"Trannet(COM" + std::to_wstring(a.port) + L"):V2.3",
                                                 L"Trannet(COM" + std::to_wstring(b.port) + L"):V2.3"}));
        for (int slot = 2; slot < kUpgradeSlots; ++slot) EXPECT_FALSE(Visible(d, kUpgradeSlotIds[slot]));
        EXPECT_FALSE(Visible(d, IDC_UPGRADE_PROGRESS));
        positions = RunUpgrade(d, upgrade, {a.device, b.device});
        EXPECT_TRUE(IsWindowEnabled(d));
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_UPGRADE_START)));
        EXPECT_FALSE(Visible(d, IDC_UPGRADE_PROGRESS));
        EXPECT_EQ(SendMessage(GetDlgItem(d, IDC_UPGRADE_PROGRESS), PBM_GETPOS), 0);
        ClickDlgButton(d, IDCANCEL);
      });
      EXPECT_EQ(upgrade.DoModal(), IDCANCEL);
    }
    for (const Unit& unit : {a, b}) {
      const SimUpgrade received = UpgradeOf(*unit.device);
      EXPECT_EQ(received.image, image);
      EXPECT_EQ(received.length, length);
      EXPECT_TRUE(received.ended) << "the end frame carried the length";
      EXPECT_EQ(received.chunks, UpgradeChunkCount(length));
      EXPECT_EQ(received.strayChunks, 0u);
    }
    std::set<int> expected;  // seen after each chunk but the last
    for (std::uint32_t i = 1; i < UpgradeChunkCount(length); ++i) expected.insert(static_cast<int>(i / 10 * 10));
    EXPECT_EQ(positions, expected) << "the bar moves every tenth chunk";
    EXPECT_EQ(engine->UsbSwitch(), 1);
    ASSERT_TRUE(CollectorsReady(2)) << "the engine serves both collectors again";
  }
}

TEST_F(UpgradeDialogTest, ASilentCollectorAndOneEchoingAChangedByteLeaveWhileTheOtherFinishes) {
  const Unit good = PlugOn(dialog_test::Collector({3, 0, 0, 0}));
  const Unit silent = PlugOn(dialog_test::Collector({0, 3, 0, 0}));
  const Unit changed = PlugOn(dialog_test::Collector({0, 0, 3, 0}));
  ASSERT_TRUE(CollectorsReady(3));
  silent.device->With([](CollectorCore& c) { return c.GetFaults().silent = true; });
  changed.device->With([](CollectorCore& c) { return c.GetFaults().badChecksums = true; });
  const std::vector<std::uint8_t> image = Image(480);
  WriteProfileString(L"UI", kUpgradeSourceKey, FromUtf8(WriteFile(image, "faults.bin")));

  CCollectUpgradeXDlg upgrade(*engine, nullptr, kTiming);
  collector_test::TestClockScope clock;
  dialoghook::OnNextModal([&](Handle d) {
    RunUpgrade(d, upgrade, {good.device, silent.device, changed.device}, [&] {
      // Pressed again while it runs (the button is disabled, so only a message can press it).
      SendMessage(d, WM_COMMAND, MakeWParam(IDC_UPGRADE_START, BN_CLICKED));
      EXPECT_EQ(Messages(), std::vector<std::wstring>{L"已经启动升级。"});
    });
    std::set<std::wstring> texts;
    for (int slot = 0; slot < 3; ++slot) texts.insert(Text(d, kUpgradeSlotIds[slot]));
    EXPECT_EQ(texts, (std::set<std::wstring>{L"Trannet(COM" + std::to_wstring(good.port) + L"):V2.3",
                                             L"Trannet(COM" + std::to_wstring(silent.port) + L"): 读写错误。",
                                             L"Trannet(COM" + std::to_wstring(changed.port) + L"): 读写错误。"}));
    EXPECT_EQ(Received(*good.device), image);
    EXPECT_TRUE(UpgradeOf(*good.device).ended);
    EXPECT_EQ(UpgradeOf(*silent.device).chunks, static_cast<std::size_t>(kTiming.sendAttempts))
        << "the first chunk, sent again after each empty read, then nothing more";
    EXPECT_EQ(UpgradeOf(*changed.device).chunks, 1u) << "skipped after the first wrong echo";
    EXPECT_FALSE(UpgradeOf(*changed.device).ended);

    // Mended, both take the image at the next run of the same dialog (the engine, which asked
    // the silent one who it is and heard nothing, is left out of it: USB off).
    silent.device->With([](CollectorCore& c) { return c.GetFaults().silent = false; });
    changed.device->With([](CollectorCore& c) { return c.GetFaults().badChecksums = false; });
    engine->SetNetworkTarget(0, engine->NetworkSwitch(), engine->NetworkAddress(), engine->NetworkPort());
    RunUpgrade(d, upgrade, {good.device, silent.device, changed.device});
    for (int slot = 0; slot < 3; ++slot) EXPECT_NE(Text(d, kUpgradeSlotIds[slot]).find(L"):V2.3"), std::wstring::npos);
    for (const Unit& unit : {good, silent, changed}) EXPECT_TRUE(UpgradeOf(*unit.device).ended);
  });
  upgrade.DoModal();
  EXPECT_TRUE(Messages().empty());
}

TEST_F(UpgradeDialogTest, TheOxygenUnitAndTheWirelessReceiverNeverTakeACollectorsImage) {
  const Unit receiver = PlugOn(dialog_test::Collector({3, 0, 0, 0}, 2));
  SimCollectorConfig oxygen;
  oxygen.modbusUnit = true;
  const Unit unit = PlugOn(oxygen, 0x10C4, 0xEA60);
  const Unit collector = PlugOn(dialog_test::Collector({0, 3, 0, 0}));
  ASSERT_TRUE(CollectorsReady(1));
  ASSERT_TRUE(PumpUntil([&] { return engine->ConnectedCollectorCount() == 3; }));
  const std::vector<std::uint8_t> image = Image(100);
  WriteProfileString(L"UI", kUpgradeSourceKey, FromUtf8(WriteFile(image, "one.bin")));

  CCollectUpgradeXDlg upgrade(*engine, nullptr, kTiming);
  collector_test::TestClockScope clock;
  dialoghook::OnNextModal([&](Handle d) {
    EXPECT_EQ(Text(d, kUpgradeSlotIds[0]), L"Trannet(COM" + std::to_wstring(collector.port) + L"):V2.3");
    EXPECT_FALSE(Visible(d, kUpgradeSlotIds[1]));
    RunUpgrade(d, upgrade, {collector.device});
  });
  upgrade.DoModal();
  EXPECT_EQ(Received(*collector.device), image);
  // The receiver's port comes first in the discovery's list, and was still not taken when the
  // ports were opened again after the loaders' wait.
  EXPECT_EQ(collector_test::CountFrom(*receiver.device, '@') + collector_test::CountFrom(*receiver.device, 'A'), 0u);
  EXPECT_FALSE(UpgradeOf(*unit.device).started);

  // With USB collectors not connected automatically, the frame bridge's ports are offered by number.
  engine->SetNetworkTarget(0, 0, engine->NetworkAddress(), engine->NetworkPort());
  CCollectUpgradeXDlg byPort(*engine, nullptr, kTiming);
  dialoghook::OnNextModal([&](Handle d) {
    std::set<std::wstring> named{Text(d, kUpgradeSlotIds[0]), Text(d, kUpgradeSlotIds[1])};
    EXPECT_EQ(named, (std::set<std::wstring>{L"Trannet(COM" + std::to_wstring(receiver.port) + L")",
                                             L"Trannet(COM" + std::to_wstring(collector.port) + L")"}));
    EXPECT_FALSE(Visible(d, kUpgradeSlotIds[2]));
  });
  byPort.DoModal();
}

TEST_F(UpgradeDialogTest, ABadImageIsRefusedWithTheDialogStillUsableAndOnlyAChosenPathIsTaken) {
  const Unit collector = PlugOn(dialog_test::Collector({3, 0, 0, 0}));
  ASSERT_TRUE(CollectorsReady(1));
  const std::string missing = testing_support::MakeTempFolder("upgrade") + "/missing.bin";
  const std::string empty = WriteFile({}, "empty.bin");
  const std::string large = WriteFile({1}, "large.bin");
  ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(kMaxFirmwareImageBytes + 1)), 0);
  const std::string folder = testing_support::MakeTempFolder("upgrade");
  struct Case {
    std::string path;
    std::wstring message;
  } const cases[] = {
      {missing, FromUtf8(missing) + L" was not found."},
      {empty, L"The firmware image is empty."},
      {large, L"The firmware image is larger than 2 MB."},
      {folder, L"An error occurred while reading " + FromUtf8(folder) + L"."},
  };
  const std::vector<std::uint8_t> image = Image(97);
  const std::string good = WriteFile(image, "good.bin");

  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteProfileString(L"UI", kUpgradeSourceKey, FromUtf8(c.path));
    CCollectUpgradeXDlg upgrade(*engine, nullptr, kTiming);
    dialoghook::OnNextModal([&](Handle d) {
      EXPECT_EQ(Text(d, IDC_UPGRADE_PATH), FromUtf8(c.path));
      SetDlgItemText(d, IDC_UPGRADE_PATH, FromUtf8(good));  // typed by hand: not taken
      ClickDlgButton(d, IDC_UPGRADE_START);
      EXPECT_EQ(Messages(), std::vector<std::wstring>{c.message});
      EXPECT_FALSE(upgrade.Running());
      EXPECT_TRUE(IsWindowEnabled(d));
      EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_UPGRADE_START)));
      unsigned start = 1, end = 0;
      SendMessage(GetDlgItem(d, IDC_UPGRADE_PATH), EM_GETSEL, reinterpret_cast<WParam>(&start),
                  reinterpret_cast<LParam>(&end));
      EXPECT_EQ(start, 0u);
      EXPECT_EQ(end, FromUtf8(good).size()) << "the path is selected for another";
    });
    upgrade.DoModal();
    EXPECT_EQ(engine->UsbSwitch(), 1);
    EXPECT_EQ(engine->ConnectedCollectorCount(), 1) << "the engine kept its port";
    EXPECT_FALSE(UpgradeOf(*collector.device).started);
  }

  // The same dialog goes on with an image chosen with "浏览".
  WriteProfileString(L"UI", kUpgradeSourceKey, FromUtf8(empty));
  CCollectUpgradeXDlg upgrade(*engine, nullptr, kTiming);
  collector_test::TestClockScope clock;
  dialoghook::OnNextModal([&](Handle d) {
    ClickDlgButton(d, IDC_UPGRADE_START);
    EXPECT_EQ(Messages().size(), 1u);
    dialoghook::Answer(IDOK, FromUtf8(good));
    ClickDlgButton(d, IDC_UPGRADE_BROWSE);
    EXPECT_EQ(Text(d, IDC_UPGRADE_PATH), FromUtf8(good));
    RunUpgrade(d, upgrade, {collector.device});
  });
  upgrade.DoModal();
  EXPECT_EQ(Received(*collector.device), image);
  EXPECT_EQ(GetProfileString(L"UI", kUpgradeSourceKey, L""), FromUtf8(good));
  const std::vector<ShownDialog>& shown = dialoghook::Shown();
  EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const ShownDialog& s) { return s.kind == "open"; }));
}

TEST_F(UpgradeDialogTest, TheToolRendersInEveryLanguageAndTheTabletLayout) {
  PlugOn(dialog_test::Collector({3, 0, 0, 0}));
  PlugOn(dialog_test::Collector({0, 3, 0, 0}));
  ASSERT_TRUE(CollectorsReady(2));
  WriteProfileString(L"UI", kUpgradeSourceKey, L"/home/teacher/firmware/collector-2.4.bin");
  for (const testing_support::RenderCase& c : testing_support::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    CCollectUpgradeXDlg upgrade(*engine, nullptr, kTiming);
    dialoghook::OnNextModal([&](Handle d) {
      // The longest text a slot takes, and the bar as it shows during a run.
      SetDlgItemText(d, kUpgradeSlotIds[1], FromUtf8("Trannet(COM1024): 读写错误。"));
      ShowWindow(GetDlgItem(d, IDC_UPGRADE_PROGRESS), SW_SHOW);
      SendMessage(GetDlgItem(d, IDC_UPGRADE_PROGRESS), PBM_SETRANGE, 0, MakeWParam(0, 100));
      SendMessage(GetDlgItem(d, IDC_UPGRADE_PROGRESS), PBM_SETPOS, 40);
      dialog_test::Render(d, std::string("collect_upgrade_") + c.name);
    });
    upgrade.DoModal();
  }
}

}  // namespace
