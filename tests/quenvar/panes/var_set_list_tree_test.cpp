// The data-set tree over a real experiment: it fills itself from the document and then follows the
// document's own operations (columns erased, added, renamed; data sets cloned, renamed, deleted)
// through the broadcasts they send, never re-ordering what it shows; in check mode the boxes
// toggle under injected clicks. The data browser that hosts it is tested in the shell's tests.
#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/window_helpers.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/panes/var_set_list_tree.h"
#include "tests/quenvar/panes/pane_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// Builds a small experiment for every test: the default set's columns X and Y, and a second set
// "Run" with columns A (units V) and B. The tree is created only when a test calls MakeTree, with
// or without check boxes, so each test first arranges the document and then chooses when the tree
// fills itself. Tests read the tree back through Shown, which flattens root items and their
// children into one string, and through ItemOf and QtItem, which turn an object id into the tree's
// own item and into the underlying Qt item. Click points come from the Qt style's geometry, so the
// mouse tests hit either the check indicator or the label.
class VarSetListTreeTest : public pane_test::PaneTest {
 protected:
  void SetUp() override {
    PaneTest::SetUp();
    x = Column(kDefaultColumnXId);
    y = Column(kDefaultColumnYId);
    run = AddSet(L"Run");
    a = AddColumn(run, L"A", {}, CVM_DATA, L"V");
    b = AddColumn(run, L"B");
  }
  void TearDown() override {
    // The tree is destroyed before the base fixture's teardown, so it unregisters from document
    // objects that still exist; the last test shows that destroying it removes it from every
    // listener set.
    tree.reset();
    PaneTest::TearDown();
  }
  CVarSetListTree& MakeTree(bool checks) {
    tree = std::make_unique<CVarSetListTree>(nullptr, 1077, checks);
    // The widget is sized and shown so that visualItemRect returns real rectangles; the click
    // tests compute their points from those rectangles.
    tree->Widget()->resize(240, 320);
    tree->Widget()->show();
    tree->PreSubclassWindow();
    return *tree;
  }
  // "Data Set[X,Y] Run[A (V),B]": every item's text in tree order.
  std::wstring Shown() const {
    std::wstring text;
    for (TreeItem set = tree->GetRootItem(); set; set = tree->GetNextSiblingItem(set)) {
      if (!text.empty()) text += L" ";
      text += tree->GetItemText(set) + L"[";
      // The comma goes only between siblings, so the last column has none and a set with no
      // columns prints as "Name[]".
      for (TreeItem c = tree->GetChildItem(set); c; c = tree->GetNextSiblingItem(c))
        text += tree->GetItemText(c) + (tree->GetNextSiblingItem(c) ? L"," : L"");
      text += L"]";
    }
    return text;
  }
  TreeItem ItemOf(ObjectId id) const { return TreeItemByData(*tree, id, TVI_ROOT); }
  QTreeWidgetItem* QtItem(ObjectId id) const {
    const QString name = QString::fromStdWString(tree->GetItemText(ItemOf(id)));
    // The match is on exact text, so this returns the first item in tree order that carries the
    // name, or null if none does; two items with the same text cannot be told apart here.
    for (QTreeWidgetItem* i : tree->Tree()->findItems(name, Qt::MatchExactly | Qt::MatchRecursive)) return i;
    return nullptr;
  }
  // Where a person clicks: the item's check box, or the middle of its text.
  QPoint CheckBoxPoint(ObjectId id) const {
    QTreeWidget* t = tree->Tree();
    QStyleOptionViewItem option;
    option.initFrom(t);
    option.rect = t->visualItemRect(QtItem(id));
    // The style places a check indicator only for an item whose features declare one, so the flag
    // is set before the indicator rectangle is asked for.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    return t->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, t).center();
  }
  QPoint LabelPoint(ObjectId id) const { return tree->Tree()->visualItemRect(QtItem(id)).center(); }

  std::unique_ptr<CVarSetListTree> tree;
  // These point into the document that the fixture owns; the tree never owns them.
  TVarColumn* x = nullptr;
  TVarColumn* y = nullptr;
  TVarSet* run = nullptr;
  TVarColumn* a = nullptr;
  TVarColumn* b = nullptr;
};

TEST_F(VarSetListTreeTest, ItListsTheDataSetsAndTheirColumnsWithTheirIdsExpanded) {
  MakeTree(false);
  EXPECT_EQ(Shown(), L"Data Set[X,Y] Run[A (V),B]");
  const TreeItem first = tree->GetRootItem();
  EXPECT_EQ(tree->ObjectIdOf(first), kDefaultVarSetId);
  EXPECT_EQ(tree->ObjectIdOf(tree->GetChildItem(first)), kDefaultColumnXId);
  EXPECT_EQ(tree->ObjectIdOf(tree->GetNextSiblingItem(first)), run->ID);
  // Data sets are expanded on creation, which is why Shown and the click points can reach the
  // column rows without expanding anything first.
  EXPECT_TRUE(QtItem(run->ID)->isExpanded());
  // The tree was made without check boxes, so every item reads unchecked.
  EXPECT_FALSE(tree->GetCheck(ItemOf(a->ID)));
}

// Each row: what the document does, and the tree afterwards.
TEST_F(VarSetListTreeTest, ItFollowsTheDocumentsOwnOperationsWithoutReorderingItems) {
  struct Step {
    const char* what;
    std::function<void()> act;
    const wchar_t* shown;
  };
  // AddEnteredColumn writes the new column's id here; an empty returned string means the column
  // was added.
  ObjectId added = 0;
  // The rows run in order on one tree, and each expectation builds on the ones before it: "Force
  // (N)" from the third row is still shown in the last.
  const Step steps[] = {
      {"a column erased", [&] { doc->EraseVarColumn(a->ID); }, L"Data Set[X,Y] Run[B]"},
      {"a column added to the second set", [&] { EXPECT_EQ(doc->AddEnteredColumn(run->ID, added), L""); },
       L"Data Set[X,Y] Run[B,Column1]"},
      {"a column renamed with units",
       [&] {
         // The rename goes through a copy that is passed to the document, so the change arrives as
         // the document's own broadcast and not as a direct edit of y.
         TVarColumnX copy;
         copy.Assign(*y, true);
         copy.VarObjectName = L"Force";
         copy.ColumnUnits = L"N";
         doc->ApplyColumnOptions(copy);
       },
       L"Data Set[X,Force (N)] Run[B,Column1]"},
      {"a data set renamed",
       [&] {
         TVarSetX copy;
         copy.Assign(*run, true);
         copy.VarObjectName = L"Second run";
         doc->ApplyVarSetOptions(copy);
       },
       L"Data Set[X,Force (N)] Second run[B,Column1]"},
      {"the columns of a set change places",
       [&] {
         // The columns are swapped in place and announced with BC_SET_COLUMNS. The expected text
         // stays "B,Column1", which shows that the tree keeps its own order and does not rebuild
         // from the new one.
         std::swap(run->VarColumns[0], run->VarColumns[1]);
         PublishChange(run, BC_SET_COLUMNS);
       },
       L"Data Set[X,Force (N)] Second run[B,Column1]"},
      {"the default set cloned", [&] { EXPECT_EQ(doc->CloneDefaultVarSet(), L""); },
       L"Data Set[X,Force (N)] Second run[B,Column1] Data Set 1[X,Force (N)]"},
      {"a data set deleted", [&] { doc->DeleteVarSet(run->ID); }, L"Data Set[X,Force (N)] Data Set 1[X,Force (N)]"},
  };
  // The tree is built after the rows are defined but before any of them runs, so it starts from
  // the fixture's document.
  MakeTree(false);
  for (const Step& step : steps) {
    step.act();
    EXPECT_EQ(Shown(), step.shown) << step.what;
  }
}

TEST_F(VarSetListTreeTest, AnErasedColumnLeavesTheOtherItemsSelectionAndChecksAlone) {
  MakeTree(true);
  tree->CheckObjectItem(b->ID);
  tree->CheckObjectItem(x->ID);
  // Y is selected so the test can show that erasing the unrelated column A moves neither the
  // selection nor the checks.
  tree->SelectItem(ItemOf(y->ID));
  doc->EraseVarColumn(a->ID);
  EXPECT_EQ(tree->ObjectIdOf(tree->GetSelectedItem()), y->ID);
  // B was checked before X, but the result follows tree order: X under the default set first, then
  // B under Run.
  EXPECT_EQ(tree->CheckedColumnIds(), (std::vector<ObjectId>{x->ID, b->ID}));
}

TEST_F(VarSetListTreeTest, CheckingAnObjectKeepsTheOthersAndTheCheckedColumnsComeInTreeOrder) {
  MakeTree(true);
  tree->CheckObjectItem(b->ID);
  // Checking Run does not check its columns: A stays out of the result, and B keeps the check it
  // already had.
  tree->CheckObjectItem(run->ID);
  tree->CheckObjectItem(x->ID);
  // Id 999 matches no item, so the call changes nothing and the expected list is unaffected.
  tree->CheckObjectItem(999);  // no item: nothing
  EXPECT_TRUE(tree->GetCheck(ItemOf(run->ID)));
  EXPECT_TRUE(tree->GetCheck(ItemOf(b->ID)));
  // Data sets in order, their columns in order; a checked data set is no column.
  EXPECT_EQ(tree->CheckedColumnIds(), (std::vector<ObjectId>{x->ID, b->ID}));
}

TEST_F(VarSetListTreeTest, ClicksOnTheBoxToggleItWhileClicksOnTheTextOnlySelect) {
  MakeTree(true);
  QWidget* viewport = tree->Tree()->viewport();
  // A left click on the box both toggles the check and selects the item; the second click on the
  // same box clears the check again.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, CheckBoxPoint(a->ID));
  EXPECT_TRUE(tree->GetCheck(ItemOf(a->ID)));
  EXPECT_EQ(tree->GetSelectedItem(), ItemOf(a->ID));
  QTest::mouseClick(viewport, Qt::LeftButton, {}, CheckBoxPoint(a->ID));
  EXPECT_FALSE(tree->GetCheck(ItemOf(a->ID)));

  // A click in the middle of the label selects B but leaves it unchecked.
  QTest::mouseClick(viewport, Qt::LeftButton, {}, LabelPoint(b->ID));
  EXPECT_EQ(tree->GetSelectedItem(), ItemOf(b->ID));
  EXPECT_FALSE(tree->GetCheck(ItemOf(b->ID)));
  // A right click on the label also moves the selection and does not check the item.
  QTest::mouseClick(viewport, Qt::RightButton, {}, LabelPoint(x->ID));
  EXPECT_EQ(tree->GetSelectedItem(), ItemOf(x->ID));
  EXPECT_FALSE(tree->GetCheck(ItemOf(x->ID)));
}

TEST_F(VarSetListTreeTest, AGoneTreeNoLongerListensToWhatItShowed) {
  MakeTree(false);
  // The handle is read before the reset, because afterwards there is no tree to ask for it.
  const Handle handle = tree->GetSafeHwnd();
  EXPECT_EQ(run->ListeningWindows().count(handle), 1u);
  EXPECT_EQ(a->ListeningWindows().count(handle), 1u);
  tree.reset();
  EXPECT_EQ(run->ListeningWindows().count(handle), 0u);
  EXPECT_EQ(a->ListeningWindows().count(handle), 0u);
  // The document itself also drops the handle, not just the set and the column the tree displayed.
  EXPECT_EQ(doc->Document.ListeningWindows().count(handle), 0u);
}

}  // namespace
