/*
 * Builds the page's two lists and keeps the sensor bar in step with the collection document.
 * OnInitDialog fills the candidates once from the sensor set, fills the bar, and listens to the
 * document and its first data set; FillSensorBar adds a listener per sensor column shown. The
 * lists post WM_SENSLIST_BUTTON and WM_SENSLIST_OPTION, which WindowProc routes to the add, remove
 * and option handlers; these change the document under LockLayout and show any returned error. The
 * bar is not refilled after such a change here, only when a broadcast reaches OnBroadcast or after
 * the kit dialog closes with OK.
 */
#include "quenvar/acquisition/ui/sens_var_view_dlg.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/string_table.h"
#include "platform/ui/image.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/protocol/sensor_catalogue.h"
#include "quenvar/acquisition/sensor_data_source.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/cell_constant_dlg.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr int kIconTitleFont = 2;      // of the shared fonts
constexpr int kBoldIconTitleFont = 3;  // of the shared fonts
constexpr int kImages = 100;

// The picture of a sensor id in the lists' pictures; none for an id below 1.
int ImageOf(int sensorId) {
  // Example: id 5 gives picture 4, id 150 gives 99 (the last one), id 0 gives -1.
  return sensorId >= 1 ? std::min(sensorId, kImages) - 1 : -1;
}

// "Trannet-CH2", "Missed ": where a sensor column reads from.
std::wstring SourceLine(const TVarColumn& column) {
  // A negative channel number means the column has no input, shown as the missed text.
  if (column.ColumnSensorChannelNumber < 0) return LoadString(kStringMissed);
  CSensorDataSource* engine = CurrentSensorDataSource();
  const SensorChannel* channel = engine ? engine->GetChannel(column.ColumnSensorChannelNumber) : nullptr;
  if (!channel) return std::wstring();
  const CCollector* collector = channel->Collector;
  std::wstring line = collector ? collector->CollectorKindName() : L"Unknow";
  const int kind = collector ? collector->DeviceKind() : 0;
  // Only collectors of kinds 1, 2 and 4 show the input, counted from 1: input 1 reads "-CH2".
  if (kind == 1 || kind == 2 || kind == 4) line += L"-CH" + std::to_wstring(channel->Input + 1);
  return line;
}

}  // namespace

std::vector<QImage> SensorImages() {
  std::vector<QImage> images;
  for (int id = 1; id <= kImages; ++id) images.push_back(LoadImageResource("sensorlist/sensor_" + std::to_string(id)));
  return images;
}

CSensVarViewXDlg::CSensVarViewXDlg(MessageWindow* parent) : Dialog(IDD, parent) {
  SetBackgroundColor(RGB(255, 255, 255));
  // Both lists are created as CSensListBox: true makes the sensor bar with remove and option
  // boxes, false the candidate list with add boxes.
  for (const bool bar : {true, false})
    UseControl(bar ? IDC_SENSOR_BAR : IDC_CANDIDATES, [bar](UiWindow* owner, const ControlTemplate& t) {
      return std::unique_ptr<Control>(std::make_unique<CSensListBox>(owner, t.id, bar));
    });
}

CSensListBox* CSensVarViewXDlg::SensorBar() const {
  return Item<CSensListBox>(IDC_SENSOR_BAR);
}

CSensListBox* CSensVarViewXDlg::Candidates() const {
  return Item<CSensListBox>(IDC_CANDIDATES);
}

bool CSensVarViewXDlg::OnInitDialog() {
  const std::vector<QImage> images = SensorImages();
  SensorBar()->SetImages(images);
  Candidates()->SetImages(images);
  CSensListBox* candidates = Candidates();
  const SensorSet& sensors = GetSensorSet();
  // Index 0 of the sensor set is skipped and unlisted types are left out; the item data is the
  // sensor id that AddSensorVar later receives.
  for (std::size_t id = 1; id < sensors.size(); ++id) {
    const SensorType& type = sensors.at(id);
    if (!type.Listed) continue;
    candidates->AddSensorItem(type.Code + L"\n" + type.Name, id, SharedFont(kIconTitleFont),
                              ImageOf(static_cast<int>(id)), false);
  }
  candidates->SetCurSel(0);
  ResetListBoxLook(*candidates);
  UpdateAutoDetectControls();
  FillSensorBar();
  // Without a document the page shows its lists but listens to nothing, so broadcasts never refill
  // it.
  if (CCollectionDoc* doc = CurrentCollectionDoc()) {
    document_.Listen(GetSafeHwnd(), &doc->Document);
    if (TVarSet* set = doc->Document.FirstVarSet()) defaultSet_.Listen(GetSafeHwnd(), set);
  }
  return false;
}

void CSensVarViewXDlg::UpdateAutoDetectControls() {
  const CCollectionDoc* doc = CurrentCollectionDoc();
  // Without a document the box is unchecked and both controls are disabled; Remove all also needs
  // automatic detection off.
  const bool autoDetect = doc && doc->m_bAutoDetect;
  const bool idle = doc && doc->CollectState == CollectState::Idle;
  Item<ButtonControl>(IDC_AUTO_DETECT)->SetCheck(autoDetect ? BST_CHECKED : BST_UNCHECKED);
  GetDlgItem(IDC_AUTO_DETECT)->EnableWindow(idle);
  GetDlgItem(IDC_REMOVE_ALL)->EnableWindow(!autoDetect && idle);
}

void CSensVarViewXDlg::FillSensorBar() {
  CSensListBox* bar = SensorBar();
  const int selected = bar->GetCurSel();
  // The selection's item data, not its index, is remembered, since the refill can add or drop
  // entries before it.
  remembered_ = selected >= 0 ? bar->GetItemData(selected) : 0;
  bar->ResetContent();
  CCollectionDoc* doc = CurrentCollectionDoc();
  const TVarSet* set = doc ? doc->Document.FirstVarSet() : nullptr;
  if (set) {
    for (TVarColumn* column : set->VarColumns) {
      if (column->ColumnVarMode != CVM_SENSOR) continue;
      const SensorType* type = FindSensorType(column->ColumnSensorHWID);
      const SensorRange* range = type ? type->FindRange(column->ColumnSensorScale) : nullptr;
      std::wstring text = SourceLine(*column) + L"\n" + (type ? type->Name : std::wstring()) + L"(" +
                          (range ? range->RangeText : std::wstring()) + L")\n";
      if (column->ColumnSensorHWID == kSensorConductivity) {
        // The scale parameter holds the cell constant in thousandths, 0 meaning the default 1:
        // 1000 shows 1, 500 shows 0.5.
        const double constant = column->ColumnSensorScaleParam ? column->ColumnSensorScaleParam / 1000.0 : 1.0;
        text += LoadString(kStringCellConstant) + L"=" + DoubleToWide(constant) + LoadString(kStringCellConstantEnd) +
                L"\n";
      }
      text += column->VarObjectName + L"(" + column->ColumnUnits + L")";
      // The item data is the column id that RemoveSensorVar and the option handler look up; the
      // option box appears only when the sensor has more than one range.
      bar->AddSensorItem(text, static_cast<std::uintptr_t>(column->ID), SharedFont(kBoldIconTitleFont),
                         ImageOf(column->ColumnSensorHWID), type && type->Ranges.size() > 1);
      // A listener is created once per column id and kept across refills; the map is emptied only
      // when WM_DESTROY clears it.
      auto& listening = listed_[column->ID];
      if (!listening) {
        listening = std::make_unique<ListeningWindow>();
        listening->Listen(GetSafeHwnd(), column);
      }
    }
  }
  // The resistor kits of the collectors that are up: their value is the input's requested range.
  if (CSensorDataSource* engine = CurrentSensorDataSource()) {
    const SensorType* kit = FindSensorType(kSensorResistorKit);
    // The loop does nothing when the resistor kit type is missing from the sensor table.
    for (int c = 0; c < kEngineCollectors && kit; ++c) {
      const CCollector* collector = engine->GetCollector(c);
      if (!collector || !collector->IsLinkUp()) continue;
      for (int input = 0; input < static_cast<int>(kCollectorInputs); ++input) {
        if (!IsResistorKit(collector->SensorId(input))) continue;
        // A value of 0 means no range was requested and selects the second text below.
        const int ohms = collector->RequestedRanges()[static_cast<std::size_t>(input)];
        std::wstring text = L"[实验器材]\n" + kit->Name;
        text += ohms ? L"\n设定阻值:" + std::to_wstring(ohms) + L"(" + kit->Ranges.front().Unit + L")"
                     : L"\n设定阻值:--未设定过";
        // Kit entries carry ResistorEntryData, whose bit 30 the handlers test to tell them from
        // columns, and always get an option box for the kit dialog.
        bar->AddSensorItem(text, ResistorEntryData(c, input), SharedFont(kBoldIconTitleFont),
                           ImageOf(kSensorResistorKit), true);
      }
    }
  }
  // If the remembered entry is gone, the refilled bar is left without a selection.
  for (int i = 0; i < bar->GetCount(); ++i)
    if (bar->GetItemData(i) == remembered_) bar->SetCurSel(i);
  ResetListBoxLook(*bar);
}

CCollectionDoc* CSensVarViewXDlg::DocumentToChange(unsigned collectingMessage) {
  CCollectionDoc* doc = CurrentCollectionDoc();
  if (!doc) return nullptr;
  // Automatic detection is reported first, before the collecting message the caller chose.
  if (doc->m_bAutoDetect) {
    AfxMessageBox(kStringAutoDetectOn, MB_OK | MB_ICONWARNING);
    return nullptr;
  }
  if (doc->CollectState != CollectState::Idle) {
    AfxMessageBox(collectingMessage, MB_OK | MB_ICONWARNING);
    return nullptr;
  }
  return doc;
}

void CSensVarViewXDlg::ShowError(const std::wstring& error) {
  if (!error.empty()) AfxMessageBox(error, MB_OK | MB_ICONWARNING);
}

void CSensVarViewXDlg::AddSelected() {
  CCollectionDoc* doc = DocumentToChange(kStringCollectingSensors);
  const int selected = Candidates()->GetCurSel();
  if (!doc || selected < 0) return;
  ObjectId made = 0;
  // The layout is locked around the change and unlocked before any error is shown, so no message
  // box appears while it is held.
  doc->Document.LockLayout();
  const std::wstring error = doc->AddSensorVar(static_cast<int>(Candidates()->GetItemData(selected)), made, -1);
  doc->Document.UnlockLayout();
  ShowError(error);
}

void CSensVarViewXDlg::RemoveSelected() {
  CCollectionDoc* doc = DocumentToChange(kStringCollectingSensors);
  const int selected = SensorBar()->GetCurSel();
  if (!doc || selected < 0) return;
  const std::uintptr_t data = SensorBar()->GetItemData(selected);
  if (data & kResistorEntry) return;  // a kit has no column to remove
  doc->Document.LockLayout();
  const std::wstring error = doc->RemoveSensorVar(static_cast<ObjectId>(data));
  doc->Document.UnlockLayout();
  ShowError(error);
}

void CSensVarViewXDlg::RemoveAll() {
  CCollectionDoc* doc = CurrentCollectionDoc();
  // Refused silently: UpdateAutoDetectControls disables the Remove all button in these same
  // states.
  if (!doc || doc->m_bAutoDetect || doc->CollectState != CollectState::Idle) return;
  doc->Document.LockLayout();
  const std::wstring error = doc->ClearSensorVar(false);
  doc->Document.UnlockLayout();
  ShowError(error);
}

void CSensVarViewXDlg::OnAutoDetect() {
  CCollectionDoc* doc = CurrentCollectionDoc();
  if (!doc) return;
  doc->m_bAutoDetect = !doc->m_bAutoDetect;
  // Turning detection on makes the engine rebuild the sensor columns; turning it off leaves the
  // current columns in place.
  if (doc->m_bAutoDetect)
    if (ICollectionEngine* engine = CollectionEngine()) engine->RebuildSensorColumns();
  UpdateAutoDetectControls();
}

void CSensVarViewXDlg::OnOption(int item, int option) {
  CCollectionDoc* doc = CurrentCollectionDoc();
  if (!doc) return;
  if (doc->CollectState != CollectState::Idle) {
    AfxMessageBox(kStringCollectingScales, MB_OK | MB_ICONWARNING);
    return;
  }
  // The item index was posted by the list and may no longer be valid; out of range gives data 0,
  // which matches nothing below.
  const std::uintptr_t data = item >= 0 && item < SensorBar()->GetCount() ? SensorBar()->GetItemData(item) : 0;
  if (option < 0) {
    if (!(data & kResistorEntry)) return;
    CVodKitSettingXDlg kit(this);
    kit.collector = ResistorCollector(data);
    kit.input = ResistorInput(data);
    // Refilled on OK because the bar shows the kit's requested value.
    if (kit.DoModal() == IDOK) FillSensorBar();
    return;
  }
  TVarColumn* column = data && !(data & kResistorEntry) ? FindVarColumn(static_cast<ObjectId>(data)) : nullptr;
  if (!column) return;
  // For a conductivity column, option index 3 and above opens the cell constant dialog instead of
  // changing the range.
  if (column->ColumnSensorHWID == kSensorConductivity && option > 2) {
    CConductivityParamXDlg cell(this);
    // Thousandths again: an unset parameter starts the dialog at 1000, the default of 1.
    cell.cellConstant = column->ColumnSensorScaleParam ? column->ColumnSensorScaleParam : 1000;
    // An unplugged collector may take the column away while the dialog is open.
    const ObjectWatch watch(column);
    if (cell.DoModal() != IDOK || !watch.Alive()) return;
    column->ColumnSensorScaleParam = cell.cellConstant;
    // BC_SENSOR_CHANGED is one of the codes on which OnBroadcast refills the bar.
    PublishChange(column, BC_SENSOR_CHANGED);
  } else if (IsLightGateSensor(column->ColumnSensorHWID)) {
    ShowError(doc->SetGateScale(option));
  } else {
    ShowError(doc->SetSensorScale(column->ID, option));
  }
}

bool CSensVarViewXDlg::OnCommand(int id, unsigned code) {
  if (id == IDC_AUTO_DETECT && code == BN_CLICKED) {
    OnAutoDetect();
    return true;
  }
  if (id == IDC_REMOVE_ALL && code == BN_CLICKED) {
    RemoveAll();
    return true;
  }
  // A double click adds from the candidates and removes from the bar, like the add and remove
  // boxes.
  if (id == IDC_CANDIDATES && code == LBN_DBLCLK) {
    AddSelected();
    return true;
  }
  if (id == IDC_SENSOR_BAR && code == LBN_DBLCLK) {
    RemoveSelected();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

void CSensVarViewXDlg::OnBroadcast(const TBroadcastMsg& msg) {
  // A collect state change only enables or disables the controls; the bar is left as it is.
  if (msg.code & BC_COLLECT_STATE) {
    UpdateAutoDetectControls();
    return;
  }
  // Column set changes count only from the default data set, the one the bar shows; name, mode and
  // sensor changes from any listened object refill it.
  const bool defaultSetColumns = (msg.code & BC_SET_COLUMNS) && msg.sender && msg.sender->ID == kDefaultVarSetId;
  if (defaultSetColumns || (msg.code & (BC_NAME_CHANGED | BC_MODE_CHANGED | BC_SENSOR_CHANGED))) FillSensorBar();
}

LResult CSensVarViewXDlg::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case WM_SENSLIST_BUTTON:
      if (lParam == kSensListAdd) AddSelected();
      if (lParam == kSensListRemove) RemoveSelected();
      return 0;
    case WM_SENSLIST_OPTION:
      OnOption(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case WM_BROADCAST:
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case WM_DESTROY:
      // Listeners stop before the window goes away; break rather than return lets the base dialog
      // still handle WM_DESTROY.
      document_.Stop();
      defaultSet_.Stop();
      listed_.clear();
      break;
    default:
      break;
  }
  return Dialog::WindowProc(message, wParam, lParam);
}
