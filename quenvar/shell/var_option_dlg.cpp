/*
 * Drives the column panel. LoadFromColumn fills every control from the page's copy in editedColumn
 * while loading_ holds change handling off. UpdateForMode shows the entered, calculated or
 * explanation group for the selected kind and writes that kind into the copy. IsUnchanged reads
 * the controls into the copy and compares it with the document's column by ID, which enables or
 * disables Save and Cancel. Save checks a formula, hands the copy to the document and then sets
 * the formula source. The generate controls work from the process-wide GenVar record, which is
 * read when a panel is built and written when it goes.
 */
#include "quenvar/shell/var_option_dlg.h"

#include <array>

#include "platform/core/profile.h"
#include "platform/core/string_table.h"
#include "platform/ui/colour_picker.h"
#include "platform/ui/message_box.h"
#include "platform/ui/numeric_edit.h"
#include "platform/ui/tip_combo.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/model/ui/pick_lists.h"
#include "quenvar/string_ids.h"

using platform::ComboBoxControl;
using platform::EditControl;
using platform::LoadString;

namespace {

// By ColumnVarMode.
constexpr unsigned kKindNames[] = {kStringManualColumn, kStringCalculatedColumn, kStringSpecialColumn,
                                   kStringSensorColumn, kStringTimeColumn};

// The point-size combo's items, largest first; no selection reads as 3.
constexpr std::array<int, 5> kPointSizes = {13, 11, 9, 7, 5};
// Written into the column when the point-size combo has no selection. For example, a column loaded
// with size 4 matches no item, so the combo stays empty and ReadControls stores 3.
constexpr int kNoPointSize = 3;

// Matches the generate-mode combo's item order. The selected item index is used directly as the
// mode stored in GenVar and passed to GenerateColumnData.
enum GenerateMode { kSeries = 0, kFill = 1, kMonths = 2, kWeekdays = 3, kLiquids = 4 };

// Shown only for an entered (CVM_DATA) column, while kFormulaIds are shown only for a calculated
// one. OnInitDialog also moves the formula group onto the same place as these.
constexpr int kGenerateIds[] = {
    CVarOptionXDlg::IDC_GENERATE_LABEL, CVarOptionXDlg::IDC_GENERATE_MODE, CVarOptionXDlg::IDC_START_LABEL,
    CVarOptionXDlg::IDC_START,          CVarOptionXDlg::IDC_END_LABEL,     CVarOptionXDlg::IDC_END,
    CVarOptionXDlg::IDC_STEP_LABEL,     CVarOptionXDlg::IDC_STEP,          CVarOptionXDlg::IDC_GENERATE};
constexpr int kFormulaIds[] = {CVarOptionXDlg::IDC_EXPRESSION_LABEL, CVarOptionXDlg::IDC_EXPRESSION,
                               CVarOptionXDlg::IDC_FUNCTIONS, CVarOptionXDlg::IDC_VARIABLES};

// Only space and tab count as blanks, both for the caret search and for trimming function-list
// entries.
bool IsBlank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The generate-values settings.

TGenVar& GenVar() {
  // Built on first use and shared by every column panel in the process.
  static TGenVar settings;
  return settings;
}

void TGenVar::Read() {
  const wchar_t* section = L"GenVar";
  // A default-built record supplies the fallback for each key, so a key missing from the profile
  // takes the built-in default rather than an earlier value.
  const TGenVar missing;
  Mode = platform::GetProfileInt(section, L"Mode", missing.Mode);
  StepsStart = platform::GetProfileString(section, L"StepsStart", missing.StepsStart);
  StepsEnd = platform::GetProfileString(section, L"StepsEnd", missing.StepsEnd);
  StepsStep = platform::GetProfileString(section, L"StepsStep", missing.StepsStep);
  ContStart = platform::GetProfileString(section, L"ContStart", missing.ContStart);
  ContStep = platform::GetProfileString(section, L"ContStep", missing.ContStep);
}

void TGenVar::Write() const {
  const wchar_t* section = L"GenVar";
  platform::WriteProfileInt(section, L"Mode", Mode);
  platform::WriteProfileString(section, L"StepsStart", StepsStart);
  platform::WriteProfileString(section, L"StepsEnd", StepsEnd);
  platform::WriteProfileString(section, L"StepsStep", StepsStep);
  platform::WriteProfileString(section, L"ContStart", ContStart);
  platform::WriteProfileString(section, L"ContStep", ContStep);
}

// ---------------------------------------------------------------------------------------------
// The caret after a pick: the first empty argument slot, blanks ignored: a ",", ")" or "." right
// after "(", "," or ".". A column goes into a slot of its own, so before a "..." (the "more
// arguments" mark) a "," is added to keep the slot apart from the dots.

FormulaCaret PlaceFormulaCaret(const std::wstring& formula, bool afterVariable) {
  // Worked example: "sin()" with afterVariable false meets ")" after "(" and returns {-1, 4}, the
  // caret between the brackets. "mean(A...)" with afterVariable true meets the second "." after
  // "." and returns {6, 7}. Inserting "," at 6 gives "mean(A,...)" with the caret after the comma.
  int previous = -1;  // the last non-blank character's index
  for (int i = 0; i < static_cast<int>(formula.size()); ++i) {
    const wchar_t c = formula[i];
    if (IsBlank(c)) continue;
    // A NUL stands for "no earlier non-blank", so a slot mark at the very start never matches.
    const wchar_t p = previous >= 0 ? formula[previous] : L'\0';
    if ((c == L',' || c == L')' || c == L'.') && (p == L'(' || p == L',' || p == L'.')) {
      if (afterVariable && p == L'.') return {previous, previous + 1};
      if (afterVariable && c == L'.') return {i, i};
      return {-1, i};
    }
    previous = i;
  }
  // No empty slot found: a caret of -1 tells the caller to leave the caret where the insertion put
  // it.
  return {};
}

// ---------------------------------------------------------------------------------------------

CVarOptionXDlg::CVarOptionXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  // Reading here and writing in the destructor means GenVar holds the profile's values while a
  // panel exists. Settings changed by OnGenerate are written back when the panel goes.
  GenVar().Read();
  SetBackgroundColor(platform::RGB(255, 255, 255));
  UseControl(IDC_COLOUR, &platform::CColourPicker::Make);
  UseControl(IDC_FUNCTIONS, &platform::CTTComboBox::Make);
}

CVarOptionXDlg::~CVarOptionXDlg() {
  GenVar().Write();
}

bool CVarOptionXDlg::OnInitDialog() {
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_POINT_SIZE), kStringPointSizeItems);
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_PRECISION), kStringPrecisionItems);
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_EDITABLE), kStringEditableItems);
  platform::FillComboFromString(*Item<ComboBoxControl>(IDC_GENERATE_MODE), kStringGenerateItems);

  // The formula controls take the place of the generate controls: the expression's bottom on
  // the generate-mode combo's bottom.
  const platform::Rect modeCombo = GetDlgItem(IDC_GENERATE_MODE)->GetRectInParent();
  // The whole formula group shifts up by one distance. For example, an expression bottom of 200
  // and a mode-combo bottom of 80 give up = 120, so all four formula controls move 120 up and the
  // expression ends at 80.
  const int up = GetDlgItem(IDC_EXPRESSION)->GetRectInParent().bottom - modeCombo.bottom;
  for (int id : kFormulaIds) {
    platform::Rect r = GetDlgItem(id)->GetRectInParent();
    r.top -= up;
    r.bottom -= up;
    GetDlgItem(id)->MoveWindow(r);
  }
  const platform::Rect functions = GetDlgItem(IDC_FUNCTIONS)->GetRectInParent();
  // The explanation covers the box from the mode combo's top-left to the moved function list's
  // bottom-right, the area the generate and formula groups share.
  GetDlgItem(IDC_EXPLANATION)
      ->MoveWindow(platform::Rect{modeCombo.left, modeCombo.top, functions.right, functions.bottom});

  // The generate mode starts at the mode last used or stored in the profile.
  Item<ComboBoxControl>(IDC_GENERATE_MODE)->SetCurSel(GenVar().Mode);
  FillFormulaFunctionCombo(*Item<platform::CTTComboBox>(IDC_FUNCTIONS));
  // With no copy set yet the controls stay empty; the owning page fills them later through
  // LoadFromColumn.
  if (editedColumn) LoadFromColumn();
  return true;
}

TVarColumn* CVarOptionXDlg::DocumentColumn() const {
  // The document's own column with the copy's ID, used as the reference for comparing, cancelling
  // and formula text; null without a copy or when the document has no such column.
  return editedColumn ? FindVarColumn(editedColumn->ID) : nullptr;
}

int CVarOptionXDlg::SelectedKind() const {
  const auto* kinds = Item<ComboBoxControl>(IDC_KIND);
  const int item = kinds->GetCurSel();
  // Returns the mode stored as item data, not the item index, because a single-kind list puts any
  // mode at item 0; -1 when nothing is selected.
  return item < 0 ? -1 : static_cast<int>(kinds->GetItemData(item));
}

void CVarOptionXDlg::SetExpressionText(const std::wstring& text) {
  GetDlgItem(IDC_EXPRESSION)->SetWindowText(text);
}

void CVarOptionXDlg::LoadFromColumn() {
  if (!editedColumn) return;
  // loading_ keeps UpdateButtons and the expression's change notices idle while controls are being
  // set, and it is cleared before the single UpdateButtons at the end.
  loading_ = true;
  // A reload shows the column as it is: nothing typed into the formula is pending any more.
  formulaTouched_ = false;
  // Editable controls are enabled only while DocumentIdle holds; the same flag gates the kind and
  // editability combos below.
  const bool idle = DocumentIdle();
  const TVarColumnX& column = *editedColumn;

  GetDlgItem(IDC_NAME)->SetWindowText(column.VarObjectName);
  GetDlgItem(IDC_UNITS)->SetWindowText(column.ColumnUnits);
  Item<platform::CColourPicker>(IDC_COLOUR)->SetColour(column.VarObjectColor);
  int sizeItem = -1;
  // Picks the first item not larger than the stored size. Size 10 selects 9 (item 2), 13 or more
  // selects item 0, and below 5 selects nothing.
  for (std::size_t i = 0; i < kPointSizes.size() && sizeItem < 0; ++i)
    if (kPointSizes[i] <= column.ColumnGraphPointSize) sizeItem = static_cast<int>(i);
  Item<ComboBoxControl>(IDC_POINT_SIZE)->SetCurSel(sizeItem);
  // Item index is decimals + 1, so item 0 stands for -1 decimals; ReadControls subtracts the 1
  // again.
  Item<ComboBoxControl>(IDC_PRECISION)->SetCurSel(column.VarObjectPrecisionDecimal + 1);
  Item<ComboBoxControl>(IDC_EDITABLE)->SetCurSel(column.ColumnUserEditable);
  // The formula text comes from the document column's formula source, not from the copy; a column
  // without a source shows an empty expression.
  if (column.ColumnVarMode == CVM_FORMULA) {
    const TVarColumn* original = DocumentColumn();
    auto* source = original ? dynamic_cast<TFormulaColumnSource*>(original->FormulaSource) : nullptr;
    SetExpressionText(source ? source->GetDisplayFormula() : std::wstring());
  }

  auto* kinds = Item<ComboBoxControl>(IDC_KIND);
  kinds->ResetContent();
  const int kind = column.ColumnVarMode;
  const auto addKind = [kinds](int mode) {
    const int item = kinds->AddString(LoadString(kKindNames[mode]));
    kinds->SetItemData(item, static_cast<std::uintptr_t>(mode));
  };
  // Entered and calculated columns may switch between these two kinds. SetCurSel(kind) selects by
  // index, which lands on the right item because both are added in kKindNames' order. Any other
  // known kind gets a one-item, disabled list, and an unknown kind leaves the list empty.
  if (kind == CVM_DATA || kind == CVM_FORMULA) {
    addKind(CVM_DATA);
    addKind(CVM_FORMULA);
    kinds->SetCurSel(kind);
  } else if (kind >= CVM_GATE && kind <= CVM_TIME) {
    addKind(kind);
    kinds->SetCurSel(0);
  }

  // Recording the loaded kind first makes the UpdateForMode call below see no kind switch, so an
  // entered column keeps its stored editability.
  shownKind_ = kind;
  for (int id : {IDC_NAME, IDC_UNITS, IDC_COLOUR, IDC_POINT_SIZE, IDC_PRECISION, IDC_GENERATE_MODE, IDC_GENERATE,
                 IDC_EXPRESSION, IDC_FUNCTIONS, IDC_VARIABLES})
    GetDlgItem(id)->EnableWindow(idle);
  kinds->EnableWindow(idle && (kind == CVM_DATA || kind == CVM_FORMULA));
  GetDlgItem(IDC_EDITABLE)->EnableWindow(idle && kind == CVM_DATA);
  // The generate edits follow the generate mode as well as the idle state.
  if (kind == CVM_DATA || kind == CVM_FORMULA) OnGenerateModeChange();
  UpdateForMode();
  loading_ = false;
  UpdateButtons();
}

void CVarOptionXDlg::UpdateForMode() {
  if (!editedColumn) return;
  const int kind = SelectedKind();
  const bool idle = DocumentIdle();
  // The selected kind goes into the copy at once, so a kind switch alone makes IsUnchanged report
  // a change.
  editedColumn->ColumnVarMode = kind;
  for (int id : kGenerateIds) GetDlgItem(id)->ShowWindow(kind == CVM_DATA ? platform::SW_SHOW : platform::SW_HIDE);
  for (int id : kFormulaIds) GetDlgItem(id)->ShowWindow(kind == CVM_FORMULA ? platform::SW_SHOW : platform::SW_HIDE);
  const bool explained = kind != CVM_DATA && kind != CVM_FORMULA;
  GetDlgItem(IDC_EXPLANATION)->ShowWindow(explained ? platform::SW_SHOW : platform::SW_HIDE);
  GetDlgItem(IDC_PRECISION)->EnableWindow(idle && !explained);
  GetDlgItem(IDC_EDITABLE)->EnableWindow(idle && kind == CVM_DATA);

  auto* editable = Item<ComboBoxControl>(IDC_EDITABLE);
  switch (kind) {
    case CVM_DATA:
      // Only a switch into the entered kind resets protection and editability (item 2); re-showing
      // an entered column keeps its values.
      if (kind != shownKind_) {
        editedColumn->ColumnProtected = false;
        editedColumn->ColumnUserEditable = 2;
        editable->SetCurSel(2);
      }
      break;
    case CVM_FORMULA: {
      const TVarColumn* original = DocumentColumn();
      auto* source = original ? dynamic_cast<TFormulaColumnSource*>(original->FormulaSource) : nullptr;
      // Choosing the calculated kind always shows the document's formula again, discarding text
      // typed into the expression, and refreshes formulaText_ to match.
      formulaText_ = source ? source->GetDisplayFormula() : std::wstring();
      SetExpressionText(formulaText_);
      if (g_pCurrentDoc)
        FillFormulaVariableCombo(*Item<ComboBoxControl>(IDC_VARIABLES), g_pCurrentDoc->GetVarSets(), editedColumn->ID);
      // A calculated column is always stored protected with editability item 0, whatever was
      // chosen before.
      editedColumn->ColumnProtected = true;
      editedColumn->ColumnUserEditable = 0;
      editable->SetCurSel(0);
      break;
    }
    case CVM_GATE:
      // FixedVarType 1 selects the time-difference text; every other value selects the general
      // special-column text.
      GetDlgItem(IDC_EXPLANATION)
          ->SetWindowText(LoadString(editedColumn->FixedVarType == 1 ? kStringTimeDiffExplanation
                                                                     : kStringOtherSpecialExplanation));
      break;
    case CVM_SENSOR:
      GetDlgItem(IDC_EXPLANATION)->SetWindowText(SensorExplanation());
      break;
    case CVM_TIME:
      GetDlgItem(IDC_EXPLANATION)->SetWindowText(LoadString(kStringTimeExplanation));
      break;
    default:
      break;
  }
  shownKind_ = kind;
}

// Builds a multi-line text from the sensor type, the collector and input, the range, the
// resolution, the auto-ID and the maximum rate. A type or range that is not found leaves its value
// empty, and the input is shown 1-based, so input 0 reads " 1".
std::wstring CVarOptionXDlg::SensorExplanation() const {
  const TVarColumnX& column = *editedColumn;
  const SensorType* type = FindSensorType(column.ColumnSensorHWID);
  const SensorRange* range = type ? type->FindRange(column.ColumnSensorScale) : nullptr;
  std::wstring text = LoadString(kStringSensorTypeLabel) + (type ? type->Name : std::wstring()) + L"\n";
  std::wstring collector;
  int input = -1;
  ICollectionEngine* engine = CollectionEngine();
  // The device line falls back to the missing-device text when the channel is negative, no
  // collection engine exists, or ChannelInput fails.
  if (column.ColumnSensorChannelNumber >= 0 && engine &&
      engine->ChannelInput(column.ColumnSensorChannelNumber, &collector, &input)) {
    text += LoadString(kStringDeviceLabel) + collector;
    if (input >= 0) text += L" " + std::to_wstring(input + 1);
  } else {
    text += LoadString(kStringDeviceMissed);
  }
  text += L"\n" + LoadString(kStringRangeLabel) + (range ? range->RangeText : std::wstring());
  text += L"\n" + LoadString(kStringResolutionLabel) + (range ? range->ResolutionText : std::wstring());
  text += L"\nAuto-ID: " + std::to_wstring(column.ColumnSensorHWID);
  text += L"\n" + LoadString(kStringMaxRateLabel) + (range ? DoubleToWide(range->MaxRate) : std::wstring()) +
          LoadString(kStringRateUnits);
  return text;
}

// Copies the control states into the copy. A combo without a selection leaves its field as it was,
// except the point size, which falls back to kNoPointSize.
void CVarOptionXDlg::ReadControls() {
  TVarColumnX& column = *editedColumn;
  column.VarObjectName = GetDlgItem(IDC_NAME)->GetWindowText();
  column.ColumnUnits = GetDlgItem(IDC_UNITS)->GetWindowText();
  column.VarObjectColor = Item<platform::CColourPicker>(IDC_COLOUR)->GetColour();
  const int sizeItem = Item<ComboBoxControl>(IDC_POINT_SIZE)->GetCurSel();
  column.ColumnGraphPointSize =
      sizeItem >= 0 && sizeItem < static_cast<int>(kPointSizes.size()) ? kPointSizes[sizeItem] : kNoPointSize;
  if (const int kind = SelectedKind(); kind >= 0) column.ColumnVarMode = kind;
  if (const int item = Item<ComboBoxControl>(IDC_PRECISION)->GetCurSel(); item >= 0)
    column.VarObjectPrecisionDecimal = item - 1;
  if (const int item = Item<ComboBoxControl>(IDC_EDITABLE)->GetCurSel(); item >= 0) column.ColumnUserEditable = item;
}

// The checks go from cheapest to dearest: a touched formula or a kind switch, then expression text
// differing from formulaText_, then a full ReadControls into the copy compared by Differs. Each
// call therefore also updates the copy from the controls.
bool CVarOptionXDlg::IsUnchanged() {
  if (!editedColumn) return true;
  if (formulaTouched_) return false;
  if (SelectedKind() == CVM_FORMULA && GetDlgItem(IDC_EXPRESSION)->GetWindowText() != formulaText_) return false;
  ReadControls();
  const TVarColumn* column = DocumentColumn();
  // Without a document column to compare against, the panel counts as unchanged.
  return !column || !editedColumn->Differs(*column);
}

void CVarOptionXDlg::UpdateButtons() {
  if (loading_) return;
  const bool modified = !IsUnchanged();
  GetDlgItem(IDC_SAVE)->EnableWindow(modified);
  GetDlgItem(IDC_CANCEL_EDITS)->EnableWindow(modified);
}

// Save stops before touching the document when there is no copy, no document, or a rejected
// formula. In that case the expression text is selected and focused.
bool CVarOptionXDlg::Save() {
  if (!editedColumn || !g_pCurrentDoc) return false;
  const int kind = SelectedKind();
  const std::wstring expression = GetDlgItem(IDC_EXPRESSION)->GetWindowText();
  if (kind == CVM_FORMULA) {
    const std::wstring error = CheckFormula(editedColumn->ID, expression);
    if (!error.empty()) {
      platform::AfxMessageBox(error, platform::MB_ICONWARNING);
      auto* edit = Item<EditControl>(IDC_EXPRESSION);
      edit->SetSel(0, -1);
      edit->SetFocus();
      return false;
    }
  }
  ReadControls();
  // A refusal by the document leaves the formula, formulaText_ and formulaTouched_ untouched, so
  // the panel still reads as modified.
  if (!g_pCurrentDoc->ApplyColumnOptions(*editedColumn)) return false;
  // Recording the saved kind stops a later UpdateForMode from treating it as a switch.
  shownKind_ = kind;
  if (kind == CVM_FORMULA) {
    if (TVarColumn* column = DocumentColumn()) {
      auto* source = dynamic_cast<TFormulaColumnSource*>(column->FormulaSource);
      const bool made = !source;
      // A column without a formula source gets a fresh one. That fresh source is destroyed again
      // only when SetFormula returns an error.
      if (made) source = NewFormulaColumnSource(0, false);
      if (!source->SetFormula(column->ID, expression, false).empty() && made) DestroyObject(source);
      formulaText_ = expression;
    }
  }
  formulaTouched_ = false;
  UpdateButtons();
  return true;
}

void CVarOptionXDlg::CancelEdits() {
  // Reassigning the copy from the document before reloading also undoes the kind and editability
  // that UpdateForMode wrote into it; the reload clears formulaTouched_.
  if (const TVarColumn* column = DocumentColumn()) editedColumn->Assign(*column, true);
  LoadFromColumn();
}

void CVarOptionXDlg::OnGenerateModeChange() {
  // Each mode sets the start, end and step edits' text and enabling. For example, Months gives
  // start 1, end 12 and a fixed step of 1, while Fill blanks and disables end and relabels step as
  // a count. No selection returns before the label is changed.
  const int mode = Item<ComboBoxControl>(IDC_GENERATE_MODE)->GetCurSel();
  const bool idle = DocumentIdle();
  const TGenVar& settings = GenVar();
  const auto set = [&](int id, bool enabled, const std::wstring& text) {
    GetDlgItem(id)->EnableWindow(idle && enabled);
    GetDlgItem(id)->SetWindowText(text);
  };
  switch (mode) {
    case kSeries:
      set(IDC_START, true, settings.StepsStart);
      set(IDC_END, true, settings.StepsEnd);
      set(IDC_STEP, true, settings.StepsStep);
      break;
    case kFill:
      set(IDC_START, true, settings.ContStart);
      set(IDC_END, false, L"");
      set(IDC_STEP, true, settings.ContStep);
      break;
    case kMonths:
    case kWeekdays:
      set(IDC_START, true, L"1");
      set(IDC_END, true, mode == kMonths ? L"12" : L"7");
      set(IDC_STEP, false, L"1");
      break;
    case kLiquids:
      set(IDC_START, false, L"");
      set(IDC_END, false, L"");
      set(IDC_STEP, false, L"1");
      break;
    default:
      return;
  }
  GetDlgItem(IDC_STEP_LABEL)->SetWindowText(LoadString(mode == kFill ? kStringCountLabel : kStringIncrementLabel));
}

// Validates in two stages. First, every enabled edit must hold a number. Then the mode's range
// rules apply to the values read from all three edits, disabled ones included, for example
// Liquids' fixed step of 1.
void CVarOptionXDlg::OnGenerate() {
  const int mode = Item<ComboBoxControl>(IDC_GENERATE_MODE)->GetCurSel();
  if (mode < 0) return;
  auto* start = Item<EditControl>(IDC_START);
  auto* end = Item<EditControl>(IDC_END);
  auto* step = Item<EditControl>(IDC_STEP);
  const auto refuse = [](EditControl* wrong) {
    if (wrong) {
      wrong->SetSel(0, -1);
      wrong->SetFocus();
    }
    platform::AfxMessageBox(kStringBadParameter, platform::MB_ICONWARNING);
  };
  for (EditControl* edit : {start, end, step}) {
    if (edit->IsWindowEnabled() && !platform::CheckNumberEdit(*edit)) {
      // A non-numeric field is reported without selecting it; only a range failure selects the
      // offending edit.
      refuse(nullptr);
      return;
    }
  }
  const double a = platform::ReadEditDouble(start->GetSafeHwnd());
  const double b = platform::ReadEditDouble(end->GetSafeHwnd());
  const double c = platform::ReadEditDouble(step->GetSafeHwnd());
  TGenVar& settings = GenVar();
  // The mode and the typed texts are stored in GenVar before the range checks, so refused values
  // are still written to the profile when the panel goes.
  settings.Mode = mode;
  EditControl* wrong = nullptr;
  switch (mode) {
    case kSeries:
      settings.StepsStart = start->GetWindowText();
      settings.StepsEnd = end->GetWindowText();
      settings.StepsStep = step->GetWindowText();
      // Series needs (end - start) / step > 0. For example, 1, 100, 1 gives 99 and passes, while
      // 100, 1, 1 gives -99 and marks start. The negated form also refuses a NaN result.
      if (c == 0)
        wrong = step;
      else if (!((b - a) / c > 0))
        wrong = start;
      break;
    case kFill:
      settings.ContStart = start->GetWindowText();
      settings.ContStep = step->GetWindowText();
      // Fill's step is a count and must be at least 1.
      if (!(c >= 1)) wrong = step;
      break;
    case kMonths:
    case kWeekdays: {
      // Months and Weekdays need 1 <= start <= end <= last. For example, Weekdays 3 to 9 marks
      // end, since 9 > 7.
      const double last = mode == kMonths ? 12 : 7;
      if (!(a >= 1 && a <= last))
        wrong = start;
      else if (!(b >= 1 && b <= last && a <= b))
        wrong = end;
      break;
    }
    default:
      break;
  }
  if (wrong) {
    refuse(wrong);
    return;
  }
  // Values are generated only into a document column that is stored as entered; the kind chosen in
  // the panel but not yet saved does not count.
  TVarColumn* column = DocumentColumn();
  if (column && column->ColumnVarMode == CVM_DATA && g_pCurrentDoc)
    g_pCurrentDoc->GenerateColumnData(column, mode, a, b, c);
}

void CVarOptionXDlg::InsertIntoExpression(const std::wstring& text, bool afterVariable) {
  auto* edit = Item<EditControl>(IDC_EXPRESSION);
  // The pick replaces the current selection first; the caret search then runs over the whole
  // resulting formula.
  edit->ReplaceSel(text);
  edit->SetFocus();
  const FormulaCaret place = PlaceFormulaCaret(edit->GetWindowText(), afterVariable);
  if (place.caret < 0) return;
  if (place.comma >= 0) {
    // Typed in as the pick was, so undo takes it back.
    edit->SetSel(place.comma, place.comma);
    edit->ReplaceSel(L",");
  }
  edit->SetSel(place.caret, place.caret);
}

bool CVarOptionXDlg::OnCommand(int id, unsigned code) {
  using namespace platform;
  switch (id) {
    case IDC_NAME:
    case IDC_UNITS:
      if (code != EN_CHANGE) break;
      UpdateButtons();
      return true;
    case IDC_COLOUR:
      if (code != CPN_SELENDOK) break;
      UpdateButtons();
      return true;
    case IDC_PRECISION:
    case IDC_EDITABLE:
    case IDC_POINT_SIZE:
      if (code != CBN_SELCHANGE) break;
      UpdateButtons();
      return true;
    case IDC_KIND:
      if (code != CBN_SELCHANGE) break;
      formulaTouched_ = true;
      UpdateForMode();
      UpdateButtons();
      return true;
    case IDC_EXPRESSION:
      // Setting the expression text while loading raises EN_CHANGE too; ignoring it keeps a reload
      // from marking the formula as touched.
      if (code != EN_CHANGE || loading_) break;
      formulaTouched_ = true;
      UpdateButtons();
      return true;
    case IDC_GENERATE_MODE:
      if (code != CBN_SELCHANGE) break;
      OnGenerateModeChange();
      return true;
    case IDC_GENERATE:
      if (code != BN_CLICKED) break;
      OnGenerate();
      return true;
    case IDC_VARIABLES:
    case IDC_FUNCTIONS: {
      if (code != CBN_SELENDOK) break;
      auto* combo = Item<ComboBoxControl>(id);
      const int item = combo->GetCurSel();
      // Item 0 is where the combo is put back after every pick, and it is never inserted.
      if (item <= 0) return true;
      std::wstring text = combo->GetLBText(item);
      if (id == IDC_FUNCTIONS) {
        // A function entry is inserted up to its first "-" with trailing blanks removed, so
        // "sin(x) - sine" inserts "sin(x)"; an entry without "-" inserts nothing.
        const std::size_t dash = text.find(L'-');
        if (dash == std::wstring::npos) return true;
        text.erase(dash);
        while (!text.empty() && IsBlank(text.back())) text.pop_back();
      }
      combo->SetCurSel(0);
      InsertIntoExpression(text, id == IDC_VARIABLES);
      return true;
    }
    case IDC_SAVE:
      if (code != BN_CLICKED) break;
      // Save's result is not needed here: UpdateButtons reflects whatever state the panel is left
      // in.
      Save();
      UpdateButtons();
      return true;
    case IDC_CANCEL_EDITS:
      if (code != BN_CLICKED) break;
      CancelEdits();
      return true;
    default:
      break;
  }
  return Dialog::OnCommand(id, code);
}
