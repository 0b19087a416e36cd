// The sensor selection page and its two lists by control id and by synthetic mouse events on the
// lists' boxes: the candidates, the sensor bar's entries (columns, the cell constant, the resistor
// kit of a simulated collector), each sensor's own picture, adding and removing and their
// refusals, the range menu and the options (ranges, gate modes, the cell constant and resistor
// dialogs), and renders. The two small dialogs alone are cell_constant_dlg_test.cpp's.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "platform/core/window.h"
#include "platform/ui/image.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/cell_constant_dlg.h"
#include "quenvar/acquisition/ui/sens_var_view_dlg.h"
#include "quenvar/model/data/var_column.h"
#include "tests/quenvar/acquisition/ui/acquisition_window_fixture.h"

using namespace platform;
using testing_support::PumpEvents;
using testing_support::PumpUntil;

namespace {

using namespace dialog_test::sensor;
using dialog_test::kReady;

using Page = CSensVarViewXDlg;

class SensorPageTest : public dialog_test::AcquisitionWindowTest {
 protected:
  void SetUp() override {
    AcquisitionWindowTest::SetUp();
    doc->m_bAutoDetect = false;
  }
  void TearDown() override {
    page.reset();
    AcquisitionWindowTest::TearDown();
  }
  Page& Open() {
    page = std::make_unique<Page>();
    EXPECT_TRUE(page->Create());
    return *page;
  }
  std::vector<std::wstring> Entries(const CSensListBox* list) const {
    std::vector<std::wstring> texts;
    for (int i = 0; i < list->GetCount(); ++i) texts.push_back(list->GetText(i));
    return texts;
  }
  // A person's click at a point of a list (viewport coordinates); posted messages then run.
  static void ClickAt(CSensListBox* list, Point at) {
    QTest::mouseClick(list->List()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(at.x, at.y));
    PumpEvents();
  }
  // As the desktop delivers a double click: a click, then the second press as a double click and
  // its release.
  static void DoubleClickAt(CSensListBox* list, Point at) {
    QWidget* viewport = list->List()->viewport();
    const QPoint p(at.x, at.y);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, p);
    PumpEvents();
  }
  static Point Centre(const Rect& r) { return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  std::unique_ptr<Page> page;
};

TEST_F(SensorPageTest, TheCandidatesAreTheListedSensorsInIdOrder) {
  Open();
  const CSensListBox* candidates = page->Candidates();
  std::vector<std::wstring> expected;
  std::vector<std::uintptr_t> ids;
  for (std::size_t id = 1; id < GetSensorSet().size(); ++id) {
    const SensorType& type = GetSensorSet().at(id);
    if (!type.Listed) continue;
    expected.push_back(type.Code + L"\n" + type.Name);
    ids.push_back(id);
  }
  EXPECT_EQ(Entries(candidates), expected);
  for (int i = 0; i < candidates->GetCount(); ++i) {
    EXPECT_EQ(candidates->GetItemData(i), ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(candidates->GetItemImage(i), static_cast<int>(ids[static_cast<std::size_t>(i)]) - 1);
  }
  EXPECT_EQ(candidates->GetCurSel(), 0);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), kResistorKit), 0) << "the kit is no sensor to add";
}

TEST_F(SensorPageTest, TheBoxesAddAndRemoveAndADoubleClickOnABoxActsOnce) {
  Open();
  CSensListBox* candidates = page->Candidates();
  const int voltage = [&] {
    for (int i = 0; i < candidates->GetCount(); ++i)
      if (candidates->GetItemData(i) == kVoltage) return i;
    return -1;
  }();
  ASSERT_GE(voltage, 0);
  candidates->SetTopIndex(voltage);
  PumpEvents();
  // Beside the box nothing happens; on it the sensor is added.
  ClickAt(candidates, Point{10, candidates->GetItemRect(voltage).top + 10});
  EXPECT_TRUE(SensorColumns().empty());
  ClickAt(candidates, Centre(candidates->AddBox(voltage)));
  ASSERT_EQ(SensorIds(), std::vector<int>{kVoltage});
  DoubleClickAt(candidates, Centre(candidates->AddBox(voltage)));
  EXPECT_EQ(SensorIds(), (std::vector<int>{kVoltage, kVoltage})) << "one more, not two";

  CSensListBox* bar = page->SensorBar();
  ASSERT_EQ(bar->GetCount(), 2);
  ClickAt(bar, Centre(bar->RemoveBox(1)));
  EXPECT_EQ(SensorColumns().size(), 1u);
  // A double click beside the boxes removes the entry it lands on.
  DoubleClickAt(bar, Point{10, bar->GetItemRect(0).top + 10});
  EXPECT_TRUE(SensorColumns().empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(SensorPageTest, ChangesAreRefusedWhileDetectingOrCollecting) {
  AddSensor(kVoltage);
  struct Case {
    bool autoDetect;
    CollectState state;
    std::wstring refusal;
    bool removeAll;  // enabled
  } const cases[] = {
      {true, CollectState::Idle, L"Before you manually set up sensors, Uncheck the Auto Detect Sensors.", false},
      {false, CollectState::Collecting, L"Under the collection or replay mode, you can not set up sensors.", false},
      {false, CollectState::Replaying, L"Under the collection or replay mode, you can not set up sensors.", false},
      {false, CollectState::Idle, L"", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    doc->m_bAutoDetect = c.autoDetect;
    Open();
    doc->SetCollectState(c.state);
    EXPECT_EQ(Enabled(page.get(), Page::IDC_REMOVE_ALL), c.removeAll);
    EXPECT_EQ(page->Item<ButtonControl>(Page::IDC_AUTO_DETECT)->GetCheck() == BST_CHECKED, c.autoDetect);
    EXPECT_EQ(Enabled(page.get(), Page::IDC_AUTO_DETECT), c.state == CollectState::Idle);
    page->SensorBar()->SetCurSel(0);
    const std::size_t before = SensorColumns().size();
    for (const int action : {kSensListAdd, kSensListRemove}) {
      SendMessage(page->GetSafeHwnd(), WM_SENSLIST_BUTTON, 0, action);
      if (!c.refusal.empty()) {
        EXPECT_EQ(Messages(), std::vector<std::wstring>{c.refusal});
      }
    }
    EXPECT_EQ(SensorColumns().size(), before) << "refused, or added one and removed one";
    Messages();
    doc->SetCollectState(CollectState::Idle);
  }
  doc->m_bAutoDetect = false;
  Open();
  Click(page.get(), Page::IDC_REMOVE_ALL);
  EXPECT_TRUE(SensorColumns().empty());
}

TEST_F(SensorPageTest, TheSensorBarTellsWhereEachColumnReadsFromAndItsCellConstant) {
  TVarColumn* loose = AddSensor(kVoltage);
  TVarColumn* cell = AddSensor(kConductivity);
  Open();
  const SensorType& voltage = *FindSensorType(kVoltage);
  const SensorType& conductivity = *FindSensorType(kConductivity);
  const std::wstring missed = L"Missed \n";
  EXPECT_EQ(Entries(page->SensorBar()),
            (std::vector<std::wstring>{missed + voltage.Name + L"(" + voltage.Ranges[0].RangeText + L")\n" +
                                           loose->VarObjectName + L"(" + loose->ColumnUnits + L")",
                                       missed + conductivity.Name + L"(" + conductivity.Ranges[0].RangeText +
                                           L")\nCell Constant =1 \n" + cell->VarObjectName + L"(" + cell->ColumnUnits +
                                           L")"}));
  EXPECT_EQ(page->SensorBar()->GetItemTag(0), 1) << "four ranges: an option box";
  EXPECT_EQ(page->SensorBar()->GetItemImage(0), kVoltage - 1);
  // The selection outlives a refill.
  page->SensorBar()->SetCurSel(1);
  cell->ColumnSensorScaleParam = 1050;
  PublishChange(cell, BC_SENSOR_CHANGED);
  EXPECT_NE(page->SensorBar()->GetText(1).find(L"Cell Constant =1.05 \n"), std::wstring::npos);
  EXPECT_EQ(page->SensorBar()->GetCurSel(), 1);

  // Plugged in, the column reads from the collector's input.
  Plug(dialog_test::Collector({kVoltage, 0, 0, 0}));
  ASSERT_TRUE(PumpUntil([&] { return loose->ColumnSensorChannelNumber >= 0; }, kReady));
  ASSERT_TRUE(PumpUntil([&] { return page->SensorBar()->GetText(0).rfind(L"Trannet-CH1\n", 0) == 0; }));
}

TEST_F(SensorPageTest, EverySensorIdHasAPictureOfItsOwnThatBothListsShow) {
  // Each id's picture at 48 x 48, and at twice the pixels for a dense screen.
  const std::vector<QImage> pictures = SensorImages();
  ASSERT_EQ(pictures.size(), 100u);
  for (int id = 1; id <= 100; ++id) {
    const std::string name = "sensorlist/sensor_" + std::to_string(id);
    EXPECT_EQ(LoadImageResource(name, 1.0).size(), QSize(48, 48)) << id;
    const QImage dense = LoadImageResource(name, 2.0);
    EXPECT_EQ(dense.size(), QSize(96, 96)) << id;
    EXPECT_EQ(dense.deviceIndependentSize(), QSizeF(48, 48)) << id;
  }
  // Sensors of other quantities, units or kinds look different.
  const auto picture = [&](int id) { return pictures[static_cast<std::size_t>(id - 1)]; };
  for (const auto& [one, other] : std::vector<std::pair<int, int>>{{1, 2}, {1, kVoltage}, {5, 86}, {42, 43}})
    EXPECT_NE(picture(one), picture(other)) << one << " " << other;

  // A sensor of a high id shows its own picture in the sensor bar too.
  constexpr int kRdo = 91;
  AddSensor(kRdo);
  Open();
  EXPECT_EQ(page->SensorBar()->GetItemImage(0), kRdo - 1);
}

TEST_F(SensorPageTest, TheRangeMenuAndTheOptionsReachTheDocument) {
  TVarColumn* voltage = AddSensor(kVoltage);
  TVarColumn* cell = AddSensor(kConductivity);
  AddSensor(kPhotogate);
  Open();
  CSensListBox* bar = page->SensorBar();
  // The option box opens the range menu with the range in use checked.
  bar->SetCurSel(0);
  dialoghook::Answer(102);
  ClickAt(bar, Centre(bar->OptionBox(0)));
  std::wstring menu;
  for (const ShownDialog& shown : dialoghook::Shown())
    if (shown.kind == "menu") menu = shown.text;
  std::wstring expected;
  const SensorType& type = *FindSensorType(kVoltage);
  for (std::size_t i = 0; i < type.Ranges.size(); ++i)
    expected += (i == 0 ? L"* " : L"") + type.Ranges[i].RangeText +
                (type.Ranges[i].Unit.empty() ? L"" : L"\t" + type.Ranges[i].Unit) + L"\n";
  EXPECT_EQ(menu, expected);
  EXPECT_EQ(voltage->ColumnSensorScale, 2);
  dialoghook::Reset();
  // Beside the option area, or on an entry not selected, nothing opens.
  ClickAt(bar, Point{10, bar->GetItemRect(0).bottom - 10});
  EXPECT_TRUE(dialoghook::Shown().empty());

  // The conductivity's fourth option is the cell constant.
  dialoghook::OnNextModal([](Handle h) {
    SetDlgItemText(h, CConductivityParamXDlg::IDC_CONSTANT, L"1.001");
    ClickDlgButton(h, IDOK);
  });
  SendMessage(page->GetSafeHwnd(), WM_SENSLIST_OPTION, 1, 3);
  EXPECT_EQ(cell->ColumnSensorScaleParam, 1001);
  EXPECT_EQ(cell->ColumnSensorScale, 0) << "no range change";
  EXPECT_NE(bar->GetText(1).find(L"Cell Constant =1.001 \n"), std::wstring::npos);
  // A photogate's option is the gate mode of every gate.
  SendMessage(page->GetSafeHwnd(), WM_SENSLIST_OPTION, 2, 1);
  EXPECT_EQ(Options().EventGateScale, 1);
  // While collecting nothing changes.
  doc->SetCollectState(CollectState::Collecting);
  SendMessage(page->GetSafeHwnd(), WM_SENSLIST_OPTION, 0, 1);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Under the collection or replay mode, you can not change scales."});
  EXPECT_EQ(voltage->ColumnSensorScale, 2);
  doc->SetCollectState(CollectState::Idle);
}

// The cell constant dialog runs an event loop: a collector unplugged meanwhile may take the
// column away (automatic detection erases unbound sensor columns).
TEST_F(SensorPageTest, AColumnGoneWhileTheCellConstantDialogIsOpenIsLeftAlone) {
  AddSensor(kVoltage);
  const ObjectId cell = AddSensor(kConductivity)->ID;
  Open();
  dialoghook::OnNextModal([&](Handle h) {
    EXPECT_EQ(doc->RemoveSensorVar(cell), L"");
    SetDlgItemText(h, CConductivityParamXDlg::IDC_CONSTANT, L"1.001");
    ClickDlgButton(h, IDOK);
  });
  SendMessage(page->GetSafeHwnd(), WM_SENSLIST_OPTION, 1, 3);
  EXPECT_EQ(FindVarColumn(cell), nullptr);
  EXPECT_EQ(SensorIds(), std::vector<int>{kVoltage});
}

TEST_F(SensorPageTest, AResistorKitIsAnEntryWhoseOptionSetsItsValueOnTheCollector) {
  PtyCollector& device = Plug(dialog_test::Collector({kResistorKit, 0, 0, 0}));
  ASSERT_TRUE(PumpUntil(
      [&] { return engine->ConnectedCollectorCount() == 1 && engine->GetCollector(0)->SensorId(0) == kResistorKit; },
      kReady));
  Open();
  CSensListBox* bar = page->SensorBar();
  const std::wstring kit = L"[实验器材]\n" + FindSensorType(kResistorKit)->Name;
  ASSERT_EQ(Entries(bar), std::vector<std::wstring>{kit + L"\n设定阻值:--未设定过"});
  EXPECT_EQ(bar->GetItemData(0), ResistorEntryData(0, 0));
  EXPECT_EQ(bar->GetItemImage(0), kResistorKit - 1);
  bar->SetCurSel(0);
  // No remove box: a click there is no removal; the option box opens the resistor dialog.
  int item = -1;
  EXPECT_EQ(bar->HitTest(Centre(bar->RemoveBox(0)), &item), 0);
  int position = -1;
  dialoghook::OnNextModal([&](Handle h) {
    auto* dlg = dynamic_cast<CVodKitSettingXDlg*>(FromHandle(h));
    position = dlg->Item<ScrollBarControl>(CVodKitSettingXDlg::IDC_BAR)->GetScrollPos();
    dlg->Item<ScrollBarControl>(CVodKitSettingXDlg::IDC_BAR)->SetScrollPos(12);
    ClickDlgButton(h, IDOK);
  });
  ClickAt(bar, Centre(bar->OptionBox(0)));
  EXPECT_EQ(position, 1) << "never set: the bar's start";
  EXPECT_EQ(Entries(bar),
            std::vector<std::wstring>{kit + L"\n设定阻值:120(" + FindSensorType(kResistorKit)->Ranges[0].Unit + L")"});
  EXPECT_EQ(engine->GetCollector(0)->RequestedRanges()[0], 120);
  (void)device;
}

TEST_F(SensorPageTest, ThePageRendersInEveryLanguageAndTheTabletLayout) {
  AddSensor(kVoltage);
  AddSensor(kConductivity);
  Render<Page>("sensor_page", [] {
    auto made = std::make_unique<Page>();
    EXPECT_TRUE(made->Create());
    made->SensorBar()->SetCurSel(0);
    return made;
  });
}

}  // namespace
