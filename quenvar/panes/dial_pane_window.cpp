/*
 * Runs a meter pane's window. Load copies the model into pane_, builds the digital or dial drawing
 * that matches the style, and replays the column's broadcasts to itself so the drawing picks up
 * the column's looks and reading. OnBroadcast sorts incoming messages: sample refreshes of an idle
 * document, changes of the shown column (handled by OnColumnChange), replay positions, and the
 * model's own broadcast, which goes back into Load. Every value reaches the screen through
 * ShowValue, which runs the alarm test and then draws on whichever drawing exists. Edits are made
 * on a copy that goes to the registered model, and its broadcast then reloads this pane.
 */
#include "quenvar/panes/dial_pane_window.h"

#include <algorithm>

#include "platform/ui/beep.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/document.h"
#include "quenvar/panes/cell_text.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/dial_pane_dlg.h"
#include "quenvar/panes/pane_host.h"

using platform::DC;
using platform::LParam;
using platform::LResult;
using platform::Rect;
using platform::WParam;

namespace {
// Passed to platform::Beep as the tone and length of the alarm sound.
constexpr unsigned kAlarmToneHz = 1000;
constexpr unsigned kAlarmToneMs = 60;
// Menu resource that the context menu handler passes to TrackPaneMenu.
constexpr int kMeterMenu = 143;
constexpr int kExamineStep = 4;  // the refresh reason of a graph box's examine step
// Any of these bits in a column broadcast re-lays out the name, units, sample and dial scale.
constexpr int kColumnLooks = BC_NAME_CHANGED | BC_MODE_CHANGED | BC_PRECISION_CHANGED;
// Fill for the areas that no drawing covers.
constexpr platform::ColorRef kWhite = 0xFFFFFF;
}  // namespace

// kNoValue never alarms, so an empty row or a meter without a column stays unmarked. Example: with
// a limit of 50 and AlarmAbove set, 50 does not alarm and 50.1 does.
bool DialAlarms(const TDialPane& meter, double value) {
  if (!meter.AlarmEnable || value == kNoValue) return false;
  return meter.AlarmAbove ? value > meter.AlarmValue : value < meter.AlarmValue;
}

// Both the Meter Options command and a double click lead to OpenOptions.
CDialPane::CDialPane(platform::UiWindow* parent) : CPaneBase(parent) {
  OnCommand(ID_METER_OPTIONS, [this] { OpenOptions(); });
}

CDialPane::~CDialPane() = default;

// A pane that has not been loaded yet (ID 0) reports no model.
const TPane* CDialPane::GetPane() const {
  return pane_.ID ? &pane_ : nullptr;
}

// A model of any other pane type is ignored.
void CDialPane::SetPane(const TPane* model, bool full) {
  if (const auto* meter = dynamic_cast<const TDialPane*>(model)) Load(*meter, full);
}

void CDialPane::Load(const TDialPane& model, bool force) {
  // The previous settings are kept so that each step below reruns only when its own setting
  // changed.
  TDialPaneX old;
  old.Assign(pane_, true);
  pane_.Assign(model, true);
  const bool styleChanged = old.DrawStyle != pane_.DrawStyle;
  // A new style drops both drawings, so the matching one is built fresh below and starts from a
  // clean layout.
  if (styleChanged) {
    digital_.reset();
    dial_.reset();
  }
  // After this step exactly one drawing exists: the dial for DDS_DIAL and the digital value for
  // any other style.
  if (!digital_ && !dial_) {
    if (pane_.DrawStyle == DDS_DIAL) {
      dial_ = std::make_unique<CAnalogMeter>();
      // The dial's colours are fixed here and are not taken from the column.
      dial_->DialColor = 0x808080;
      dial_->NeedleColor = 0xFF;
      dial_->TextColor = 0;
      dial_->ResetBackground();
    } else {
      digital_ = std::make_unique<CDialValue>();
    }
  }
  // Only the digital value takes a font. The dial is just repainted.
  if (old.Font != pane_.Font || force || styleChanged) {
    if (digital_) digital_->SetFont(pane_.Font.Family, pane_.Font.Bold, pane_.Font.Italic);
    Invalidate();
  }
  if (old.DialComunID != pane_.DialComunID || force || styleChanged) {
    // The column's every look, then its live reading, as if it had just told them.
    TBroadcastMsg msg;
    // first 0 and count -1 make a cells change show the column's last row, because OnColumnChange
    // reads a negative count that way.
    msg.first = 0;
    msg.count = -1;
    // A null sender (no such column) takes the branch of OnBroadcast that blanks the meter.
    msg.sender = FindObject(pane_.DialComunID);
    // The looks are sent first, then the live reading.
    for (int code : {0xFF, static_cast<int>(BC_LIVE_VALUE)}) {
      msg.code = code;
      platform::SendMessage(GetSafeHwnd(), WM_BROADCAST, reinterpret_cast<WParam>(&msg),
                            static_cast<LParam>(pane_.DialComunID));
    }
  }
  // Adds the window to the broadcast object found under the pane's own id, which is where
  // OT_DIALPANE messages come from.
  if (TBroadcast* registered = FindObject(pane_.ID)) TBroadcast::AddWindow(GetSafeHwnd(), registered);
}

// pane_ is left untouched. The meter changes only when the model's broadcast comes back through
// Load.
bool CDialPane::DropColumn(ObjectId columnId) {
  if (columnId == pane_.DialComunID) return false;
  TDialPaneX edited;
  edited.Assign(pane_, true);
  edited.DialComunID = columnId;
  if (auto* model = dynamic_cast<TDialPane*>(FindObject(pane_.ID))) model->ApplyEdit(edited);
  return true;
}

// ---- values ----------------------------------------------------------------------------------

void CDialPane::ShowValue(double value, const std::wstring& text, bool beep) {
  // The alarm test runs on every value, but the sound plays only when the caller asks for it and
  // the meter has sound on.
  const bool alarm = DialAlarms(pane_, value);
  if (alarm && beep && pane_.AlarmSound) platform::Beep(kAlarmToneHz, kAlarmToneMs);
  // Draws straight onto the window's DC rather than invalidating, so a new value appears without a
  // full repaint.
  std::unique_ptr<DC> dc = GetDC();
  if (digital_) digital_->SetValue(*dc, text, alarm);
  if (dial_) dial_->SetValue(*dc, alarm, value);
}

void CDialPane::ShowRow(const TVarColumn& column, int row) {
  // An empty column shows no value, not 0.
  const double value = row < 0 ? kNoValue : column.GetValue(row);
  // beep is false, so an edited or replayed row never sounds the alarm.
  ShowValue(value, FormatDoubleStr(value, column.VarObjectPrecisionDecimal), false);
}

// The shown column is looked up once per message, because several branches below test whether it
// still exists.
void CDialPane::OnBroadcast(const TBroadcastMsg& msg) {
  const TVarColumn* shown = FindVarColumn(pane_.DialComunID);
  // Sample refreshes count only when the document is idle and the refresh comes from a graph box's
  // examine step. The meter then follows the examined row (RefreshRow). Sensor columns are skipped
  // here because they show their live reading.
  if (msg.code & BC_SAMPLES) {
    if (!g_pCurrentDoc || g_pCurrentDoc->CollectState != CollectState::Idle || msg.first != kExamineStep) return;
    if (!shown || shown->ColumnVarMode == CVM_SENSOR) return;
    const int row = g_pCurrentDoc->RefreshRow;
    ShowValue(shown->GetValue(row), CellTextOnOneLine(*shown, row), true);
    return;
  }
  if (!msg.sender) {
    // The meter lost its column (or never had one): it shows nothing rather than the last one.
    if (msg.code == 0xFF && !shown) {
      if (digital_) {
        // A negative channel with empty text clears the title.
        digital_->SetTitle(-1, std::wstring());
        digital_->SetNameUnits(std::wstring(), std::wstring());
        digital_->SetSample(std::wstring());
      }
      if (dial_) dial_->SetTitle(std::wstring());
      ShowValue(kNoValue, std::wstring(), false);
      Invalidate();
    }
    return;
  }
  switch (msg.sender->Type) {
    case OT_VARCOLUMN:
      // Only the meter's own column is followed. Broadcasts from other columns fall through.
      if (msg.sender->ID == pane_.DialComunID)
        OnColumnChange(*static_cast<const TVarColumn*>(msg.sender), msg.code, msg.first, msg.count);
      break;
    case OT_VARSET:
      // A replay of a set that holds the shown column shows the row it reached, which is carried
      // in msg.count.
      if ((msg.code & BC_REPLAY) && shown && static_cast<const TVarSet*>(msg.sender)->IndexOfColumn(shown->ID) >= 0)
        ShowRow(*shown, msg.count);
      break;
    case OT_DIALPANE:
      // The model's broadcast after an edit. force is false, so only the parts whose settings
      // changed are redone.
      Load(*static_cast<const TDialPane*>(msg.sender), false);
      break;
    default:
      break;
  }
}

void CDialPane::OnColumnChange(const TVarColumn& column, int code, int first, int count) {
  if (code & BC_LIVE_VALUE) {
    // Only a sensor column has a live reading; another keeps showing its last changed row.
    if (column.ColumnVarMode == CVM_SENSOR) ShowValue(column.LiveValue, column.GetCurrentValueText(), true);
    return;
  }
  // A sensor column titles the digital value with its collector and channel, e.g. input 0 on
  // collector X gives "X-CH1". If there is no engine or the lookup fails, the old title stays.
  if ((code & BC_SENSOR_CHANGED) && digital_) {
    if (column.ColumnVarMode == CVM_SENSOR && column.ColumnSensorChannelNumber >= 0) {
      std::wstring collector;
      int input = 0;
      ICollectionEngine* engine = CollectionEngine();
      if (engine && engine->ChannelInput(column.ColumnSensorChannelNumber, &collector, &input)) {
        digital_->SetTitle(input, collector);
        Invalidate();
      }
    } else {
      digital_->SetTitle(-1, std::wstring());
      Invalidate();
    }
  }
  if (code & kColumnLooks) {
    if (digital_) {
      digital_->SetNameUnits(column.VarObjectName, column.ColumnUnits);
      // The value font is fitted to this sample. For example, a maximum of 100 with 2 decimals
      // gives roughly "100.67F".
      digital_->SetSample(FormatDoubleStr(column.columnMax + 0.666666666, column.VarObjectPrecisionDecimal) + L"F");
      const auto* doc = dynamic_cast<const CRuvaDocModel*>(g_pCurrentDoc);
      // The background follows the document's view colour, or white when no document of that type
      // is current.
      digital_->BackColor = doc ? doc->Document.ClrViewBackground : kWhite;
      digital_->TextColor = column.VarObjectColor;
    }
    if (dial_) {
      dial_->SetTitle(column.GetDisplayName(true));
      dial_->ScaleMin = column.ColumnMin;
      dial_->ScaleMax = column.columnMax;
      // Scale labels get as many decimals as the column's maximum has.
      dial_->LabelDecimals = DecimalPlaces(column.columnMax);
      dial_->ValuePrecision = column.VarObjectPrecisionDecimal;
    }
    Invalidate();
  }
  // Time and sensor columns do not follow row edits. A negative count shows the last cell, and an
  // empty column then passes row -1, which shows no value. Otherwise the last changed row is
  // shown: first 3 with count 2 shows row 4.
  if (column.ColumnVarMode != CVM_TIME && column.ColumnVarMode != CVM_SENSOR && (code & BC_CELLS_CHANGED))
    ShowRow(column, count < 0 ? column.GetCellCount() - 1 : first + count - 1);
}

// ---- the window ------------------------------------------------------------------------------

void CDialPane::OnPaint(DC& dc) {
  const Rect client = GetClientRect();
  // Remembers the area that was painted last.
  painted_ = client;
  if (digital_) {
    digital_->Draw(dc, client);
  } else if (dial_) {
    // The dial keeps the largest centred square, and the four strips around it are filled white.
    // Example: a 300×200 client gives side 200, left 50 and top 0, so the top and bottom strips
    // are empty and the side strips are 50 wide.
    const int side = std::min(client.Width(), client.Height());
    const int left = client.left + (client.Width() - side) / 2, top = client.top + (client.Height() - side) / 2;
    const Rect square{left, top, left + side, top + side};
    dc.FillSolidRect(Rect{client.left, client.top, client.right, top}, kWhite);
    dc.FillSolidRect(Rect{client.left, square.bottom, client.right, client.bottom}, kWhite);
    dc.FillSolidRect(Rect{client.left, top, left, square.bottom}, kWhite);
    dc.FillSolidRect(Rect{square.right, top, client.right, square.bottom}, kWhite);
    dial_->Draw(dc, square);
  } else {
    // Before the first Load neither drawing exists, so the window stays blank.
    dc.FillSolidRect(client, kWhite);
  }
}

void CDialPane::OpenOptions() {
  // The dialog is seeded from the registered model rather than from pane_. Without a model nothing
  // opens.
  const auto* model = dynamic_cast<const TDialPane*>(FindObject(pane_.ID));
  if (!model) return;
  CDialPaneXDlg dlg;
  dlg.pane.Assign(*model, true);
  dlg.DoModal();
}

LResult CDialPane::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_BROADCAST:
      // wParam carries a pointer to the broadcast message, which is read during this call only.
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case platform::WM_SIZE: {
      // The base handles the size first. Then the whole window repaints so the drawing lays out
      // again at the new size.
      const LResult result = CPaneBase::WindowProc(message, wParam, lParam);
      Invalidate();
      return result;
    }
    case platform::WM_LBUTTONDBLCLK: {
      const LResult result = CPaneBase::WindowProc(message, wParam, lParam);
      OpenOptions();
      return result;
    }
    case platform::WM_CONTEXTMENU:
      // The menu opens at the point carried in lParam.
      TrackPaneMenu(kMeterMenu, platform::Point{platform::GetXLParam(lParam), platform::GetYLParam(lParam)});
      return 0;
    case platform::WM_DESTROY:
      // The drawings are freed with the window. A later Load builds new ones, because it builds
      // whenever both are null.
      digital_.reset();
      dial_.reset();
      break;
    default:
      break;
  }
  return CPaneBase::WindowProc(message, wParam, lParam);
}
