// The collection options page by control id over a real experiment: loading and reading its
// controls, the record modes the sensors allow and the groups each shows, the rules between its
// controls (manual mode, rates and durations, the judge and action radios, the bars), validation,
// Save and Cancel against the document, and renders. Its place in the options dialog is
// options_dialog_test.cpp's.
#include <gtest/gtest.h>

#include "quenvar/acquisition/sampling_capability.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/collect_option_dlg.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/text/text_conversion.h"
#include "tests/quenvar/acquisition/ui/acquisition_window_fixture.h"
#include "tests/support/mouse_wheel.h"

using namespace platform;

namespace {

using namespace dialog_test::sensor;
namespace sensor = dialog_test::sensor;

using Page = CCollectOptionXDlg;

// Fixture for one options page at a time: the page lives in `page`, and the helpers below read its
// controls by id.
class CollectOptionTest : public dialog_test::AcquisitionWindowTest {
 protected:
  void TearDown() override {
    // The page is destroyed before the base fixture's own teardown runs.
    page.reset();
    AcquisitionWindowTest::TearDown();
  }
  // The page as the options dialog shows it: the document's options loaded.
  Page& Open() {
    // Replaces any page from an earlier Open, so a test can reopen after changing the document's
    // options.
    page = std::make_unique<Page>();
    EXPECT_TRUE(page->Create());
    // OnCancel is what loads the document's options into the controls; the Cancel test below shows
    // it putting the document's threshold back.
    page->OnCancel();
    return *page;
  }
  // The document's options derived from the sensors in use, as adding them leaves them.
  void Derive() { doc->UpdateCollectionOption(); }
  ComboBoxControl* Combo(int id) const { return page->Item<ComboBoxControl>(id); }
  ScrollBarControl* Bar(int id) const { return page->Item<ScrollBarControl>(id); }
  // Only BST_CHECKED counts, so an indeterminate box reads as unchecked.
  bool Checked(int id) const { return page->Item<ButtonControl>(id)->GetCheck() == BST_CHECKED; }
  std::intptr_t Selected(int id) const {
    const int i = Combo(id)->GetCurSel();
    // Answers the item data of the current item, or -1 with nothing selected. The duration list's
    // "Not limited" item also carries -1, so -1 alone cannot tell those two apart.
    return i >= 0 ? static_cast<std::intptr_t>(Combo(id)->GetItemData(i)) : -1;
  }
  // Sets the text through the dialog handle. The Save test below shows the page noticing text
  // typed this way.
  void Type(int id, const std::wstring& text) { SetDlgItemText(page->GetSafeHwnd(), id, text); }
  std::unique_ptr<Page> page;
};

TEST_F(CollectOptionTest, LoadingAndReadingTheControlsGivesBackEqualOptions) {
  const TVarColumn* voltage = AddSensor(kVoltage);
  const TVarColumn* temperature = AddSensor(kTemperature);
  const int v = static_cast<int>(voltage->ID), t = static_cast<int>(temperature->ID);
  struct Case {
    const char* name;
    TCollectionOption options;
  };
  // Starts from a default-constructed TCollectionOption, so each case states only the fields it
  // changes.
  const auto with = [](auto set) {
    TCollectionOption o;
    set(o);
    return o;
  };
  const Case cases[] = {
      {"by time", with([](TCollectionOption& o) { o.DeltaT = 0.01, o.MaxDuration = 60, o.Smoothing = false; })},
      {"by time, not limited", with([](TCollectionOption& o) { o.DeltaT = 0.5, o.MaxDuration = -1; })},
      {"manual", with([](TCollectionOption& o) { o.RecordMode = RM_MANUAL, o.DeltaT = 0.02, o.MaxDuration = -1; })},
      {"greater, start", with([t](TCollectionOption& o) {
         // By the case names, judge 1 is greater and action 1 is start; in the "less, stop" case,
         // 2 is less and 2 is stop.
         o.RecordMode = RM_CONDITION, o.ConditionSensorColumnID = t, o.ConditionJudge = 1, o.ConditionValue = 2.5,
         o.ConditionAction = 1;
       })},
      {"changed, record", with([v](TCollectionOption& o) {
         o.RecordMode = RM_CONDITION, o.ConditionSensorColumnID = v, o.ConditionValue = 0.5, o.Repeat = true,
         o.SampleAtZero = false;
       })},
      {"less, stop, no value", with([v](TCollectionOption& o) {
         // 1e308 stands for no threshold: it loads as an empty edit, and an empty edit reads back
         // as 1e308.
         o.RecordMode = RM_CONDITION, o.ConditionSensorColumnID = v, o.ConditionJudge = 2, o.ConditionValue = 1e308,
         o.ConditionAction = 2;
       })},
  };
  // One page serves every case, so each LoadControls must overwrite whatever the previous case
  // left in the controls.
  Open();
  for (const Case& c : cases) {
    page->edited = c.options;
    page->LoadControls();
    // Every field the controls hold is read back from them, not kept from before.
    page->edited.DeltaT = 7;
    page->edited.MaxDuration = 7;
    page->edited.Smoothing = !c.options.Smoothing;
    page->edited.RecordMode = c.options.RecordMode == RM_TIME ? RM_MANUAL : RM_TIME;
    if (c.options.RecordMode == RM_CONDITION) {
      page->edited.RecordMode = RM_CONDITION;
      page->edited.ConditionSensorColumnID = 1;
      page->edited.ConditionJudge = 3;
      page->edited.ConditionValue = -7;
      page->edited.ConditionAction = 3;
    }
    // An empty threshold is no number a person may save, but it reads as no value.
    EXPECT_TRUE(page->ReadControls(c.options.ConditionValue != 1e308)) << c.name;
    EXPECT_TRUE(page->edited.Equals(c.options)) << c.name;
  }
}

TEST_F(CollectOptionTest, EventOptionsReadBackAndTheGateModeIsShownOnly) {
  const TVarColumn* first = AddSensor(kPhotogate);
  const TVarColumn* second = AddSensor(kPhotogate);
  Derive();
  // Column 0 is the list's "Full event sensor" entry, whose item data is 0; the other two are the
  // photogates' own columns.
  for (const int column : {0, static_cast<int>(first->ID), static_cast<int>(second->ID)}) {
    Options().EventSensorColumnID = column;
    Options().EventGateScale = 5;
    // Taken before Open, so it is what the document holds and what the page must read back.
    const TCollectionOption expected = Options();
    Open();
    EXPECT_EQ(Selected(Page::IDC_TRIGGER), column);
    page->edited.EventSensorColumnID = 4711;
    page->edited.EventGateScale = 2;
    EXPECT_TRUE(page->ReadControls(true));
    EXPECT_EQ(page->edited.EventSensorColumnID, column);
    EXPECT_EQ(page->edited.EventGateScale, 2) << "the gate mode is never read from the page";
    // Gate scale 5 is put back by hand, since ReadControls leaves the scrambled 2 in place; Equals
    // then compares only what the page reads.
    page->edited.EventGateScale = 5;
    EXPECT_TRUE(page->edited.Equals(expected));
    EXPECT_EQ(Items(Combo(Page::IDC_EVENT_ACTION)),
              std::vector<std::wstring>{FindSensorType(kPhotogate)->FindRange(5)->RangeText});
  }
  // A mode the photogate lacks, from a file, leaves the entry empty.
  Options().EventGateScale = 9;
  Open();
  EXPECT_EQ(Items(Combo(Page::IDC_EVENT_ACTION)), std::vector<std::wstring>{L""});
}

TEST_F(CollectOptionTest, TheModesAndGroupsFollowTheSensorsInUse) {
  struct Case {
    const char* name;
    std::vector<int> sensors;
    std::vector<std::wstring> modes;
    std::wstring status;
    std::vector<int> shown, hidden;
  } const cases[] = {
      {"no sensor",
       {},
       {L"Time Based Collection", L"Manual - Click \"Record Data\" Button"},
       L"Continuous Analog Sensors",
       {1317, 1318, 1319, 1326},
       {1328, 1334, 1327}},
      {"a voltage sensor",
       {kVoltage},
       {L"Time Based Collection", L"Manual - Click \"Record Data\" Button", L"Triggering by Condition"},
       L"Continuous Analog Sensors",
       {1317, 1318, 1319, 1326},
       {1328, 1334, 1327}},
      {"a photogate beside it",
       {kVoltage, kPhotogate},
       {L"Triggering by Events"},
       L"Containing Event Sensor(Photogate, Drop Counter)",
       {1317, 1318, 1334, 1336},
       {1319, 1326, 1328, 1327}},
      {"a special sensor", {kLightDistribution}, {}, L"Special Experiment Sensor", {1327}, {1317, 1318, 1319, 1334}},
  };
  // Each case empties the document's sensors first, so no sensor from the previous case changes
  // the offered modes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc->ClearSensorVar(false);
    for (int id : c.sensors) AddSensor(id);
    Derive();
    Open();
    EXPECT_EQ(Items(Combo(Page::IDC_MODE)), c.modes);
    EXPECT_EQ(Items(Combo(Page::IDC_STATUS)), std::vector<std::wstring>{c.status});
    for (int id : c.shown) EXPECT_TRUE(Visible(page.get(), id)) << id;
    for (int id : c.hidden) EXPECT_FALSE(Visible(page.get(), id)) << id;
    EXPECT_TRUE(Visible(page.get(), Page::IDC_STATUS));
    // The special sensor offers no mode, and then the mode list is disabled.
    EXPECT_EQ(Enabled(page.get(), Page::IDC_MODE), !c.modes.empty());
  }
  // The special-experiment tip stands where the rate list stands.
  EXPECT_EQ(page->GetDlgItem(Page::IDC_TIP)->GetRectInParent().left,
            page->GetDlgItem(Page::IDC_RATE)->GetRectInParent().left);
  // Still the page of the last case, the special sensor. The positions are compared whatever is
  // shown.
  EXPECT_EQ(page->GetDlgItem(Page::IDC_TIP)->GetRectInParent().top,
            page->GetDlgItem(Page::IDC_RATE)->GetRectInParent().top);
  // The event group takes the duration group's place.
  EXPECT_EQ(page->GetDlgItem(Page::IDC_TRIGGER)->GetRectInParent().top,
            page->GetDlgItem(Page::IDC_DURATION)->GetRectInParent().top);
}

TEST_F(CollectOptionTest, ManualRecordsFastAndUnlimitedAndAnotherModeRestoresTheSensorsDefaults) {
  AddSensor(kTemperature);
  Derive();
  Open();
  ComboBoxControl* modes = Combo(Page::IDC_MODE);
  // Picks the item whose data is RM_MANUAL, so the test does not depend on the list's order.
  Choose(modes, ItemWithData(modes, RM_MANUAL));
  EXPECT_EQ(page->edited.RecordMode, RM_MANUAL);
  // Manual mode forces a period of 0.02 s and MaxDuration -1, which the duration list shows as
  // "Not limited".
  EXPECT_DOUBLE_EQ(page->edited.DeltaT, 0.02);
  EXPECT_EQ(page->edited.MaxDuration, -1);
  for (int id : {1317, 1320, 1319, 1128}) EXPECT_FALSE(Enabled(page.get(), id)) << id;
  EXPECT_EQ(Combo(Page::IDC_DURATION)->GetLBText(Combo(Page::IDC_DURATION)->GetCurSel()), L"Not limited");
  // Save is enabled because the edited options now differ from the document's.
  EXPECT_TRUE(Enabled(page.get(), Page::IDC_SAVE));

  Choose(modes, ItemWithData(modes, RM_CONDITION));
  SamplingCapability cap;
  GetSamplingCapability(cap, false);
  // Leaving manual mode takes the capability's defaults again: a default rate of 50, for example,
  // would give a DeltaT of 0.02.
  EXPECT_DOUBLE_EQ(page->edited.DeltaT, 1 / cap.DefaultRate);
  EXPECT_DOUBLE_EQ(page->edited.MaxDuration, cap.DefaultDuration);
  for (int id : {1317, 1320, 1319, 1128}) EXPECT_TRUE(Enabled(page.get(), id)) << id;
  EXPECT_TRUE(Visible(page.get(), Page::IDC_CONDITION_COLUMN));
}

TEST_F(CollectOptionTest, ANewRateOffersItsDurationsWithTheSensorsDefaultSelected) {
  AddSensor(kVoltage);
  Derive();
  // The page opens with 10 s chosen, so the check below shows the new rate replacing it.
  Options().MaxDuration = 10;
  Open();
  SamplingCapability cap;
  GetSamplingCapability(cap, true);
  ComboBoxControl* rates = Combo(Page::IDC_RATE);
  ComboBoxControl* durations = Combo(Page::IDC_DURATION);
  const int fast = RateIndex(1000);
  Choose(rates, ItemWithData(rates, fast));
  // The rate list's item data is the rate's index, and the bar's position follows that index.
  EXPECT_EQ(Bar(Page::IDC_RATE_BAR)->GetScrollPos(), fast);
  const ListItems offered = DurationListItems(cap.DefaultDuration, 1000);
  ASSERT_EQ(durations->GetCount(), static_cast<int>(offered.Items.size()));
  EXPECT_EQ(durations->GetCurSel(), offered.Selection) << "not the 10 s chosen before";
  int min = 0, max = 0;
  Bar(Page::IDC_DURATION_BAR)->GetScrollRange(&min, &max);
  // The duration bar has one position per list item, so position i is item i.
  EXPECT_EQ(max, durations->GetCount() - 1);
  EXPECT_EQ(Bar(Page::IDC_DURATION_BAR)->GetScrollPos(), durations->GetCurSel());
  ASSERT_TRUE(page->ReadControls(false));
  // The rate read back is the chosen one: 1000 per second gives a DeltaT of 0.001 s.
  EXPECT_DOUBLE_EQ(page->edited.DeltaT, 1 / 1000.0);
}

TEST_F(CollectOptionTest, TheBarsStepByArrowsOrWheelAndTheDurationBarsEndIsNotLimited) {
  AddSensor(kVoltage);
  Derive();
  Open();
  ScrollBarControl* rateBar = Bar(Page::IDC_RATE_BAR);
  ScrollBarControl* durationBar = Bar(Page::IDC_DURATION_BAR);
  ComboBoxControl* durations = Combo(Page::IDC_DURATION);
  // Sends WM_HSCROLL as a scroll bar notifies its parent: the code in the low word, the thumb
  // position in the high word, and the bar's handle in lParam.
  const auto scroll = [&](ScrollBarControl* bar, unsigned code, int pos = 0) {
    SendMessage(page->GetSafeHwnd(), WM_HSCROLL,
                MakeWParam(static_cast<unsigned short>(code), static_cast<unsigned short>(pos)),
                static_cast<LParam>(bar->GetSafeHwnd()));
  };
  const int rate = rateBar->GetScrollPos();
  scroll(rateBar, SB_LINERIGHT);
  EXPECT_EQ(rateBar->GetScrollPos(), rate + 1);
  EXPECT_EQ(Selected(Page::IDC_RATE), rate + 1);
  // From rate + 1, a page step and then a line step land on rate - 1, so a page step moves one
  // position here, as a line step does.
  scroll(rateBar, SB_PAGELEFT);
  scroll(rateBar, SB_LINELEFT);
  EXPECT_EQ(Selected(Page::IDC_RATE), rate - 1);

  int min = 0, max = 0;
  durationBar->GetScrollRange(&min, &max);
  // The bar's last position is the "Not limited" item, and its item data is -1.
  scroll(durationBar, SB_THUMBPOSITION, max);
  EXPECT_EQ(durations->GetCurSel(), durations->GetCount() - 1);
  EXPECT_EQ(Selected(Page::IDC_DURATION), -1) << "\"Not limited\"";
  scroll(durationBar, SB_LINERIGHT);
  EXPECT_EQ(durationBar->GetScrollPos(), max) << "no step past the end";
  scroll(durationBar, SB_LINELEFT);
  // One step back lands on the item before the end, whose data equals its position, max - 1.
  EXPECT_EQ(Selected(Page::IDC_DURATION), max - 1);
  Choose(durations, durations->GetCount() - 1);
  // Choosing from the list moves the bar as well, so the two stay in step both ways.
  EXPECT_EQ(durationBar->GetScrollPos(), max);
  ASSERT_TRUE(page->ReadControls(false));
  EXPECT_EQ(page->edited.MaxDuration, -1);

  // The wheel steps as the arrows do, within the range: the lists show, and Save takes, what the
  // thumbs stand for.
  int lowest = 0, highest = 0;
  rateBar->GetScrollRange(&lowest, &highest);
  const int now = rateBar->GetScrollPos();
  // Makes sure two steps to the right fit before the end of the rate bar.
  ASSERT_LE(now + 2, highest);
  testing_support::TurnWheel(rateBar->Widget(), -2);  // down: to the right, faster
  EXPECT_EQ(rateBar->GetScrollPos(), now + 2);
  EXPECT_EQ(Selected(Page::IDC_RATE), now + 2);
  // A new rate refills the durations, and the bar has to follow the new selection.
  EXPECT_EQ(durationBar->GetScrollPos(), durations->GetCurSel()) << "the durations of the new rate";
  // Sixty notches up goes well past the start, and the bar stops at its lowest position.
  testing_support::TurnWheel(rateBar->Widget(), 60);
  EXPECT_EQ(rateBar->GetScrollPos(), lowest);
  EXPECT_EQ(Selected(Page::IDC_RATE), lowest);
  durationBar->GetScrollRange(&min, &max);
  // Five notches more than the bar has positions, so it clamps at max.
  testing_support::TurnWheel(durationBar->Widget(), -(max + 5));
  EXPECT_EQ(durationBar->GetScrollPos(), max);
  EXPECT_EQ(durations->GetCurSel(), durations->GetCount() - 1);
  testing_support::TurnWheel(durationBar->Widget(), 1);
  EXPECT_EQ(Selected(Page::IDC_DURATION), max - 1);
  ASSERT_TRUE(page->ReadControls(false));
  // The rate's index points into kSamplingRates, so the period is one over that rate.
  EXPECT_DOUBLE_EQ(page->edited.DeltaT, 1 / kSamplingRates[static_cast<std::size_t>(lowest)]);
}

TEST_F(CollectOptionTest, TheTriggerListStartsWithEveryEventSensorOnlyForTwoOrMore) {
  const TVarColumn* gate = AddSensor(kPhotogate);
  Derive();
  Open();
  // Each entry reads as the column's object name, a colon, and the sensor type's short name.
  const std::wstring gateText = gate->VarObjectName + L":" + FindSensorType(kPhotogate)->ShortName;
  EXPECT_EQ(Items(Combo(Page::IDC_TRIGGER)), std::vector<std::wstring>{gateText});
  const TVarColumn* counter = AddSensor(sensor::kDropCounter);
  Derive();
  // Reloads the same page from the newly derived options without creating it again.
  page->OnCancel();
  const std::wstring counterText = counter->VarObjectName + L":" + FindSensorType(sensor::kDropCounter)->ShortName;
  EXPECT_EQ(Items(Combo(Page::IDC_TRIGGER)), (std::vector<std::wstring>{L"Full event sensor", gateText, counterText}));
  // The "Full event sensor" entry carries 0, the column id that the event test above reads back
  // for it.
  EXPECT_EQ(Combo(Page::IDC_TRIGGER)->GetItemData(0), 0u);
}

TEST_F(CollectOptionTest, TheJudgeMovesTheAction) {
  const TVarColumn* voltage = AddSensor(kVoltage);
  // These options are set directly in the document, without Derive, before the page opens.
  Options().RecordMode = RM_CONDITION;
  Options().ConditionSensorColumnID = static_cast<int>(voltage->ID);
  struct Step {
    int click;
    std::vector<int> checked;  // among the actions
    std::vector<int> enabled;  // among the actions
  } const steps[] = {
      {Page::IDC_GREATER, {Page::IDC_START}, {Page::IDC_START, Page::IDC_STOP}},
      {Page::IDC_STOP, {Page::IDC_STOP}, {Page::IDC_START, Page::IDC_STOP}},
      {Page::IDC_LESS, {Page::IDC_STOP}, {Page::IDC_START, Page::IDC_STOP}},
      {Page::IDC_CHANGED, {Page::IDC_RECORD}, {Page::IDC_RECORD}},
      {Page::IDC_LESS, {Page::IDC_START}, {Page::IDC_START, Page::IDC_STOP}},
  };
  Open();
  // The default options give the judge "changed" with "record", and with that judge "start" is
  // disabled.
  EXPECT_TRUE(Checked(Page::IDC_CHANGED));
  EXPECT_TRUE(Checked(Page::IDC_RECORD));
  EXPECT_FALSE(Enabled(page.get(), Page::IDC_START));
  // The last step shows that leaving "changed" selects start, not the stop that was checked
  // earlier; a checked action is kept only while the new judge still allows it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.click);
    Click(page.get(), s.click);
    for (int id : {Page::IDC_RECORD, Page::IDC_START, Page::IDC_STOP}) {
      EXPECT_EQ(Checked(id), std::count(s.checked.begin(), s.checked.end(), id) > 0) << id;
      EXPECT_EQ(Enabled(page.get(), id), std::count(s.enabled.begin(), s.enabled.end(), id) > 0) << id;
    }
  }
}

TEST_F(CollectOptionTest, ColumnsAndThresholdsAreCheckedOnlyWhereTheyCanBeEntered) {
  const TVarColumn* voltage = AddSensor(kVoltage);
  Options().RecordMode = RM_CONDITION;
  Options().ConditionSensorColumnID = static_cast<int>(voltage->ID);
  Open();
  EXPECT_EQ(Text(page.get(), Page::IDC_UNITS), voltage->ColumnUnits);
  // A threshold that is no number: said, selected, nothing saved.
  Type(Page::IDC_VALUE, L"abc");
  EXPECT_FALSE(page->Save());
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"The Value is invalid."});
  int start = -1, end = -1;
  page->Item<EditControl>(Page::IDC_VALUE)->GetSel(&start, &end);
  // The whole bad text, three characters, is selected so it can be typed over.
  EXPECT_EQ(std::make_pair(start, end), std::make_pair(0, 3));
  // The document's threshold stays at its default of 0, since the failed Save left it alone.
  EXPECT_EQ(Options().ConditionValue, 0);
  // No condition column chosen.
  Combo(Page::IDC_CONDITION_COLUMN)->SetCurSel(-1);
  EXPECT_FALSE(page->Save());
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Please select the Sensor Column."});
  // Outside the condition mode the empty threshold is neither checked nor kept.
  Combo(Page::IDC_CONDITION_COLUMN)->SetCurSel(0);
  Type(Page::IDC_VALUE, L"");
  Choose(Combo(Page::IDC_MODE), ItemWithData(Combo(Page::IDC_MODE), RM_TIME));
  EXPECT_FALSE(Visible(page.get(), Page::IDC_VALUE));
  // In time mode the threshold is hidden, so the empty text neither blocks Save nor gets read.
  EXPECT_TRUE(page->Save());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Options().RecordMode, RM_TIME);
  // In the condition mode an empty threshold is no number.
  Choose(Combo(Page::IDC_MODE), ItemWithData(Combo(Page::IDC_MODE), RM_CONDITION));
  Type(Page::IDC_VALUE, L"");
  EXPECT_FALSE(page->ReadControls(true));
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"The Value is invalid."});
  // Without the check, the same empty text reads as 1e308, the no-value threshold.
  EXPECT_TRUE(page->ReadControls(false));
  EXPECT_EQ(page->edited.ConditionValue, 1e308);
}

TEST_F(CollectOptionTest, SaveAndCancelFollowTheDifferenceFromTheDocument) {
  AddSensor(kVoltage);
  Derive();
  Open();
  // The buttons are disabled while the page matches the document.
  for (int id : {Page::IDC_SAVE, Page::IDC_CANCEL}) EXPECT_FALSE(Enabled(page.get(), id));
  Choose(Combo(Page::IDC_OVERSAMPLING), 1);
  for (int id : {Page::IDC_SAVE, Page::IDC_CANCEL}) EXPECT_TRUE(Enabled(page.get(), id));
  Choose(Combo(Page::IDC_OVERSAMPLING), 0);
  EXPECT_FALSE(Enabled(page.get(), Page::IDC_SAVE)) << "back to the document's";
  // Typing a threshold tells the buttons too.
  Choose(Combo(Page::IDC_MODE), ItemWithData(Combo(Page::IDC_MODE), RM_CONDITION));
  // Saves the mode change first, so that only the typed threshold differs afterwards.
  page->Save();
  EXPECT_FALSE(Enabled(page.get(), Page::IDC_SAVE));
  Type(Page::IDC_VALUE, L"3.5");
  EXPECT_TRUE(Enabled(page.get(), Page::IDC_SAVE));
  Click(page.get(), Page::IDC_CANCEL);
  // Cancel reloads the document's threshold, which is 0, and the buttons go back to disabled.
  EXPECT_EQ(Text(page.get(), Page::IDC_VALUE), L"0");
  EXPECT_FALSE(Enabled(page.get(), Page::IDC_SAVE));
  // Save hands the options over; the page does not reload from its own change.
  Choose(Combo(Page::IDC_OVERSAMPLING), 1);
  Click(page.get(), Page::IDC_SAVE);
  // Item 1 of the oversampling list saves as Smoothing false, and item 0 stands for true, as the
  // reload below shows.
  EXPECT_FALSE(Options().Smoothing);
  EXPECT_FALSE(Enabled(page.get(), Page::IDC_SAVE));
  // Another writer's change reloads the page.
  TCollectionOption other = Options();
  other.Smoothing = true;
  ASSERT_TRUE(doc->SetCollectionOption(other));
  // A change from another writer reloads the page, and item 0 reappears.
  EXPECT_EQ(Combo(Page::IDC_OVERSAMPLING)->GetCurSel(), 0);
  // A hidden page has nothing to save.
  Choose(Combo(Page::IDC_OVERSAMPLING), 1);
  page->ShowWindow(SW_HIDE);
  // Called by hand after hiding. A hidden page disables both buttons even though its options still
  // differ.
  page->UpdateButtons();
  for (int id : {Page::IDC_SAVE, Page::IDC_CANCEL}) EXPECT_FALSE(Enabled(page.get(), id));
}

TEST_F(CollectOptionTest, ACollectionRestsThePage) {
  AddSensor(kVoltage);
  Derive();
  Open();
  doc->SetCollectState(CollectState::Collecting);
  // Controls checked by raw id; each is disabled while collecting and enabled again when idle.
  for (int id : {1317, 1320, 1318, 1319, 1128, 1326}) EXPECT_FALSE(Enabled(page.get(), id)) << id;
  doc->SetCollectState(CollectState::Idle);
  for (int id : {1317, 1320, 1318, 1319, 1128, 1326}) EXPECT_TRUE(Enabled(page.get(), id)) << id;
}

TEST_F(CollectOptionTest, ThePageRendersInEveryLanguageAndTheTabletLayout) {
  const TVarColumn* voltage = AddSensor(kVoltage);
  AddSensor(kTemperature);
  Derive();
  struct Shot {
    const char* name;
    int mode;
  } const shots[] = {{"collect_options_time", RM_TIME}, {"collect_options_condition", RM_CONDITION}};
  for (const Shot& shot : shots) {
    // Written to the document before each render, for the factory's OnCancel to load.
    Options().RecordMode = shot.mode;
    Options().ConditionSensorColumnID = static_cast<int>(voltage->ID);
    Options().ConditionJudge = 1;
    Options().ConditionAction = 1;
    Options().ConditionValue = 2.5;
    Render<Page>(shot.name, [] {
      auto made = std::make_unique<Page>();
      EXPECT_TRUE(made->Create());
      made->OnCancel();
      return made;
    });
  }
  // Two photogates give the event layout, whose trigger list also holds the "Full event sensor"
  // entry.
  doc->ClearSensorVar(false);
  AddSensor(kPhotogate);
  AddSensor(kPhotogate);
  Derive();
  Render<Page>("collect_options_events", [] {
    auto made = std::make_unique<Page>();
    EXPECT_TRUE(made->Create());
    made->OnCancel();
    return made;
  });
}

}  // namespace
