// The experiment options dialog with its data browser, driven by control id over a real
// experiment: the column panel (mappings, kinds and explanations, Save and Cancel, the formula
// editor with its lists and caret rules, formula errors, generated values), the data-set panel
// (name checks, Escape), the data browser (the question before leaving an edited panel, new and
// delete with their refusals, collection), and the dialog (its stored page and object, the
// question when switching pages, Close and Escape). Every page is rendered in each language and
// the tablet layout. The tree alone is var_set_list_tree_test.cpp's; the frame's commands are
// main_frame_test.cpp's.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <ctime>

#include "platform/core/profile.h"
#include "platform/core/text.h"
#include "platform/core/timers.h"
#include "platform/ui/colour_picker.h"
#include "platform/ui/message_box.h"
#include "platform/ui/task_panel.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/acquisition/collection_engine.h"
#include "quenvar/acquisition/sensor_table.h"
#include "quenvar/acquisition/ui/collect_option_dlg.h"
#include "quenvar/model/formula/formula_column.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/var_set_list_tree.h"
#include "quenvar/shell/ruva_option_dlg.h"
#include "quenvar/shell/var_option_dlg.h"
#include "quenvar/shell/var_set_option_dlg.h"
#include "quenvar/shell/var_tree_option_dlg.h"
#include "tests/quenvar/acquisition/fake_engine.h"
#include "tests/quenvar/panes/pane_fixture.h"

using namespace platform;

namespace {

using Panel = CVarOptionXDlg;
using SetPanel = CVarSetOptionXDlg;

// A row as a table shows it, without the line break of a text row.
std::wstring RowText(const TVarColumn* column, int row) {
  // Cell text is read as the table stores it; a text row such as a generated weekday ends in a
  // line break.
  std::wstring text = column->GetCellText(row);
  // Only one trailing line break is dropped, and only from non-empty text, so an empty cell stays
  // empty and "Monday\n" compares as "Monday".
  if (!text.empty() && text.back() == L'\n') text.pop_back();
  return text;
}

// A person's pick in a combo box.
void Choose(ComboBoxControl* combo, int index) {
  // setCurrentIndex alone does not emit Qt's activated signal, which fires only for a user's pick,
  // so the signal is emitted by hand to make the panel's handlers run as they would for a person.
  combo->Combo()->setCurrentIndex(index);
  emit combo->Combo()->activated(index);
}

// Returns the first item whose text contains `text` anywhere, or -1 when none does; a substring
// match lets a quoted name like "X" or a prefix like "SUM(" find the full list entry.
int ItemWith(const ComboBoxControl* combo, const std::wstring& text) {
  for (int i = 0; i < combo->GetCount(); ++i)
    if (combo->GetLBText(i).find(text) != std::wstring::npos) return i;
  return -1;
}

// Each test starts with the default columns X (values 1, 2, 3) and Y, plus a data set "Run"
// holding A (4, 5) and an empty B; the options dialog under test is owned by `dialog`.
class OptionsDialogTest : public pane_test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    // Clears the stored page and object, so every test opens with the dialog's defaults rather
    // than whatever an earlier test stored when it closed.
    for (const wchar_t* key : {L"VodOption_Type", L"VodOption_SelItemData"}) DeleteProfileKey(L"UI", key);
    // These keys hold the generate controls' last mode and values; clearing them makes each test's
    // generator start from defaults, and one test reads them back after the dialog is gone.
    for (const wchar_t* key : {L"Mode", L"StepsStart", L"StepsEnd", L"StepsStep", L"ContStart", L"ContStep"})
      DeleteProfileKey(L"GenVar", key);
    // With the test clock on, the panel's 150 ms follow-up and the page's 100 ms switch happen
    // only when a test calls testclock::Advance.
    testclock::Enable(true);
    x = Column(kDefaultColumnXId);
    y = Column(kDefaultColumnYId);
    // Three values in X give a formula on X three cells: with "X"*2+1 the last is 3*2+1 = 7.
    x->Values = {1, 2, 3};
    run = AddSet(L"Run");
    // A holds 4 and 5, so a formula "A"+1 on B gives 6 in its second row.
    a = AddColumn(run, L"A", {4, 5});
    b = AddColumn(run, L"B");
  }
  void TearDown() override {
    // The dialog is destroyed first, while the fake clock and the fixture's document it shows
    // still exist.
    dialog.reset();
    testclock::Enable(false);
    PaneTest::TearDown();
  }

  // The options dialog, modeless, on the data browser with `object` shown.
  CRuvaOptionXDlg& Open(ObjectId object) {
    // A second Open destroys the previous dialog; the page and object are set before Create so the
    // dialog opens on the data browser with that object selected.
    dialog = std::make_unique<CRuvaOptionXDlg>();
    dialog->pageType = kVarTreePage;
    dialog->objectId = object;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void and this one returns a reference.
    EXPECT_TRUE(dialog->Create());
    return *dialog;
  }
  // These accessors go through `dialog`, so they are valid only after Open and before the dialog
  // is reset.
  CVarTreeOptionXDlg* Page() const { return dialog->VarTreePage(); }
  CVarSetListTree* Tree() const { return Page()->Tree(); }
  Panel* Columns() const { return Page()->ColumnPanel(); }
  SetPanel* Sets() const { return Page()->SetPanel(); }
  // Maps the tree's selected item back to the object id it carries.
  ObjectId SelectedInTree() const { return Tree()->ObjectIdOf(Tree()->GetSelectedItem()); }
  // A person picks an item of the tree; the panel follows 150 ms later.
  void Pick(ObjectId id) {
    // Selecting the item alone does not update the panel; advancing the clock by 150 ms fires the
    // delayed update, and with it any question about leaving an edited panel.
    Tree()->SelectItem(TreeItemByData(*Tree(), id, TVI_ROOT));
    testclock::Advance(150);
  }
  bool Enabled(Dialog* d, int id) const { return d->GetDlgItem(id)->IsWindowEnabled(); }
  bool Visible(Dialog* d, int id) const { return d->GetDlgItem(id)->IsWindowVisible(); }
  std::wstring Text(Dialog* d, int id) const { return d->GetDlgItem(id)->GetWindowText(); }
  // Sets the text as typing would, so the panel's change handling runs and Save and Cancel follow.
  void Type(Dialog* d, int id, const std::wstring& text) { SetDlgItemText(d->GetSafeHwnd(), id, text); }
  // Fails the test when ClickDlgButton reports that the button could not be clicked.
  void Click(Dialog* d, int id) { EXPECT_TRUE(ClickDlgButton(d->GetSafeHwnd(), id)); }
  ComboBoxControl* Combo(Dialog* d, int id) const { return d->Item<ComboBoxControl>(id); }
  // The texts of the message boxes shown since the last call.
  std::vector<std::wstring> Messages() {
    std::vector<std::wstring> texts;
    // Only dialogs recorded with kind "message" are collected; other shown dialogs are skipped.
    for (const ShownDialog& shown : dialoghook::Shown())
      if (shown.kind == "message") texts.push_back(shown.text);
    // Resetting the record is what limits the next call to boxes shown after this one.
    dialoghook::Reset();
    return texts;
  }
  // Whether the whole text of an edit is selected.
  bool AllSelected(Dialog* d, int id) const {
    int start = 0, end = 0;
    d->Item<EditControl>(id)->GetSel(&start, &end);
    // Whole means from 0 to the text's length, so an empty edit with no selection also counts as
    // all selected.
    return start == 0 && end == static_cast<int>(Text(d, id).size());
  }

  std::unique_ptr<CRuvaOptionXDlg> dialog;
  TVarColumn* x = nullptr;
  TVarColumn* y = nullptr;
  TVarSet* run = nullptr;
  TVarColumn* a = nullptr;
  TVarColumn* b = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The column panel.

TEST_F(OptionsDialogTest, TheColumnPanelShowsTheColumnThroughTheComboMappings) {
  // Point sizes map to combo items by table (13 to 0, 12 to 1, 8 to 3, 5 to 4, 4 to none); a
  // precision p shows item p+1, so -1 shows 0 and 9 shows 10; the editable value is its own item.
  struct Case {
    int pointSize, precision, editable;
    int sizeItem, precisionItem;
  } const cases[] = {
      {13, -1, 0, 0, 0}, {12, 0, 1, 1, 1}, {8, 3, 2, 3, 4}, {5, 9, 2, 4, 10}, {4, 2, 2, -1, 3},
  };
  Open(y->ID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointSize);
    y->ColumnGraphPointSize = c.pointSize;
    y->VarObjectPrecisionDecimal = c.precision;
    y->ColumnUserEditable = c.editable;
    // Reloads every control from the column, so each case's new values show without reopening the
    // dialog.
    Columns()->CancelEdits();
    EXPECT_EQ(Combo(Columns(), Panel::IDC_POINT_SIZE)->GetCurSel(), c.sizeItem);
    EXPECT_EQ(Combo(Columns(), Panel::IDC_PRECISION)->GetCurSel(), c.precisionItem);
    EXPECT_EQ(Combo(Columns(), Panel::IDC_EDITABLE)->GetCurSel(), c.editable);
  }
  // Point size 4 has no item: the panel reads 3 and may save it.
  EXPECT_TRUE(Enabled(Columns(), Panel::IDC_SAVE));
  // Save writes the controls back, so the size 4 with no item is stored as the 3 the panel reads,
  // after which controls and column agree and Save goes grey again.
  Click(Columns(), Panel::IDC_SAVE);
  EXPECT_EQ(y->ColumnGraphPointSize, 3);
  EXPECT_FALSE(Enabled(Columns(), Panel::IDC_SAVE));
}

TEST_F(OptionsDialogTest, SaveAndCancelAreEnabledExactlyWhileTheControlsDifferFromTheColumn) {
  Open(y->ID);
  Panel* panel = Columns();
  // Both buttons start disabled while the controls hold exactly the column's values.
  EXPECT_EQ(Text(panel, Panel::IDC_NAME), L"Y");
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));
  EXPECT_FALSE(Enabled(panel, Panel::IDC_CANCEL_EDITS));
  Type(panel, Panel::IDC_NAME, L"Force");
  EXPECT_TRUE(Enabled(panel, Panel::IDC_SAVE));
  EXPECT_TRUE(Enabled(panel, Panel::IDC_CANCEL_EDITS));
  Type(panel, Panel::IDC_NAME, L"Y");
  // Typing the original name back disables Save again: the panel compares values, not whether a
  // control was touched.
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));

  dialoghook::Answer(IDOK, L"255");  // a person picks red
  // Choose opens the colour dialog, which the hook answers with the preset reply; the new colour
  // alone is enough to enable Save.
  EXPECT_TRUE(panel->Item<CColourPicker>(Panel::IDC_COLOUR)->Choose());
  EXPECT_TRUE(Enabled(panel, Panel::IDC_SAVE));
  Choose(Combo(panel, Panel::IDC_PRECISION), 3);
  Type(panel, Panel::IDC_UNITS, L"N");
  // Cancel reloads all controls from the column at once, undoing the colour, precision and units
  // together.
  Click(panel, Panel::IDC_CANCEL_EDITS);
  EXPECT_EQ(Text(panel, Panel::IDC_UNITS), L"");
  EXPECT_EQ(Combo(panel, Panel::IDC_PRECISION)->GetCurSel(), 0);
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));

  Type(panel, Panel::IDC_NAME, L"Force");
  Type(panel, Panel::IDC_UNITS, L"N");
  Click(panel, Panel::IDC_SAVE);
  // The display name joins the name and the units in brackets, and the tree item of the saved
  // column shows the same text.
  EXPECT_EQ(y->GetDisplayName(true), L"Force (N)");
  EXPECT_EQ(Tree()->GetItemText(Tree()->GetSelectedItem()), L"Force (N)");
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));
}

TEST_F(OptionsDialogTest, EachKindShowsItsControlsOrItsExplanation) {
  engine_testing::FakeEngine engine;
  // The fake engine reports a device on channel 4, the channel the bound sensor column is given
  // below.
  engine.inputs[4] = {L"Trannet", 1};
  const SensorType* sensor = nullptr;
  // The first sensor type with at least one range is used, because the expected explanation is
  // built from its range 0.
  for (int id = 1; id < 100 && !sensor; ++id)
    if (const SensorType* t = FindSensorType(id); t && !t->Ranges.empty()) sensor = t;
  ASSERT_NE(sensor, nullptr);
  TVarColumn* time = AddColumn(DefaultSet(), L"Time", {}, CVM_TIME, L"s");
  TVarColumn* gate = AddColumn(DefaultSet(), L"Time Diff", {}, CVM_GATE, L"s");
  // With FixedVarType set the gate column explains itself as a time difference; the other gate
  // column without it shows "--?".
  gate->FixedVarType = 1;
  TVarColumn* other = AddColumn(DefaultSet(), L"Other", {}, CVM_GATE);
  TVarColumn* loose = AddColumn(DefaultSet(), L"Loose", {}, CVM_SENSOR);
  loose->ColumnSensorHWID = sensor->Id;
  TVarColumn* bound = AddColumn(DefaultSet(), L"Bound", {}, CVM_SENSOR);
  bound->ColumnSensorHWID = sensor->Id;
  bound->ColumnSensorChannelNumber = 4;
  const SensorRange& range = *sensor->FindRange(0);
  const std::wstring device = L"Sensor Type: " + sensor->Name + L"\nDevice: ";
  const std::wstring rest = L"\nRange: " + range.RangeText + L"\nResolution: " + range.ResolutionText + L"\nAuto-ID: " +
                            std::to_wstring(sensor->Id) + L"\nMax Sampling Rate:" + DoubleToWide(range.MaxRate) +
                            L" Samples/Second";
  // Only the manual column offers two kinds and an enabled kind combo; every other kind shows one
  // fixed entry and its explanation instead of generate or formula controls.
  struct Case {
    TVarColumn* column;
    std::vector<std::wstring> kinds;
    bool kindEnabled;
    const char* shows;  // "generate", "formula" or "explanation"
    std::wstring explanation;
  } const cases[] = {
      {y, {L"Manual Column", L"Calculated Column"}, true, "generate", L""},
      {time, {L"Time Column"}, false, "explanation", L"Timing begins after starting Collection."},
      {gate, {L"Sepecial Column"}, false, "explanation", L"Special Column: Time Difference."},
      {other, {L"Sepecial Column"}, false, "explanation", L"Special Column: --?"},
      {loose, {L"Sensor Column"}, false, "explanation", device + L"Device: Missed" + rest},
      {bound, {L"Sensor Column"}, false, "explanation", device + L"Trannet 2" + rest},
  };
  Open(y->ID);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column->VarObjectName);
    Pick(c.column->ID);
    Panel* panel = Columns();
    ComboBoxControl* kinds = Combo(panel, Panel::IDC_KIND);
    std::vector<std::wstring> shown;
    for (int i = 0; i < kinds->GetCount(); ++i) shown.push_back(kinds->GetLBText(i));
    EXPECT_EQ(shown, c.kinds);
    // Item 1, "Calculated Column", is current only for a formula column; every case here expects
    // item 0.
    EXPECT_EQ(kinds->GetCurSel(), c.column->ColumnVarMode == CVM_FORMULA ? 1 : 0);
    EXPECT_EQ(kinds->IsWindowEnabled(), c.kindEnabled);
    EXPECT_EQ(Visible(panel, Panel::IDC_GENERATE), std::string(c.shows) == "generate");
    EXPECT_EQ(Visible(panel, Panel::IDC_EXPRESSION), std::string(c.shows) == "formula");
    EXPECT_EQ(Visible(panel, Panel::IDC_EXPLANATION), std::string(c.shows) == "explanation");
    // Precision can be changed for every kind except those shown with an explanation.
    EXPECT_EQ(Enabled(panel, Panel::IDC_PRECISION), std::string(c.shows) != "explanation");
    if (!c.explanation.empty()) {
      const std::wstring expected =
          c.column == loose ? L"Sensor Type: " + sensor->Name + L"\nDevice: Missed" + rest : c.explanation;
      EXPECT_EQ(Text(panel, Panel::IDC_EXPLANATION), expected);
    }
  }
}

TEST_F(OptionsDialogTest, AFormulaTypedInThePanelComputesItsColumn) {
  Open(y->ID);
  Panel* panel = Columns();
  // Kind 1 swaps the generate controls for the formula editor.
  Choose(Combo(panel, Panel::IDC_KIND), 1);
  EXPECT_TRUE(Visible(panel, Panel::IDC_EXPRESSION));
  EXPECT_FALSE(Visible(panel, Panel::IDC_GENERATE));
  EXPECT_EQ(Combo(panel, Panel::IDC_EDITABLE)->GetCurSel(), 0);  // a calculated column is locked
  ComboBoxControl* variables = Combo(panel, Panel::IDC_VARIABLES);
  EXPECT_EQ(variables->GetLBText(0), L"Variables(Columns)...");
  EXPECT_EQ(ItemWith(variables, L"\"Y\""), -1);  // never the column itself
  // Picking a variable inserts its quoted name into the expression and the list falls back to its
  // heading item 0, ready for the next pick.
  Choose(variables, ItemWith(variables, L"\"X\""));
  EXPECT_EQ(variables->GetCurSel(), 0);
  // The expression now reads "X" with the quotes, so appending gives "X"*2+1.
  Type(panel, Panel::IDC_EXPRESSION, Text(panel, Panel::IDC_EXPRESSION) + L"*2+1");
  EXPECT_TRUE(Enabled(panel, Panel::IDC_SAVE));
  Click(panel, Panel::IDC_SAVE);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(y->ColumnVarMode, CVM_FORMULA);
  ASSERT_NE(y->FormulaSource, nullptr);
  // Y takes X's three cells; row 2 is 3*2+1 = 7.
  EXPECT_EQ(y->GetCellCount(), 3);
  EXPECT_EQ(y->GetValue(2), 7);
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));
  x->SetValue(true, 10, 0);
  // Y follows X without another Save: once X's first value is 10, Y's first is 10*2+1 = 21.
  EXPECT_EQ(y->GetValue(0), 21);

  // Shown again, the formula column counts as unchanged.
  Pick(x->ID);
  // Picking another column and coming back reloads Y, whose stored formula then matches the
  // controls.
  Pick(y->ID);
  EXPECT_EQ(Text(Columns(), Panel::IDC_EXPRESSION), L"\"X\"*2+1");
  EXPECT_FALSE(Enabled(Columns(), Panel::IDC_SAVE));
}

TEST_F(OptionsDialogTest, AFormulaErrorSelectsTheExpressionAndSavesNothing) {
  Open(y->ID);
  Panel* panel = Columns();
  Choose(Combo(panel, Panel::IDC_KIND), 1);
  // "Nope" names no column, so the formula cannot be checked.
  Type(panel, Panel::IDC_EXPRESSION, L"\"Nope\"*2");
  Click(panel, Panel::IDC_SAVE);
  const std::vector<std::wstring> shown = Messages();
  ASSERT_EQ(shown.size(), 1u);
  // The box shows the same text CheckFormula returns for this formula on Y.
  EXPECT_EQ(shown[0], CheckFormula(y->ID, L"\"Nope\"*2"));
  EXPECT_FALSE(shown[0].empty());
  // The whole expression is selected for retyping, Y stays a data column without a formula source,
  // and Save stays enabled for another try.
  EXPECT_TRUE(AllSelected(panel, Panel::IDC_EXPRESSION));
  EXPECT_EQ(y->ColumnVarMode, CVM_DATA);
  EXPECT_EQ(y->FormulaSource, nullptr);
  EXPECT_TRUE(Enabled(panel, Panel::IDC_SAVE));
}

TEST_F(OptionsDialogTest, SwitchingAFormulaColumnAwayAndBackKeepsThePanelModifiedUntilCancel) {
  // An empty result from SetFormula means the formula was accepted; B is then marked as a
  // protected, non-editable formula column.
  ASSERT_EQ(NewFormulaColumnSource(0, false)->SetFormula(b->ID, L"\"A\"+1", false), L"");
  b->ColumnVarMode = CVM_FORMULA;
  b->ColumnProtected = true;
  b->ColumnUserEditable = 0;
  Open(b->ID);
  Panel* panel = Columns();
  EXPECT_EQ(Text(panel, Panel::IDC_EXPRESSION), L"\"A\"+1");
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));
  // Switching to the manual kind opens the column to edits, item 2.
  Choose(Combo(panel, Panel::IDC_KIND), 0);
  EXPECT_EQ(Combo(panel, Panel::IDC_EDITABLE)->GetCurSel(), 2);  // a manual column is open to edits
  Choose(Combo(panel, Panel::IDC_KIND), 1);
  EXPECT_EQ(Text(panel, Panel::IDC_EXPRESSION), L"\"A\"+1");
  // Returning to the calculated kind brings the same expression back, yet Save stays enabled; only
  // Cancel clears the modified state.
  EXPECT_TRUE(Enabled(panel, Panel::IDC_SAVE));
  Click(panel, Panel::IDC_CANCEL_EDITS);
  EXPECT_FALSE(Enabled(panel, Panel::IDC_SAVE));
  // Cancel left B's formula in place: its second row is A's 5 plus 1.
  EXPECT_EQ(b->GetValue(1), 6);
}

TEST_F(OptionsDialogTest, GeneratedValuesAreCheckedByModeAndFillAnEnteredColumn) {
  // Mode 0 steps from start to end by the increment (1 to 5 by 2 gives 1, 3, 5) and refuses equal
  // ends, a zero step or a non-number; mode 1 repeats start as many times as the step says (7
  // three times) and refuses 0.5; mode 3 gives weekday names from start to end.
  struct Case {
    int mode;
    const wchar_t *start, *end, *step;
    int wrong;  // the edit selected with string 276, 0 when accepted
    std::vector<std::wstring> rows;
  } const cases[] = {
      {0, L"1", L"1", L"1", Panel::IDC_START, {}},
      {0, L"1", L"5", L"0", Panel::IDC_STEP, {}},
      {0, L"one", L"5", L"1", Panel::IDC_START, {}},
      {0, L"1", L"5", L"2", 0, {L"1", L"3", L"5"}},
      {1, L"7", L"", L"0.5", Panel::IDC_STEP, {}},
      {1, L"7", L"", L"3", 0, {L"7", L"7", L"7"}},
      {2, L"5", L"3", L"1", Panel::IDC_END, {}},
      {2, L"13", L"12", L"1", Panel::IDC_START, {}},
      {3, L"2", L"4", L"1", 0, {L"Monday", L"Tuesday", L"Wednesday"}},
  };
  Open(y->ID);
  Panel* panel = Columns();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + ToUtf8(c.start));
    // Y is emptied of values and texts before each case, so the counted rows are only this case's.
    y->SetCellCount(0, false);
    y->Texts.clear();
    Choose(Combo(panel, Panel::IDC_GENERATE_MODE), c.mode);
    EXPECT_EQ(Enabled(panel, Panel::IDC_END), c.mode != 1);
    // In mode 1 the step edit is a count, so its label changes and the end edit is disabled.
    EXPECT_EQ(Text(panel, Panel::IDC_STEP_LABEL), c.mode == 1 ? L"Number of: " : L"Increment: ");
    Type(panel, Panel::IDC_START, c.start);
    Type(panel, Panel::IDC_END, c.end);
    Type(panel, Panel::IDC_STEP, c.step);
    Click(panel, Panel::IDC_GENERATE);
    if (c.wrong) {
      EXPECT_EQ(Messages(), std::vector<std::wstring>{L"The parameter is incorrect."});
      EXPECT_TRUE(AllSelected(panel, c.wrong));
      EXPECT_EQ(y->GetCellCount(), 0);
    } else {
      EXPECT_TRUE(Messages().empty());
      std::vector<std::wstring> rows;
      for (int r = 0; r < y->GetCellCount(); ++r) rows.push_back(RowText(y, r));
      EXPECT_EQ(rows, c.rows);
    }
  }
  // Mode 4 needs no start and fills Y with a fixed list of 15 sample liquids.
  Choose(Combo(panel, Panel::IDC_GENERATE_MODE), 4);
  EXPECT_FALSE(Enabled(panel, Panel::IDC_START));
  Click(panel, Panel::IDC_GENERATE);
  EXPECT_EQ(y->GetCellCount(), 15);  // the sample liquids
  EXPECT_EQ(RowText(y, 0), L"Lemon juice");

  // The settings outlive the panel in the profile.
  dialog.reset();
  // The settings are written when the dialog goes: mode 4 was chosen last, and the steps are those
  // typed in the last mode 0 case (2) and the last mode 1 case (3).
  EXPECT_EQ(GetProfileInt(L"GenVar", L"Mode", -1), 4);
  EXPECT_EQ(GetProfileString(L"GenVar", L"StepsStep"), L"2");
  EXPECT_EQ(GetProfileString(L"GenVar", L"ContStep"), L"3");
}

TEST_F(OptionsDialogTest, TheCaretGoesToTheFirstEmptyArgumentSlot) {
  struct Case {
    const wchar_t* formula;
    bool afterVariable;
    int comma, caret;
  } const cases[] = {
      {L"LOG(,)", false, -1, 4},
      {L"LOG( , )", false, -1, 5},
      {L"PI", false, -1, -1},
      {L"SIN(\"X\")", true, -1, -1},
      {L"MOD(\"X\",)", true, -1, 8},
      {L"SUM(\"A\",,...)", true, -1, 8},
      {L"SUM(\"A\",\"B\",...)", true, 12, 12},
      {L"SUM(\"A\"...)", true, 7, 8},
      {L"SUM(,,...)", false, -1, 4},
  };
  for (const Case& c : cases) {
    // PlaceFormulaCaret gives the index where a comma must be inserted and where the caret goes,
    // -1 for none; "MOD("X",)" puts the caret at 8, the empty slot before ")", and "SUM("A"...)"
    // needs a comma at 7 after the closing quote with the caret at 8.
    const FormulaCaret place = PlaceFormulaCaret(c.formula, c.afterVariable);
    EXPECT_EQ(place.comma, c.comma) << ToUtf8(c.formula);
    EXPECT_EQ(place.caret, c.caret) << ToUtf8(c.formula);
  }

  // A second variable besides X, since Y, the column being edited, is never listed.
  TVarColumn* z = AddColumn(DefaultSet(), L"Z");
  Open(y->ID);
  Panel* panel = Columns();
  Choose(Combo(panel, Panel::IDC_KIND), 1);
  ComboBoxControl* functions = Combo(panel, Panel::IDC_FUNCTIONS);
  ComboBoxControl* variables = Combo(panel, Panel::IDC_VARIABLES);
  auto* expression = panel->Item<EditControl>(Panel::IDC_EXPRESSION);
  const auto caret = [&] {
    int start = 0, end = 0;
    expression->GetSel(&start, &end);
    // Gives the caret's index only when nothing is selected, -1 for a selection.
    return start == end ? start : -1;
  };
  Choose(functions, ItemWith(functions, L"LOG(,)"));
  EXPECT_EQ(Text(panel, Panel::IDC_EXPRESSION), L"LOG(,)");
  // The caret lands in the first empty argument, just after "LOG(", and the function list falls
  // back to its heading.
  EXPECT_EQ(caret(), 4);
  EXPECT_EQ(functions->GetCurSel(), 0);
  Choose(variables, ItemWith(variables, L"\"X\""));
  EXPECT_EQ(Text(panel, Panel::IDC_EXPRESSION), L"LOG(\"X\",)");
  // The variable fills that slot and the caret moves to the next one: after "LOG("X"," is index 8.
  EXPECT_EQ(caret(), 8);

  Type(panel, Panel::IDC_EXPRESSION, L"");
  Choose(functions, ItemWith(functions, L"SUM("));
  Choose(variables, ItemWith(variables, L"\"X\""));
  Choose(variables, ItemWith(variables, L"\"" + z->VarObjectName + L"\""));
  EXPECT_EQ(Text(panel, Panel::IDC_EXPRESSION), L"SUM(\"X\",\"Z\",,...)");
  // Each variable fills the current slot and the "..." keeps one empty slot open: in
  // SUM("X","Z",,...) index 12 lies between the two commas.
  EXPECT_EQ(caret(), 12);
  EXPECT_TRUE(Enabled(panel, Panel::IDC_SAVE));
}

// ---------------------------------------------------------------------------------------------
// The data-set panel.

TEST_F(OptionsDialogTest, DataSetNamesAreCheckedWithoutTheirBlanksAndStoredWithThem) {
  // Names are compared with their blanks trimmed, so " Data Set " clashes with the default set's
  // name and blanks alone count as empty, but an accepted name keeps its blanks.
  struct Case {
    const wchar_t* typed;
    const wchar_t* message;  // null when accepted
  } const cases[] = {
      {L"   ", L"Column Name can not be empty."},
      {L"Data Set", L"A Column with the same name already exists."},
      {L" Data Set ", L"A Column with the same name already exists."},
      {L" Run 2 ", nullptr},
  };
  Open(run->ID);
  SetPanel* panel = Sets();
  ASSERT_NE(panel, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typed));
    Type(panel, SetPanel::IDC_NAME, c.typed);
    Click(panel, SetPanel::IDC_SAVE);
    if (c.message) {
      EXPECT_EQ(Messages(), std::vector<std::wstring>{c.message});
      EXPECT_TRUE(AllSelected(panel, SetPanel::IDC_NAME));
      // A refused name leaves the set unchanged and selects the typed name for correction.
      EXPECT_EQ(run->VarObjectName, L"Run");
    } else {
      EXPECT_TRUE(Messages().empty());
      EXPECT_EQ(run->VarObjectName, L" Run 2 ");
      EXPECT_EQ(Tree()->GetItemText(Tree()->GetSelectedItem()), L" Run 2 ");
    }
  }
  // The comments edit enables Save on its own and is saved by the same button.
  Type(panel, SetPanel::IDC_COMMENTS, L"Second try");
  EXPECT_TRUE(Enabled(panel, SetPanel::IDC_SAVE));
  Click(panel, SetPanel::IDC_SAVE);
  EXPECT_EQ(run->VarSetComments, L"Second try");
  EXPECT_FALSE(Enabled(panel, SetPanel::IDC_SAVE));
}

TEST_F(OptionsDialogTest, TheDataSetPanelShowsWhenTheSetWasAddedAndWhetherItIsTheDefault) {
  const char* zone = std::getenv("TZ");
  const std::string kept = zone ? zone : "";
  // With the zone fixed to UTC the stored creation time formats the same on every machine; tzset
  // is needed for the changed TZ to take effect, and the old value is restored, or unset if there
  // was none.
  setenv("TZ", "UTC", 1);
  tzset();
  run->VarSetCreationTime = 1700000000;
  Open(run->ID);
  // The added time shows as month-day-year with a 24-hour clock.
  EXPECT_EQ(Text(Sets(), SetPanel::IDC_ADDED), L"11-14-2023 22:13:20");
  EXPECT_EQ(Text(Sets(), SetPanel::IDC_DEFAULT), L"No");
  Pick(kDefaultVarSetId);
  EXPECT_EQ(Text(Sets(), SetPanel::IDC_DEFAULT), L"Yes");
  if (zone)
    setenv("TZ", kept.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

TEST_F(OptionsDialogTest, EscapeInThePanelReloadsItAndClosesNothing) {
  Open(run->ID);
  SetPanel* panel = Sets();
  Type(panel, SetPanel::IDC_NAME, L"Changed");
  // Escape in the name edit reloads the panel from the set instead of closing anything, so the
  // typed name is gone and Save is disabled.
  QTest::keyClick(panel->Item<EditControl>(SetPanel::IDC_NAME)->LineEdit(), Qt::Key_Escape);
  EXPECT_EQ(Text(panel, SetPanel::IDC_NAME), L"Run");
  EXPECT_FALSE(Enabled(panel, SetPanel::IDC_SAVE));
  EXPECT_TRUE(dialog->IsWindowVisible());
  EXPECT_TRUE(panel->IsWindowVisible());
}

// ---------------------------------------------------------------------------------------------
// The data browser page.

TEST_F(OptionsDialogTest, LeavingAnEditedPanelAsksWhetherToSaveIt) {
  // Cancel keeps the tree and panel on Y with the typed name, No moves to X and drops it, Yes
  // saves "Force" and then moves to X.
  struct Case {
    int answer;
    ObjectId shownAfter;
    const wchar_t* nameAfter;
  } const cases[] = {
      {IDCANCEL, 0, L"Y"},  // 0: stays on Y
      {IDNO, kDefaultColumnXId, L"Y"},
      {IDYES, kDefaultColumnXId, L"Force"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Open(y->ID);
    Type(Columns(), Panel::IDC_NAME, L"Force");
    // The answer is set before Pick because the question is shown while the clock advances inside
    // it.
    dialoghook::Answer(c.answer);
    Pick(x->ID);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to save the modified options ?"});
    const ObjectId shown = c.shownAfter ? c.shownAfter : y->ID;
    EXPECT_EQ(SelectedInTree(), shown);
    EXPECT_EQ(Page()->GetSelectedObjectId(), shown);
    EXPECT_EQ(y->VarObjectName, c.nameAfter);
    EXPECT_EQ(Text(Columns(), Panel::IDC_NAME), c.answer == IDCANCEL ? L"Force" : L"X");
    // Each case ends with a fresh start: the dialog is destroyed and Y's name put back.
    dialog.reset();
    y->VarObjectName = L"Y";
  }
}

// The cases run in order on shared state: B's deletion shows its previous sibling A, A's deletion
// is then possible, and Run goes last.
TEST_F(OptionsDialogTest, DeletionsAreRefusedOrAskedAndTheNeighbourIsShownAfterwards) {
  TVarColumn* time = AddColumn(DefaultSet(), L"Time", {}, CVM_TIME, L"s");
  TVarColumn* sensor = AddColumn(DefaultSet(), L"Voltage", {}, CVM_SENSOR, L"V");
  struct Case {
    ObjectId selected;
    int answer;
    std::vector<std::wstring> messages;
    bool deleted;
    ObjectId shownAfter;
  } const cases[] = {
      {kDefaultVarSetId, IDYES, {L"The default Data Set can not be deleted."}, false, kDefaultVarSetId},
      {time->ID, IDYES, {L"The Time Column can not be deleted."}, false, time->ID},
      {sensor->ID, IDYES, {L"The Sensor Column can not be deleted, please Set Up Sensors."}, false, sensor->ID},
      {b->ID, IDNO, {L"Do you want to delete Data Column \"B\" ?"}, false, b->ID},
      {b->ID, IDYES, {L"Do you want to delete Data Column \"B\" ?"}, true, a->ID},  // the previous sibling
      {a->ID, IDYES, {L"Do you want to delete Data Column \"A\" ?"}, true, kDefaultVarSetId},
      {run->ID,
       IDYES,
       {L"Could you want to delete Data Set \"Run\" and all Column belonging to it ?"},
       true,
       kDefaultVarSetId},
  };
  Open(kDefaultVarSetId);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    Pick(c.selected);
    dialoghook::Answer(c.answer);
    Click(Page(), CVarTreeOptionXDlg::IDC_DELETE);
    // After a deletion the selection moves, and the panel needs its 150 ms to follow.
    testclock::Advance(150);
    EXPECT_EQ(Messages(), c.messages);
    // An object is gone from the document exactly when the case expects it deleted.
    EXPECT_EQ(FindObject(c.selected) == nullptr, c.deleted);
    EXPECT_EQ(SelectedInTree(), c.shownAfter);
    EXPECT_EQ(Page()->GetSelectedObjectId(), c.shownAfter);
  }
}

TEST_F(OptionsDialogTest, ARefusedDeletionKeepsTheQuestionForTheEditedPanel) {
  TVarColumn* time = AddColumn(DefaultSet(), L"Time", {}, CVM_TIME, L"s");
  Open(y->ID);
  Type(Columns(), Panel::IDC_NAME, L"Edited");
  // Selected without advancing the clock, so the delayed switch away from the edited Y is still
  // pending when Delete is pressed.
  Tree()->SelectItem(TreeItemByData(*Tree(), time->ID, TVI_ROOT));
  Click(Page(), CVarTreeOptionXDlg::IDC_DELETE);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"The Time Column can not be deleted."});
  // The refused deletion does not drop the pending switch: once the clock advances it asks about
  // the edited panel, and cancelling keeps Y with its edit.
  dialoghook::Answer(IDCANCEL);
  testclock::Advance(150);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to save the modified options ?"});
  EXPECT_EQ(SelectedInTree(), y->ID);
  EXPECT_EQ(Text(Columns(), Panel::IDC_NAME), L"Edited");
}

TEST_F(OptionsDialogTest, ANewColumnGoesIntoTheSelectedSetOrTheDefaultOne) {
  struct Case {
    ObjectId selected;  // 0: nothing
    TVarSet* into;
  } const cases[] = {{0, DefaultSet()}, {run->ID, run}, {a->ID, run}};
  for (const Case& c : cases) {
    Open(kDefaultVarSetId);
    Tree()->SelectItem(c.selected ? TreeItemByData(*Tree(), c.selected, TVI_ROOT) : 0);
    TVarSet* into = c.into;
    const std::size_t before = into->VarColumns.size();
    Click(Page(), CVarTreeOptionXDlg::IDC_NEW_COLUMN);
    ASSERT_EQ(into->VarColumns.size(), before + 1);
    const TVarColumn* made = into->VarColumns.back();
    // The new column becomes the selection and the column panel shows it.
    EXPECT_EQ(SelectedInTree(), made->ID);
    EXPECT_EQ(Text(Columns(), Panel::IDC_NAME), made->VarObjectName);
    EXPECT_TRUE(Columns()->IsWindowVisible());
    dialog.reset();
  }
  // A seventeenth column is refused.
  Open(run->ID);
  while (run->VarColumns.size() < 16) AddColumn(run, L"More");
  Click(Page(), CVarTreeOptionXDlg::IDC_NEW_COLUMN);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"You can not add more Data Columns in this Data Set."});
  EXPECT_EQ(run->VarColumns.size(), 16u);
}

TEST_F(OptionsDialogTest, NewDataSetsAreCopiesAndThePageRestsWhileCollecting) {
  Open(kDefaultVarSetId);
  Click(Page(), CVarTreeOptionXDlg::IDC_NEW_SET);
  // The default set, Run and the new set; the new one is named "Data Set 1".
  ASSERT_EQ(doc->Document.VarSets.size(), 3u);
  EXPECT_EQ(doc->Document.VarSets.back()->VarObjectName, L"Data Set 1");

  doc->SetCollectState(CollectState::Collecting);
  // While collecting, the three buttons and the whole page are disabled.
  for (int id : {CVarTreeOptionXDlg::IDC_NEW_SET, CVarTreeOptionXDlg::IDC_NEW_COLUMN, CVarTreeOptionXDlg::IDC_DELETE})
    EXPECT_FALSE(Enabled(Page(), id));
  EXPECT_FALSE(Page()->IsWindowEnabled());
  // The command is sent straight to the page, past its disabled button, and still adds no set, so
  // the page's own handling refuses while collecting.
  SendMessage(Page()->GetSafeHwnd(), WM_COMMAND, MakeWParam(CVarTreeOptionXDlg::IDC_NEW_SET, BN_CLICKED), 0);
  EXPECT_EQ(doc->Document.VarSets.size(), 3u);
  doc->SetCollectState(CollectState::Idle);
  EXPECT_TRUE(Page()->IsWindowEnabled());
  EXPECT_TRUE(Enabled(Page(), CVarTreeOptionXDlg::IDC_DELETE));
}

// ---------------------------------------------------------------------------------------------
// The dialog.

TEST_F(OptionsDialogTest, ItReopensOnThePageAndColumnItClosedOn) {
  CRuvaOptionXDlg first;
  // With the profile keys cleared, a new dialog defaults to the sensor page and no object.
  EXPECT_EQ(first.pageType, kSensorPage);
  EXPECT_EQ(first.objectId, 0u);
  first.pageType = kVarTreePage;
  dialoghook::OnNextModal([&](Handle h) {
    auto* dlg = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h));
    CVarSetListTree* tree = dlg->VarTreePage()->Tree();
    EXPECT_EQ(tree->ObjectIdOf(tree->GetSelectedItem()), kDefaultVarSetId);
    tree->SelectItem(TreeItemByData(*tree, a->ID, TVI_ROOT));
    testclock::Advance(150);
    // Closing with IDCLOSE makes DoModal return IDOK and stores the page and the selected object.
    ClickDlgButton(h, IDCLOSE);
  });
  EXPECT_EQ(first.DoModal(), IDOK);
  EXPECT_EQ(GetProfileInt(L"UI", L"VodOption_Type", -1), kVarTreePage);
  std::vector<std::uint8_t> stored;
  ASSERT_TRUE(GetProfileBinary(L"UI", L"VodOption_SelItemData", stored));
  EXPECT_EQ(stored,
            (std::vector<std::uint8_t>{static_cast<std::uint8_t>(a->ID), static_cast<std::uint8_t>(a->ID >> 8), 0, 0}));

  ObjectId shown = 0;
  dialoghook::OnNextModal([&](Handle h) {
    auto* dlg = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h));
    EXPECT_EQ(dlg->CurrentPage(), kVarTreePage);
    EXPECT_EQ(dlg->TaskPanel()->GetSelectedItem(), kVarTreePage);
    shown = dlg->VarTreePage()->GetSelectedObjectId();
    EXPECT_EQ(dlg->VarTreePage()->ColumnPanel()->GetDlgItem(Panel::IDC_NAME)->GetWindowText(), L"A");
  });
  // The options command reopens on the stored page, selects the stored object and shows it in the
  // panel.
  CRuvaOptionXDlg::RunForCommand(ID_OPTIONS);
  EXPECT_EQ(shown, a->ID);

  // Another page stores no object; a stored value shorter than four bytes is none.
  WriteProfileBinary(L"UI", L"VodOption_SelItemData", {static_cast<std::uint8_t>(a->ID), 0});
  // A stored object shorter than four bytes reads as no object, and a stored page type of 7 falls
  // back to the sensor page.
  EXPECT_EQ(CRuvaOptionXDlg().objectId, 0u);
  WriteProfileInt(L"UI", L"VodOption_Type", 7);
  EXPECT_EQ(CRuvaOptionXDlg().pageType, kSensorPage);
}

TEST_F(OptionsDialogTest, TheCommandsChooseThePage) {
  // The stored page is set to the data browser before each case, so only ID_OPTIONS follows it
  // while the other commands pick their own page.
  WriteProfileInt(L"UI", L"VodOption_Type", kVarTreePage);
  struct Case {
    unsigned command;
    int page;
  } const cases[] = {
      {ID_OPTIONS, kVarTreePage},
      {ID_SET_UP_SENSORS, kSensorPage},
      {ID_DATA_COLLECTION, kCollectPage},
      {ID_DATA_BROWSER, kVarTreePage},
  };
  for (const Case& c : cases) {
    int page = -1;
    dialoghook::OnNextModal([&](Handle h) {
      page = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h))->CurrentPage();
      ClickDlgButton(h, IDCLOSE);
    });
    EXPECT_EQ(CRuvaOptionXDlg::RunForCommand(c.command), IDOK);
    EXPECT_EQ(page, c.page) << c.command;
    WriteProfileInt(L"UI", L"VodOption_Type", kVarTreePage);
  }
}

TEST_F(OptionsDialogTest, SwitchingFromAModifiedPageAsksAndCancelStays) {
  struct Case {
    int answer;
    int pageAfter;
    const wchar_t* nameAfter;
  } const cases[] = {
      {IDCANCEL, kVarTreePage, L"Y"},
      {IDNO, kSensorPage, L"Y"},
      {IDYES, kSensorPage, L"Force"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Open(y->ID);
    Type(Columns(), Panel::IDC_NAME, L"Force");
    // The page does not switch at once; the question comes when the clock advances 100 ms, so the
    // answer can still be set after the click.
    dialog->TaskPanel()->ClickItem(kSensorPage);
    EXPECT_TRUE(Messages().empty());  // the page waits 100 ms
    dialoghook::Answer(c.answer);
    testclock::Advance(100);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to save the modified options?"});
    // Cancel keeps the data browser page; No and Yes move to the sensor page, and only Yes saves
    // the name.
    EXPECT_EQ(dialog->CurrentPage(), c.pageAfter);
    EXPECT_EQ(dialog->TaskPanel()->GetSelectedItem(), c.pageAfter);
    EXPECT_EQ(Page()->IsWindowVisible(), c.pageAfter == kVarTreePage);
    EXPECT_EQ(y->VarObjectName, c.nameAfter);
    dialog.reset();
    y->VarObjectName = L"Y";
  }
  // Unmodified, the page changes without a word, and back on the data browser it shows what it
  // showed.
  Open(a->ID);
  dialog->TaskPanel()->ClickItem(kCollectPage);
  testclock::Advance(100);
  EXPECT_EQ(dialog->CurrentPage(), kCollectPage);
  // Back on the data browser after an unmodified switch, the tree still selects A.
  dialog->TaskPanel()->ClickItem(kVarTreePage);
  testclock::Advance(100);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Page()->IsWindowVisible());
  EXPECT_EQ(SelectedInTree(), a->ID);
}

TEST_F(OptionsDialogTest, TheCollectionPageAsksBeforeItsChangesAreLeft) {
  // The collection document provides the options the collect page edits and must outlive each
  // dialog; NewDocument gives its default options.
  CCollectionDoc collection;  // the application document while it lives
  collection.Document.NewDocument();
  struct Case {
    int answer;
    int pageAfter;
    bool smoothing;  // in the document afterwards
  } const cases[] = {{IDCANCEL, kCollectPage, true}, {IDNO, kVarTreePage, true}, {IDYES, kVarTreePage, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    dialog = std::make_unique<CRuvaOptionXDlg>();
    dialog->pageType = kCollectPage;
    ASSERT_TRUE(dialog->Create());
    auto* page = dynamic_cast<CCollectOptionXDlg*>(&dialog->Page(kCollectPage)->Window());
    ASSERT_NE(page, nullptr);
    // The page starts with an edited copy equal to the document's options, so Save is disabled
    // until the oversampling pick.
    EXPECT_TRUE(page->edited.Equals(collection.Document.CollectionOption));
    EXPECT_FALSE(page->GetDlgItem(CCollectOptionXDlg::IDC_SAVE)->IsWindowEnabled());
    Choose(Combo(page, CCollectOptionXDlg::IDC_OVERSAMPLING), 1);
    EXPECT_TRUE(page->GetDlgItem(CCollectOptionXDlg::IDC_SAVE)->IsWindowEnabled());
    dialog->TaskPanel()->ClickItem(kVarTreePage);
    dialoghook::Answer(c.answer);
    testclock::Advance(100);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to save the modified options?"});
    EXPECT_EQ(dialog->CurrentPage(), c.pageAfter);
    // Smoothing changes in the document only when Yes saves the page's edit; after No the page is
    // reloaded from the document.
    EXPECT_EQ(collection.Document.CollectionOption.Smoothing, c.smoothing);
    if (c.answer == IDNO) {
      EXPECT_EQ(Combo(page, CCollectOptionXDlg::IDC_OVERSAMPLING)->GetCurSel(), 0) << "reloaded";
    }
    dialog.reset();
    // Smoothing is put back so the next case starts from the same options.
    collection.Document.CollectionOption.Smoothing = true;
  }
}

TEST_F(OptionsDialogTest, CloseAsksAboutAModifiedPageWhileEscapeEndsAtOnce) {
  dialoghook::OnNextModal([&](Handle h) {
    auto* dlg = dynamic_cast<CRuvaOptionXDlg*>(FromHandle(h));
    Panel* panel = dlg->VarTreePage()->ColumnPanel();
    // The name is changed inside the modal dialog, so Close finds the data browser modified.
    SetDlgItemText(panel->GetSafeHwnd(), Panel::IDC_NAME, L"Force");
    dialoghook::Answer(IDCANCEL);
    ClickDlgButton(h, IDCLOSE);  // asked, and cancelled: the dialog stays
    EXPECT_TRUE(dlg->IsWindowVisible());
    // Escape in the tree closes at once without asking, and the modal run returns IDCANCEL.
    QTest::keyClick(dlg->VarTreePage()->Tree()->Tree(), Qt::Key_Escape);
    EXPECT_FALSE(dlg->IsWindowVisible());
  });
  EXPECT_EQ(CRuvaOptionXDlg::RunOnDataBrowser(y->ID), IDCANCEL);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to save the modified options?"});
  // Neither the cancelled question nor Escape saved the typed name.
  EXPECT_EQ(y->VarObjectName, L"Y");
}

// ---------------------------------------------------------------------------------------------

TEST_F(OptionsDialogTest, EveryPageRendersInEveryLanguageAndTheTabletLayout) {
  // A formula column, a sensor column with a sensor type that has ranges, and set comments give
  // each panel content to draw.
  ASSERT_EQ(NewFormulaColumnSource(0, false)->SetFormula(b->ID, L"\"A\"*2", false), L"");
  b->ColumnVarMode = CVM_FORMULA;
  TVarColumn* sensor = AddColumn(DefaultSet(), L"Voltage", {}, CVM_SENSOR, L"V");
  for (int id = 1; id < 100; ++id)
    if (const SensorType* t = FindSensorType(id); t && !t->Ranges.empty()) {
      sensor->ColumnSensorHWID = id;
      break;
    }
  run->VarSetComments = L"Second run with the cart";
  struct Shot {
    const char* name;
    ObjectId object;
  } const shots[] = {{"options_column", y->ID},
                     {"options_formula", b->ID},
                     {"options_sensor", sensor->ID},
                     {"options_dataset", run->ID}};
  for (const Shot& shot : shots) {
    // RenderDialog is given a factory so it can build a fresh dialog, set on the data browser with
    // this shot's object, for each render.
    RenderDialog(shot.name, [&] {
      auto dlg = std::make_unique<CRuvaOptionXDlg>();
      dlg->pageType = kVarTreePage;
      dlg->objectId = shot.object;
      return dlg;
    });
  }
  CCollectionDoc collection;
  collection.Document.NewDocument();
  for (const int page : {kCollectPage, kSensorPage})
    RenderDialog(page == kCollectPage ? "options_collection" : "options_sensors", [&] {
      auto dlg = std::make_unique<CRuvaOptionXDlg>();
      dlg->pageType = page;
      return dlg;
    });
}

}  // namespace
