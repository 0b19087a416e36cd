/*
 * Implements the two option dialogs. The cell-constant dialog shows its value in thousandths as a
 * decimal and accepts only a number in range. The resistor dialog maps scroll bar positions to
 * ohms. On OK it sends the chosen value as the input's requested range through the collector's
 * SetSampling, keeping the requested rate and every other input's range.
 */
#include "quenvar/acquisition/ui/cell_constant_dlg.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/core/number_format.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/string_ids.h"

using namespace platform;

CConductivityParamXDlg::CConductivityParamXDlg(MessageWindow* parent) : Dialog(IDD, parent) {}

bool CConductivityParamXDlg::OnInitDialog() {
  // Clamping first keeps the edit inside the range at the start: 1234 becomes 1200 and shows as
  // "1.200", while 950 shows as "0.950".
  cellConstant = std::clamp(cellConstant, kLowest, kHighest);
  SetDlgItemText(GetSafeHwnd(), IDC_CONSTANT, FormatText(L"%d.%03d", {cellConstant / 1000, cellConstant % 1000}));
  return true;
}

void CConductivityParamXDlg::OnOK() {
  auto* edit = Item<EditControl>(IDC_CONSTANT);
  // The edit must hold a number before its range is checked.
  if (!CheckNumberEdit(*edit)) {
    AfxMessageBox(kStringCellConstantInvalid, MB_OK | MB_ICONWARNING);
    return;
  }
  // Example: "0.95" gives about 950 thousandths and is accepted; "1.25" gives 1250 and is refused,
  // and the dialog stays.
  const double thousandths = ReadEditDouble(edit->GetSafeHwnd()) * 1000;
  if (thousandths < kLowest || thousandths > kHighest) {
    AfxMessageBox(kStringCellConstantOutOfRange, MB_OK | MB_ICONWARNING);
    return;
  }
  // Rounded, not cut: 1.001 x 1000 is 1000.999... in binary.
  cellConstant = static_cast<int>(std::lround(thousandths));
  EndDialog(IDOK);
}

CVodKitSettingXDlg::CVodKitSettingXDlg(MessageWindow* parent) : Dialog(IDD, parent) {}

bool CVodKitSettingXDlg::OnInitDialog() {
  auto* bar = Item<ScrollBarControl>(IDC_BAR);
  // Positions 1 to 24 stand for 10 to 240 ohms.
  bar->SetScrollRange(1, kSteps);
  int ohms = 0;
  const CSensorDataSource* engine = CurrentSensorDataSource();
  // A resistor kit shows the value last requested for the input, and any other sensor shows the
  // range in force; without a collector, or with an input outside 0 to 3, the value stays 0.
  if (const CCollector* c = engine ? engine->GetCollector(collector) : nullptr; c && input >= 0 && input <= 3)
    ohms = IsResistorKit(c->SensorId(input)) ? c->RequestedRanges()[static_cast<std::size_t>(input)]
                                             : c->RangeInForce(input);
  // Example: 120 ohms gives position 12. A value of 0 or over 240 leaves the bar unset, but the
  // text still shows position times 10.
  const int position = ohms / kStepOhms;
  if (position >= 1 && position <= kSteps) bar->SetScrollPos(position);
  ShowValue(position);
  return true;
}

// Shows the position in ohms, e.g. 12 as "120".
void CVodKitSettingXDlg::ShowValue(int position) {
  SetDlgItemText(GetSafeHwnd(), IDC_VALUE, FormatText(L"%d", {position * kStepOhms}));
}

void CVodKitSettingXDlg::OnScroll(bool vertical, unsigned code, int pos, Control* control) {
  auto* bar = dynamic_cast<ScrollBarControl*>(control);
  if (vertical || !bar) return;
  // StepPosition turns the scroll code into the new position; an unchanged one is skipped, except
  // while the thumb is dragged or dropped.
  const int now = bar->StepPosition(code, pos);
  if (now == bar->GetScrollPos() && code != SB_THUMBTRACK && code != SB_THUMBPOSITION) return;
  bar->SetScrollPos(now);
  ShowValue(now);
}

void CVodKitSettingXDlg::OnOK() {
  CSensorDataSource* engine = CurrentSensorDataSource();
  CCollector* c = engine ? engine->GetCollector(collector) : nullptr;
  // The kit may have been pulled out while the dialog was open: a resistance sent to whatever sits
  // on the input now would be taken as that sensor's range.
  if (c && input >= 0 && input <= 3 && IsResistorKit(c->SensorId(input))) {
    // Starting from the requested ranges changes only this input's range, and the requested rate
    // goes back unchanged.
    std::array<int, kCollectorInputs> ranges = c->RequestedRanges();
    ranges[static_cast<std::size_t>(input)] = Item<ScrollBarControl>(IDC_BAR)->GetScrollPos() * kStepOhms;
    c->SetSampling(c->RequestedRate(), ranges);
  }
  EndDialog(IDOK);
}
