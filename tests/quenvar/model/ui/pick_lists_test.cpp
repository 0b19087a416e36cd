// Pick lists in real combo boxes of a dialog: texts, item data, selection and tips read back by
// control id after the fill, the column list over a small experiment. What the lists hold and
// why is left to formula_lists_test.cpp; the sampling lists' combos to tests/quenvar/acquisition/ui.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/core/string_table.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/tip_combo.h"
#include "quenvar/model/ui/pick_lists.h"
#include "tests/quenvar/model/model_fixture.h"
#include "tests/support/test_support.h"

namespace {

// Control ids of the two combos. They are registered with UseControl before Create and looked up
// again through Item.
enum { kFunctionList = 1401, kVariableList = 1402 };

// A combo as a reader of the dialog sees it.
struct ComboContent {
  // Holds one entry per item in item order; data keeps each item's data at the same index as its
  // text.
  std::vector<std::wstring> texts;
  std::vector<std::intptr_t> data;
  int selection = -1;
};

class PickListTest : public model_test::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // Static, so the string tables load once per test program; each later SetUp only checks the
    // stored result, which must be 3 tables.
    static const bool loaded = platform::LoadStringTables(":/quenvar/strings") == 3;
    ASSERT_TRUE(loaded);
    platform::SetLanguage(platform::Language::English);
    platform::SetDialogFolder(testing_support::TestData("quenvar/model/ui/dialogs"));
    platform::dialoghook::Reset();
    // Registering both ids before Create builds them as tip combos, and the cast in TipCombo
    // relies on that.
    dialog.UseControl(kFunctionList, &platform::CTTComboBox::Make);
    dialog.UseControl(kVariableList, &platform::CTTComboBox::Make);
    ASSERT_TRUE(dialog.Create());
  }
  void TearDown() override {
    platform::dialoghook::Reset();
    // Deletes widgets queued for deferred deletion before the base fixture tears down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ModelTest::TearDown();
  }

  platform::ComboBoxControl& Combo(int id) {
    auto* combo = dialog.Item<platform::ComboBoxControl>(id);
    EXPECT_NE(combo, nullptr) << id;
    return *combo;
  }
  platform::CTTComboBox& TipCombo(int id) { return *dialog.Item<platform::CTTComboBox>(id); }

  // Reads every item's text and data through the plain combo interface, then the current
  // selection, which is -1 when nothing is selected.
  ComboContent Read(int id) {
    ComboContent content;
    platform::ComboBoxControl& combo = Combo(id);
    for (int i = 0; i < combo.GetCount(); ++i) {
      content.texts.push_back(combo.GetLBText(i));
      content.data.push_back(static_cast<std::intptr_t>(combo.GetItemData(i)));
    }
    content.selection = combo.GetCurSel();
    return content;
  }

  platform::Dialog dialog{300};
};

TEST_F(PickListTest, FunctionComboShowsEachEntrysTipOnHover) {
  platform::CTTComboBox& combo = TipCombo(kFunctionList);
  FillFormulaFunctionCombo(combo);
  const ComboContent functions = Read(kFunctionList);
  // The list has 42 items: a prompt with no tip at index 0, then entries that join a name and a
  // short description. Index 2 is SIN, and the last item, 41, carries PI's tip.
  ASSERT_EQ(functions.texts.size(), 42u);
  EXPECT_EQ(functions.texts[0], L"Functions...");
  EXPECT_EQ(functions.texts[2], L"SIN()    -Sine");
  EXPECT_EQ(functions.selection, 0);
  EXPECT_EQ(combo.ItemTip(0), L"");
  EXPECT_EQ(combo.ItemTip(41), L"PI    -Pi");

  // Opens the list and waits up to 2000 ms for the view. A mouse move to the centre of row 2 then
  // checks that the shared tip shows that row's long text.
  combo.ShowDropDown(true);
  QAbstractItemView* view = combo.Combo()->view();
  ASSERT_TRUE(testing_support::PumpUntil([&] { return view->isVisible(); }, 2000));
  const QPoint p = view->visualRect(view->model()->index(2, 0)).center();
  QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &move);
  EXPECT_TRUE(platform::CTTComboBox::TipVisible());
  EXPECT_EQ(platform::CTTComboBox::TipText(), L"SIN(number)-Returns the sine of the given angle");
  combo.ShowDropDown(false);
}

TEST_F(PickListTest, VariableComboListsTheOtherColumnsWithTheirIds) {
  TVarSet* first = AddSet(2, L"Data Set");
  AddColumn(first, L"A", {}, CVM_DATA, 4);
  AddColumn(first, L"B", {}, CVM_DATA, 5);
  AddColumn(first, L"F", {}, CVM_FORMULA, 101);
  AddColumn(AddSet(102, L"S"), L"C", {}, CVM_DATA, 103);

  // Column 101 is the one the list is filled for, so it is left out. A and B of set 2 appear as
  // bare quoted names, while C of set S gets its set name and a colon. Each item's data is the
  // column id, and the prompt's is 0.
  FillFormulaVariableCombo(Combo(kVariableList), doc.sets, 101);
  const ComboContent variables = Read(kVariableList);
  EXPECT_EQ(variables.texts, (std::vector<std::wstring>{L"Variables(Columns)...", L"\"A\"", L"\"B\"", L"\"S:C\""}));
  EXPECT_EQ(variables.data, (std::vector<std::intptr_t>{0, 4, 5, 103}));
  EXPECT_EQ(variables.selection, 0);
}

TEST_F(PickListTest, ATipComboTakesTheTipsOfTheNewItemsOnly) {
  ListItems first;
  first.Add(L"a", 1, L"tip a");
  first.Add(L"b", 2, L"tip b");
  FillCombo(Combo(kFunctionList), first);
  ListItems second;
  second.Add(L"c", 3);
  second.Add(L"d", 4, L"tip d");
  second.Selection = 1;
  // The second fill replaces both items and tips. Item 0 is now c, which has no tip, so the
  // earlier tip a must not carry over; Selection picks item 1.
  FillCombo(Combo(kFunctionList), second);
  EXPECT_EQ(TipCombo(kFunctionList).ItemTip(0), L"");
  EXPECT_EQ(TipCombo(kFunctionList).ItemTip(1), L"tip d");
  EXPECT_EQ(Read(kFunctionList).selection, 1);
}

}  // namespace
