/*
 * Runs the calibration dialog. It lists the calibratable sensor columns of the default data set in
 * a combo and follows that set and each listed column through listening windows. It shows the
 * selected column's live reading before and after calibration in two CValueDrawStatic displays.
 * Choosing a column loads its range's stored calibration points and picks the mode from them, and
 * the mode radios resize the dialog by moving its three buttons to anchors read in OnInitDialog.
 * Calibrate reads the mode's points, turns them into gain and offset and writes these to the
 * channel, or asks the collection engine to zero it.
 */
#include "quenvar/acquisition/ui/calibration_dlg.h"

#include <cstdint>
#include <initializer_list>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/calibration.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// Only the height of the shared bold font description is changed for the large live value.
constexpr int kValueFontHeight = 64;
constexpr int kBoldDefaultFont = 1;  // of the shared fonts
// Stands for "no value": ValueText shows it as empty text, ReadPoint takes a read of it as an edit
// holding no number, and a stored calibration point below it counts as set.
constexpr double kNone = 1e308;

// The first point's row, shown in the Single and Two modes; 1046, 1023 and 1047 are that row's
// original edit, Keep button and calibrated edit.
constexpr std::initializer_list<int> kPoint1 = {1019, 1020, 1046, 1023, 1022, 1047};
// The second point's row, shown only in the Two mode; 1048, 1027 and 1049 are its original edit,
// Keep button and calibrated edit.
constexpr std::initializer_list<int> kPoint2 = {1024, 1025, 1048, 1027, 1026, 1049};
// The three buttons ArrangeModeLayout moves together to the mode's anchor.
constexpr std::initializer_list<int> kButtons = {CCalibrationXDlg::IDC_RESET, CCalibrationXDlg::IDC_CALIBRATE,
                                                 CCalibrationXDlg::IDC_CLOSE};

// Looks the sensor type up by the column's hardware id, then the range by the column's scale; null
// when either is unknown.
const SensorRange* CurrentRange(const TVarColumn& column) {
  const SensorType* type = FindSensorType(column.ColumnSensorHWID);
  return type ? type->FindRange(column.ColumnSensorScale) : nullptr;
}

// A sensor column bound to a channel, whose range in use can be calibrated.
bool IsCalibratable(const TVarColumn& column) {
  const SensorRange* range = CurrentRange(column);
  // All of these must hold: the sensor mode, a channel number of 0 or more, and a known range that
  // has a first calibration point.
  return column.ColumnVarMode == CVM_SENSOR && column.ColumnSensorChannelNumber >= 0 && range && range->HasCalPoint1();
}

// Formats with the column's own decimal precision, or gives empty text for kNone.
std::wstring ValueText(double value, const TVarColumn& column) {
  return value == kNone ? std::wstring() : FormatDoubleStr(value, column.VarObjectPrecisionDecimal);
}

}  // namespace

// --- CValueDrawStatic ------------------------------------------------------------------------------

CValueDrawStatic::CValueDrawStatic(UiWindow* parent, int id) : DrawnControl(parent, id) {}

// Factory given to UseControl so the dialog creates this class for the two display controls.
std::unique_ptr<Control> CValueDrawStatic::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CValueDrawStatic>(parent, t.id);
}

// Stores the text OnPaint draws; OnBroadcast calls it on each live value of the selected column.
void CValueDrawStatic::SetValueText(const std::wstring& text) {
  text_ = text;
  UpdateWindow();
}

// Fills the client area with the button face, then draws the text centred on one line in the bold
// shared font at height 64; the old font and background colour are selected back afterwards.
void CValueDrawStatic::OnPaint(DC& dc) {
  const Rect client = GetClientRect();
  // A control without area has nothing to draw into.
  if (client.IsEmpty()) return;
  FontDesc font = SharedFont(kBoldDefaultFont);
  font.height = kValueFontHeight;
  const FontDesc oldFont = dc.SelectFont(font);
  const ColorRef face = GetSysColor(COLOR_BTNFACE);
  const ColorRef oldBack = dc.SetBkColor(face);
  dc.FillSolidRect(client, face);
  dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
  Rect area = client;
  // DT_NOPREFIX keeps an ampersand in the value from being drawn as an underline prefix.
  dc.DrawText(text_, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc.SetBkColor(oldBack);
  dc.SelectFont(oldFont);
}

// --- CCalibrationXDlg ------------------------------------------------------------------------------

CCalibrationXDlg::CCalibrationXDlg(MessageWindow* parent) : Dialog(IDD, parent) {
  // OnBroadcast reaches both displays through Item<CValueDrawStatic>, which relies on their being
  // created by this factory.
  for (int id : {IDC_ORIGINAL, IDC_CALIBRATED}) UseControl(id, &CValueDrawStatic::Make);
}

// Resolves the stored id at each call instead of keeping a pointer; 0 means no selection.
TVarColumn* CCalibrationXDlg::SelectedColumn() const {
  return selected_ ? FindVarColumn(selected_) : nullptr;
}

// Null without a selection or without a current sensor data source; otherwise the engine's channel
// for the column's channel number.
SensorChannel* CCalibrationXDlg::Channel() const {
  const TVarColumn* column = SelectedColumn();
  CSensorDataSource* engine = CurrentSensorDataSource();
  return column && engine ? engine->GetChannel(column->ColumnSensorChannelNumber) : nullptr;
}

bool CCalibrationXDlg::OnInitDialog() {
  // The anchors are read from the template before anything moves, since ArrangeModeLayout
  // positions the buttons and sizes the dialog from them alone.
  originalTop1_ = GetDlgItem(IDC_ORIGINAL1)->GetRectInParent().top;
  originalTop2_ = GetDlgItem(IDC_ORIGINAL2)->GetRectInParent().top;
  buttonsTop_ = GetDlgItem(IDC_CALIBRATE)->GetRectInParent().top;
  // Adding this fixed height to any anchor gives the client height for the mode using that anchor.
  belowButtons_ = GetClientRect().Height() - buttonsTop_;
  // Listening to the default set brings column and sensor changes to OnBroadcast, which refills
  // the list.
  if (g_pCurrentDoc)
    if (TVarSet* set = g_pCurrentDoc->DefaultVarSet()) defaultSet_.Listen(GetSafeHwnd(), set);
  FillSensorList();
  // With no calibratable column the dialog says so and ends at once with IDCANCEL.
  if (Item<ComboBoxControl>(IDC_SENSOR)->GetCount() == 0) {
    AfxMessageBox(kStringNothingToCalibrate, MB_OK | MB_ICONINFORMATION);
    EndDialog(IDCANCEL);
    return false;
  }
  // This comes after FillSensorList because SelectColumn, called from there, sets the radios from
  // the stored points; the zero flag overrides that choice.
  if (zero) {
    Item<ButtonControl>(IDC_ZERO)->SetCheck(BST_CHECKED);
    for (int id : {IDC_SINGLE, IDC_TWO}) Item<ButtonControl>(id)->SetCheck(BST_UNCHECKED);
  }
  ArrangeModeLayout();
  // Tablet layouts give the sensor list's entries the larger shared item height.
  if (TabletLayout()) Item<ComboBoxControl>(IDC_SENSOR)->SetItemHeight(ListItemHeight());
  return true;
}

void CCalibrationXDlg::FillSensorList() {
  auto* list = Item<ComboBoxControl>(IDC_SENSOR);
  const int before = list->GetCurSel();
  // The first fill wants columnId; later fills want the entry selected before, or none. Example:
  // with entry 2 selected holding id 12, the refill reselects id 12 wherever it now lands.
  const ObjectId wanted = list->GetCount() == 0 ? columnId
                          : before >= 0         ? static_cast<ObjectId>(list->GetItemData(before))
                                                : 0;
  list->ResetContent();
  const TVarSet* set = g_pCurrentDoc ? g_pCurrentDoc->DefaultVarSet() : nullptr;
  ICollectionEngine* engine = CollectionEngine();
  if (set) {
    for (TVarColumn* column : set->VarColumns) {
      if (!IsCalibratable(*column)) continue;
      std::wstring text = column->VarObjectName;
      std::wstring collector;
      int input = -1;
      // Appends the collector's name and the 1-based input, e.g. input 0 of collector A gives
      // "(A-CH1)"; without an engine or an answer the name stands alone.
      if (engine && engine->ChannelInput(column->ColumnSensorChannelNumber, &collector, &input))
        text += FormatText(L"(%s-CH%d)", {collector, input + 1});
      const int index = list->AddString(text);
      list->SetItemData(index, static_cast<std::uintptr_t>(column->ID));
      if (column->ID == wanted) list->SetCurSel(index);
      // Each listed column gets one listening window, created once and kept in listed_ across
      // refills, so its live values reach OnBroadcast; a column that leaves the list keeps its
      // window until the dialog is destroyed.
      auto& listening = listed_[column->ID];
      if (!listening) {
        listening = std::make_unique<ListeningWindow>();
        listening->Listen(GetSafeHwnd(), column);
      }
    }
  }
  // Falls back to the first entry when the wanted column is no longer listed.
  if (list->GetCurSel() < 0 && list->GetCount() > 0) list->SetCurSel(0);
  const int now = list->GetCurSel();
  TVarColumn* column = now >= 0 ? FindVarColumn(static_cast<ObjectId>(list->GetItemData(now))) : nullptr;
  // SelectColumn runs only when the selection really changed, so a refill keeps the original edits
  // and radios of an unchanged selection.
  if ((column ? column->ID : 0) != selected_) SelectColumn(column);
}

void CCalibrationXDlg::SelectColumn(TVarColumn* column) {
  const ObjectId id = column ? column->ID : 0;
  // The original edits are emptied only when another column is chosen; the calibrated edits and
  // units are reloaded whenever a column is given.
  if (id != selected_)
    for (int edit : {IDC_ORIGINAL1, IDC_ORIGINAL2}) SetDlgItemText(GetSafeHwnd(), edit, L"");
  selected_ = id;
  if (column) {
    const SensorRange* range = CurrentRange(*column);
    const double point1 = range ? range->CalPoint1 : kNone;
    const double point2 = range ? range->CalPoint2 : kNone;
    SetDlgItemText(GetSafeHwnd(), IDC_CALIBRATED1, DoubleToWide(point1));
    SetDlgItemText(GetSafeHwnd(), IDC_CALIBRATED2, DoubleToWide(point2));
    // The mode follows the stored points: a second point means Two, else a first point Single,
    // else Zero. Example: CalPoint1 5 with CalPoint2 kNone gives Single.
    const int mode = point2 < kNone ? IDC_TWO : point1 < kNone ? IDC_SINGLE : IDC_ZERO;
    for (int radio : {IDC_ZERO, IDC_SINGLE, IDC_TWO})
      Item<ButtonControl>(radio)->SetCheck(radio == mode ? BST_CHECKED : BST_UNCHECKED);
    const std::wstring units = FormatText(L"(%s)", {column->ColumnUnits});
    for (int label : {IDC_ORIGINAL_UNITS, IDC_CALIBRATED_UNITS}) SetDlgItemText(GetSafeHwnd(), label, units);
  }
  // This also runs with a null column, so Reset and Calibrate become disabled.
  ArrangeModeLayout();
}

// Two is tested before Single, and no checked radio reads as Zero.
CCalibrationXDlg::Mode CCalibrationXDlg::CurrentMode() const {
  if (Item<ButtonControl>(IDC_TWO)->GetCheck() == BST_CHECKED) return Mode::Two;
  if (Item<ButtonControl>(IDC_SINGLE)->GetCheck() == BST_CHECKED) return Mode::Single;
  return Mode::Zero;
}

void CCalibrationXDlg::ArrangeModeLayout() {
  const Mode mode = CurrentMode();
  // Zero moves the buttons up to the first point row's top, hiding both rows; Single moves them to
  // the second row's top; Two leaves them at their template place.
  const int top = mode == Mode::Zero ? originalTop1_ : mode == Mode::Single ? originalTop2_ : buttonsTop_;
  for (int id : kButtons) {
    Control* button = GetDlgItem(id);
    const Rect r = button->GetRectInParent();
    button->MoveWindow(Rect{r.left, top, r.right, top + r.Height()});
  }
  // The dialog shrinks by exactly the rows the mode hides, keeping the fixed part below the
  // buttons.
  SetClientSize(GetClientRect().Width(), top + belowButtons_);
  for (int id : kPoint1) GetDlgItem(id)->ShowWindow(mode != Mode::Zero ? SW_SHOW : SW_HIDE);
  for (int id : kPoint2) GetDlgItem(id)->ShowWindow(mode == Mode::Two ? SW_SHOW : SW_HIDE);
  // Reset and Calibrate need a selection; Close stays enabled.
  for (int id : {IDC_RESET, IDC_CALIBRATE}) GetDlgItem(id)->EnableWindow(selected_ != 0);
}

// Puts the channel's current reading, with the channel's gain and offset undone, into the given
// original edit, so it can be paired with a known calibrated value.
void CCalibrationXDlg::Keep(int editId) {
  const TVarColumn* column = SelectedColumn();
  if (!column) return;
  const SensorChannel* channel = Channel();
  // Without a collector, or before the first reading, there is no value to keep.
  const double original = channel && channel->Collector
                              ? UncalibratedValue(channel->Value, Calibration{channel->Gain, channel->Offset})
                              : kNone;
  SetDlgItemText(GetSafeHwnd(), editId, ValueText(original, *column));
}

// Returns the channel to gain 1 and offset 0 at once, without a collector check; the point edits
// stay as they are.
void CCalibrationXDlg::Reset() {
  if (SensorChannel* channel = Channel()) {
    channel->Gain = 1;
    channel->Offset = 0;
  }
}

void CCalibrationXDlg::Refuse(const std::wstring& message, int editId) {
  AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  if (auto* edit = Item<EditControl>(editId)) {
    // Selecting the whole text lets the next keystrokes replace the refused value.
    edit->SetSel(0, -1);
    edit->SetFocus();
  }
}

bool CCalibrationXDlg::ReadPoint(int editId, unsigned messageId, int point, double* value) {
  *value = ReadEditDouble(GetDlgItem(editId)->GetSafeHwnd());
  if (*value != kNone) return true;
  Refuse(FormatText(LoadString(messageId), {point}), editId);
  return false;
}

void CCalibrationXDlg::OnOK() {
  const Mode mode = CurrentMode();
  double original1 = kNone, calibrated1 = kNone, original2 = kNone, calibrated2 = kNone;
  // Point 2 is read before point 1, so with both rows wrong the user is sent to point 2 first.
  // Each read stops at the first bad edit.
  if (mode == Mode::Two && (!ReadPoint(IDC_ORIGINAL2, kStringBadOriginal, 2, &original2) ||
                            !ReadPoint(IDC_CALIBRATED2, kStringBadCalibrated, 2, &calibrated2)))
    return;
  if (mode != Mode::Zero && (!ReadPoint(IDC_ORIGINAL1, kStringBadOriginal, 1, &original1) ||
                             !ReadPoint(IDC_CALIBRATED1, kStringBadCalibrated, 1, &calibrated1)))
    return;
  Calibration result;
  if (mode == Mode::Two) {
    // Equal originals are only reported and the focus stays; equal or not rising calibrated values
    // send the user to the first calibrated edit.
    switch (TwoPointCalibration(original1, calibrated1, original2, calibrated2, &result)) {
      case TwoPointRefusal::SameOriginals:
        AfxMessageBox(kStringSameOriginals, MB_OK | MB_ICONWARNING);
        return;
      case TwoPointRefusal::SameCalibrated:
        Refuse(LoadString(kStringSameCalibrated), IDC_CALIBRATED1);
        return;
      case TwoPointRefusal::NotRising:
        Refuse(LoadString(kStringNotRising), IDC_CALIBRATED1);
        return;
      case TwoPointRefusal::None:
        break;
    }
  } else if (mode == Mode::Single) {
    result = SinglePointCalibration(original1, calibrated1);
  }
  SensorChannel* channel = Channel();
  // The points are checked even when nothing can be applied: without a channel or a collector on
  // it, Calibrate ends here.
  if (!channel || !channel->Collector) return;
  if (mode == Mode::Zero) {
    // No reading yet: there is nothing to read as 0, and the calibration stays.
    if (ICollectionEngine* engine = CollectionEngine()) engine->ZeroChannel(channel->Index);
    return;
  }
  // Gain and offset go straight onto the channel and the dialog stays open, so the displays show
  // the effect on the next live value.
  channel->Gain = result.gain;
  channel->Offset = result.offset;
}

bool CCalibrationXDlg::OnCommand(int id, unsigned code) {
  switch (id) {
    case IDC_SENSOR:
      if (code != CBN_SELCHANGE) return false;
      // Choosing an entry selects its column at once, reloading its points, units and mode.
      if (auto* list = Item<ComboBoxControl>(IDC_SENSOR); list->GetCurSel() >= 0)
        SelectColumn(FindVarColumn(static_cast<ObjectId>(list->GetItemData(list->GetCurSel()))));
      return true;
    case IDC_ZERO:
    case IDC_SINGLE:
    case IDC_TWO:
      if (code == BN_CLICKED) ArrangeModeLayout();
      return code == BN_CLICKED;
    case IDC_KEEP1:
    case IDC_KEEP2:
      // Each Keep button fills its own row's original edit.
      if (code == BN_CLICKED) Keep(id == IDC_KEEP1 ? IDC_ORIGINAL1 : IDC_ORIGINAL2);
      return code == BN_CLICKED;
    case IDC_RESET:
      if (code == BN_CLICKED) Reset();
      return code == BN_CLICKED;
    default:
      return Dialog::OnCommand(id, code);
  }
}

void CCalibrationXDlg::OnBroadcast(const TBroadcastMsg& msg) {
  const TVarColumn* column = SelectedColumn();
  // Only live values sent by the selected column update the displays; other listened columns are
  // ignored here.
  if ((msg.code & BC_LIVE_VALUE) && column && msg.sender == column) {
    const SensorChannel* channel = Channel();
    // The original display undoes the channel's gain and offset on the column's live value, and
    // shows empty without a channel.
    const double original =
        channel ? UncalibratedValue(column->LiveValue, Calibration{channel->Gain, channel->Offset}) : kNone;
    Item<CValueDrawStatic>(IDC_ORIGINAL)->SetValueText(ValueText(original, *column));
    Item<CValueDrawStatic>(IDC_CALIBRATED)->SetValueText(column->GetCurrentValueText());
  }
  // A change of columns or sensors rebuilds the list, which keeps the selection while it is still
  // listed.
  if (msg.code & (BC_SET_COLUMNS | BC_SENSOR_CHANGED)) FillSensorList();
}

LResult CCalibrationXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_BROADCAST) {
    // wParam carries a pointer to the broadcast, handled here and not passed on to the dialog.
    OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
    return 0;
  }
  // Every listening window stops before the window goes away: the default set's, and each column's
  // as listed_ is cleared.
  if (message == WM_DESTROY) {
    defaultSet_.Stop();
    listed_.clear();
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
