// The calibration dialog by control id over a simulated collector's live sensors: which columns
// it lists, the mode each opens in and the rows it keeps, Keep, the refusals of Calibrate, what
// Zero, single- and two-point calibration and Reset do to the channel, a missing live value, and
// renders. The arithmetic alone is calibration_test.cpp's; the view's Zero is main_frame_test.cpp's.
#include <gtest/gtest.h>

#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/ui/calibration_dlg.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/text/text_conversion.h"
#include "tests/quenvar/acquisition/ui/acquisition_window_fixture.h"

using namespace platform;
using testing_support::PumpUntil;

namespace {

using namespace dialog_test::sensor;
using dialog_test::kReady;

using Dlg = CCalibrationXDlg;

class CalibrationTest : public dialog_test::AcquisitionWindowTest {
 protected:
  void TearDown() override {
    // The dialog is destroyed before the base teardown while the document and engine it watches
    // still exist.
    dlg.reset();
    AcquisitionWindowTest::TearDown();
  }
  // A collector with an accelerometer and a thermometer, their columns bound.
  void PlugSensors() {
    // The accelerometer sits on input 1 and the thermometer on input 2, which gives the CH1 and
    // CH2 suffixes in the list.
    Plug(dialog_test::Collector({kAccelerometer, kTemperature, 0, 0}));
    ASSERT_TRUE(PumpUntil(
        [&] {
          // The wait lasts until both columns are bound to channels and both channels hold a value
          // other than 1e308. The tests treat 1e308 as no reading yet.
          return SensorColumns().size() == 2 && SensorColumns()[0]->ColumnSensorChannelNumber >= 0 &&
                 SensorColumns()[1]->ColumnSensorChannelNumber >= 0 && Channel(0)->Value != 1e308 &&
                 Channel(1)->Value != 1e308;
        },
        kReady));
  }
  // Gives null when no sensor column has that sensor id.
  TVarColumn* ColumnOf(int sensorId) {
    for (TVarColumn* column : SensorColumns())
      if (column->ColumnSensorHWID == sensorId) return column;
    return nullptr;
  }
  // The index counts in SensorColumns' order, not by sensor id.
  SensorChannel* Channel(int column) { return engine->GetChannel(SensorColumns()[column]->ColumnSensorChannelNumber); }
  SensorChannel* ChannelOf(const TVarColumn* column) { return engine->GetChannel(column->ColumnSensorChannelNumber); }
  // A second Open replaces the dialog, destroying the earlier one. columnId and zero must be set
  // before Create, which reads them.
  Dlg& Open(ObjectId column, bool zero = false) {
    dlg = std::make_unique<Dlg>();
    dlg->columnId = column;
    dlg->zero = zero;
    EXPECT_TRUE(dlg->Create());
    return *dlg;
  }
  bool Checked(int id) const { return dlg->Item<ButtonControl>(id)->GetCheck() == BST_CHECKED; }
  // The text is set directly, as if typed, without key events.
  void Type(int id, const std::wstring& text) { SetDlgItemText(dlg->GetSafeHwnd(), id, text); }
  int ClientHeight() const { return dlg->GetClientRect().Height(); }
  std::unique_ptr<Dlg> dlg;
};

TEST_F(CalibrationTest, ItListsBoundColumnsWhoseRangeCanBeCalibratedAndOpensInTheirMode) {
  PlugSensors();
  // An added column for an unplugged sensor stays unbound and must not appear in the list.
  TVarColumn* loose = AddSensor(kVoltage);  // no voltage sensor is plugged: bound to nothing
  ASSERT_LT(loose->ColumnSensorChannelNumber, 0);
  const TVarColumn* accelerometer = ColumnOf(kAccelerometer);
  const TVarColumn* temperature = ColumnOf(kTemperature);
  Open(temperature->ID);
  ComboBoxControl* list = dlg->Item<ComboBoxControl>(Dlg::IDC_SENSOR);
  const std::vector<std::wstring> expected{accelerometer->VarObjectName + L"(Trannet-CH1)",
                                           temperature->VarObjectName + L"(Trannet-CH2)"};
  EXPECT_EQ(Items(list), expected);
  EXPECT_EQ(dlg->SelectedColumn(), temperature);
  EXPECT_TRUE(Checked(Dlg::IDC_SINGLE));
  // The thermometer's single reference value comes from its range, shown as 25.
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_CALIBRATED1), L"25");
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_ORIGINAL_UNITS), L"(" + temperature->ColumnUnits + L")");
  EXPECT_TRUE(Visible(dlg.get(), Dlg::IDC_ORIGINAL1));
  EXPECT_FALSE(Visible(dlg.get(), Dlg::IDC_ORIGINAL2));
  // The heights of the single, two-point and zero layouts are compared below: zero is smallest,
  // two points largest.
  const int single = ClientHeight();

  // Another sensor: its reference values, its mode, and the originals of the last one emptied.
  Click(dlg.get(), Dlg::IDC_KEEP1);
  EXPECT_FALSE(Text(dlg.get(), Dlg::IDC_ORIGINAL1).empty());
  Choose(list, 0);
  EXPECT_EQ(dlg->SelectedColumn(), accelerometer);
  EXPECT_TRUE(Checked(Dlg::IDC_TWO));
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_ORIGINAL1), L"");
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_CALIBRATED1), L"-1");
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_CALIBRATED2), L"1");
  EXPECT_TRUE(Visible(dlg.get(), Dlg::IDC_ORIGINAL2));
  const int two = ClientHeight();
  // Choosing Zero hides the point rows and shrinks the client area.
  Click(dlg.get(), Dlg::IDC_ZERO);
  const int zero = ClientHeight();
  EXPECT_FALSE(Visible(dlg.get(), Dlg::IDC_ORIGINAL1));
  EXPECT_LT(zero, single);
  EXPECT_LT(single, two);
  // The buttons stand where the first unused row began.
  EXPECT_EQ(dlg->GetDlgItem(Dlg::IDC_CALIBRATE)->GetRectInParent().top,
            dlg->GetDlgItem(Dlg::IDC_ORIGINAL1)->GetRectInParent().top);

  // The Zero command opens in Zero whatever the range offers.
  Open(accelerometer->ID, true);
  EXPECT_TRUE(Checked(Dlg::IDC_ZERO));
  EXPECT_FALSE(Checked(Dlg::IDC_TWO));
}

TEST_F(CalibrationTest, CalibrateRefusesPointsThatGiveNoCalibration) {
  PlugSensors();
  const TVarColumn* accelerometer = ColumnOf(kAccelerometer);
  SensorChannel* channel = ChannelOf(accelerometer);
  struct Case {
    const char* name;
    std::wstring o1, c1, o2, c2;
    std::wstring message;
    int selected;  // the edit selected and focused afterwards, 0 for none
  } const cases[] = {
      {"no second original", L"0.1", L"-1", L"", L"1", L"The Original Value of Point 2 is invalid.", 1048},
      {"no second reference", L"0.1", L"-1", L"0.9", L"x", L"The Value Calibrated to of Point 2 is invalid.", 1049},
      {"no first original", L"", L"-1", L"0.9", L"1", L"The Original Value of Point 1 is invalid.", 1046},
      {"no first reference", L"0.1", L"", L"0.9", L"1", L"The Value Calibrated to of Point 1 is invalid.", 1047},
      {"equal originals", L"0.5", L"-1", L"0.50000005", L"1", L"Two Rriginal Value can not be the same.", 0},
      {"equal references", L"0.1", L"1", L"0.9", L"1.00000005", L"Two Value Calibrated to can not be the same.", 1047},
      {"falling", L"0.1", L"1", L"0.9", L"-1", L"(Original 2 - Original 1)/(Calibrated 2 - Calibrated 1) must > 0.",
       1047},
  };
  Open(accelerometer->ID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Type(Dlg::IDC_ORIGINAL1, c.o1);
    Type(Dlg::IDC_CALIBRATED1, c.c1);
    Type(Dlg::IDC_ORIGINAL2, c.o2);
    Type(Dlg::IDC_CALIBRATED2, c.c2);
    Click(dlg.get(), Dlg::IDC_CALIBRATE);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{c.message});
    EXPECT_EQ(channel->Gain, 1);
    EXPECT_EQ(channel->Offset, 0);
    if (c.selected) {
      int start = -1, end = -1;
      dlg->Item<EditControl>(c.selected)->GetSel(&start, &end);
      // The offending edit's whole text is selected, ready to be typed over.
      EXPECT_EQ(end - start, static_cast<int>(Text(dlg.get(), c.selected).size())) << "the whole text";
    }
  }
}

TEST_F(CalibrationTest, CalibrationsChangeOnlyTheChannelAndResetUndoesThemAtOnce) {
  PlugSensors();
  const TVarColumn* accelerometer = ColumnOf(kAccelerometer);
  SensorChannel* channel = ChannelOf(accelerometer);
  Open(accelerometer->ID);
  // Two points read exactly as asked.
  Type(Dlg::IDC_ORIGINAL1, L"0.25");
  Type(Dlg::IDC_CALIBRATED1, L"-1");
  Type(Dlg::IDC_ORIGINAL2, L"0.75");
  Type(Dlg::IDC_CALIBRATED2, L"1");
  Click(dlg.get(), Dlg::IDC_CALIBRATE);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(channel->Gain, 4);
  EXPECT_EQ(channel->Offset, -2);
  EXPECT_TRUE(dlg->IsWindowVisible()) << "the dialog stays open";
  // Keep takes the reading before calibration.
  const double original = (channel->Value - channel->Offset) / channel->Gain;
  Click(dlg.get(), Dlg::IDC_KEEP1);
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_ORIGINAL1), FormatDoubleStr(original, accelerometer->VarObjectPrecisionDecimal));

  Click(dlg.get(), Dlg::IDC_SINGLE);
  // Single-point mode sets the gain back to 1 and shifts by 0.25 - 0.5, giving an offset of -0.25.
  Type(Dlg::IDC_ORIGINAL1, L"0.5");
  Type(Dlg::IDC_CALIBRATED1, L"0.25");
  Click(dlg.get(), Dlg::IDC_CALIBRATE);
  EXPECT_EQ(channel->Gain, 1);
  EXPECT_EQ(channel->Offset, -0.25);

  // Reset restores gain 1 and offset 0 at once, without closing the dialog.
  Click(dlg.get(), Dlg::IDC_RESET);
  EXPECT_EQ(channel->Gain, 1);
  EXPECT_EQ(channel->Offset, 0);
  dlg.reset();
  EXPECT_EQ(channel->Offset, 0) << "closing undoes nothing";
}

TEST_F(CalibrationTest, ZeroReadsZeroTwiceAndAMissingReadingChangesNothing) {
  PlugSensors();
  const TVarColumn* temperature = ColumnOf(kTemperature);
  SensorChannel* channel = ChannelOf(temperature);
  Open(temperature->ID, true);
  // Zero takes the live reading as the new zero: the value reads 0 with gain 1, and the offset is
  // nonzero because the thermometer read something else.
  Click(dlg.get(), Dlg::IDC_CALIBRATE);
  EXPECT_EQ(channel->Gain, 1);
  EXPECT_EQ(channel->Value, 0);
  const double offset = channel->Offset;
  EXPECT_NE(offset, 0);
  // The reading is already 0, so a second zero adds nothing to the offset.
  Click(dlg.get(), Dlg::IDC_CALIBRATE);
  EXPECT_EQ(channel->Value, 0);
  EXPECT_EQ(channel->Offset, offset) << "the second zero starts from the first";

  // No reading yet: nothing to keep, nothing to zero.
  channel->Value = 1e308;
  channel->Converted = 1e308;
  // With no reading, Calibrate in Zero mode leaves the offset alone.
  Click(dlg.get(), Dlg::IDC_CALIBRATE);
  EXPECT_EQ(channel->Offset, offset);
  Click(dlg.get(), Dlg::IDC_SINGLE);
  Type(Dlg::IDC_ORIGINAL1, L"3");
  // Keep without a reading empties the field instead of keeping the typed 3.
  Click(dlg.get(), Dlg::IDC_KEEP1);
  EXPECT_EQ(Text(dlg.get(), Dlg::IDC_ORIGINAL1), L"");
}

TEST_F(CalibrationTest, TheListFollowsTheColumnsAndAnEmptyOneClosesTheDialog) {
  PlugSensors();
  const TVarColumn* accelerometer = ColumnOf(kAccelerometer);
  const TVarColumn* temperature = ColumnOf(kTemperature);
  Open(temperature->ID);
  doc->m_bAutoDetect = false;
  ASSERT_EQ(doc->RemoveSensorVar(accelerometer->ID), L"");
  // The list follows removals while open: one entry is left, and the selected column is unchanged.
  EXPECT_EQ(Items(dlg->Item<ComboBoxControl>(Dlg::IDC_SENSOR)).size(), 1u);
  EXPECT_EQ(dlg->SelectedColumn(), temperature) << "still listed, still selected";
  ASSERT_EQ(doc->RemoveSensorVar(temperature->ID), L"");
  // Removing the last column leaves no selection, and Calibrate and Reset are disabled.
  EXPECT_EQ(dlg->SelectedColumn(), nullptr);
  EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_CALIBRATE));
  EXPECT_FALSE(Enabled(dlg.get(), Dlg::IDC_RESET));
  dlg.reset();

  // Nothing to calibrate: said, and the dialog ends before anyone could use it.
  Dlg empty;
  // With no sensor column at all, DoModal shows the message and ends with IDCANCEL.
  EXPECT_EQ(empty.DoModal(), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"No sensor requires calibration or zeroing."});
}

TEST_F(CalibrationTest, TheDialogRendersInEveryMode) {
  PlugSensors();
  TVarColumn* accelerometer = ColumnOf(kAccelerometer);
  // The accelerometer opens in its two-point mode unless zero is set, hence the two file names.
  for (const bool zero : {false, true})
    Render<Dlg>(
        zero ? "calibration_zero" : "calibration_two_point",
        [&] {
          auto made = std::make_unique<Dlg>();
          made->columnId = accelerometer->ID;
          made->zero = zero;
          EXPECT_TRUE(made->Create());
          return made;
        },
        [&](Dlg& d) {
          // The live value is published to the dialog and one original is typed, so the renders
          // show filled fields.
          accelerometer->LiveValue = 0.5;
          PublishChange(accelerometer, BC_LIVE_VALUE);
          SetDlgItemText(d.GetSafeHwnd(), Dlg::IDC_ORIGINAL1, L"0.25");
        });
  const TVarColumn* temperature = ColumnOf(kTemperature);
  Render<Dlg>("calibration_single_point", [&] {
    auto made = std::make_unique<Dlg>();
    made->columnId = temperature->ID;
    EXPECT_TRUE(made->Create());
    return made;
  });
}

}  // namespace
