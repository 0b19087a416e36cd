// Template dialogs driven only by control ids: texts, selections, clicks, the notifications the
// dialog hears, modal runs under the dialog hook, and template lookup by language and layout.
// Drawing, the numeric edit and the tip combo have their own files.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QtTest/QTest>

#include "platform/core/text.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/numeric_edit.h"
#include "platform/ui/task_panel.h"
#include "platform/ui/window_helpers.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/mouse_wheel.h"

using namespace platform;

namespace {

// Drives template 100: OnInitDialog fills the colour combo and sets the first radio and the
// slider, OnOK reads the controls back and ends the dialog only when a name was given, and
// OnCancel ends it only on a Yes.
class ColumnDialog : public Dialog {
 public:
  ColumnDialog() : Dialog(100) {}

  // Every (id, code) that OnCommand heard, in order, before it is passed on to Dialog's own
  // handling.
  std::vector<std::pair<int, unsigned>> commands;
  std::wstring name;
  std::uintptr_t colour = 0;
  bool points = false;
  // Index of the checked radio among 1011 to 1013; stays -1 unless OnOK got as far as reading
  // them.
  int lineStyle = -1;

 protected:
  bool OnInitDialog() override {
    auto* combo = Item<ComboBoxControl>(1008);
    const std::pair<const wchar_t*, std::uintptr_t> colours[] = {
        {L"Black", 0x000000}, {L"Red", 0x0000FF}, {L"Blue", 0xFF0000}};
    // AddString's returned index is used for SetItemData, so each colour's data stays with its own
    // row.
    for (const auto& [text, data] : colours) combo->SetItemData(combo->AddString(text), data);
    // This selection sends no CBN_SELCHANGE to the dialog, which the count of one for 1008 in the
    // first test relies on.
    combo->SetCurSel(0);
    // 1011 starts checked, so lineStyle reads 0 unless another radio of the group is clicked.
    Item<ButtonControl>(1011)->SetCheck(BST_CHECKED);
    Item<SliderControl>(1015)->SetRange(1, 5);
    Item<SliderControl>(1015)->SetPos(2);
    return true;
  }
  bool OnCommand(int id, unsigned code) override {
    commands.emplace_back(id, code);
    return Dialog::OnCommand(id, code);
  }
  void OnOK() override {
    name = GetDlgItemText(GetSafeHwnd(), 1002);
    // An empty name shows the message and returns without EndDialog, so the dialog stays open for
    // another try.
    if (name.empty()) {
      AfxMessageBox(L"Enter a name for the column.", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    auto* combo = Item<ComboBoxControl>(1008);
    colour = combo->GetItemData(combo->GetCurSel());
    points = Item<ButtonControl>(1009)->GetCheck() == BST_CHECKED;
    // The radios are read by raw BM_GETCHECK message rather than through the control objects; with
    // 1012 checked this gives 1012 - 1011 = 1.
    for (int id = 1011; id <= 1013; ++id)
      if (SendMessage(platform::GetDlgItem(GetSafeHwnd(), id), BM_GETCHECK) == BST_CHECKED) lineStyle = id - 1011;
    EndDialog(IDOK);
  }
  void OnCancel() override {
    // Only IDYES ends the dialog; any other answer leaves it open.
    if (AfxMessageBox(L"Discard the changes?", MB_YESNO | MB_ICONQUESTION) == IDYES) EndDialog(IDCANCEL);
  }
};

ColumnDialog* AsColumnDialog(Handle h) {
  // FromHandle maps the handle back to its window object; the cast gives null for a window of any
  // other class.
  return dynamic_cast<ColumnDialog*>(FromHandle(h));
}

class DialogTest : public ui_testing::UiTest {};

TEST_F(DialogTest, AModalDialogIsDrivenByControlIdsAndReportsWhatThePersonDid) {
  ColumnDialog dlg;
  // The callback runs once the modal dialog shows, inside DoModal, so the test drives the dialog
  // while DoModal waits.
  dialoghook::OnNextModal([](Handle h) {
    ASSERT_TRUE(IsWindow(GetDlgItem(h, 1002)));
    EXPECT_EQ(GetWindowText(h), L"Column Options");
    EXPECT_EQ(GetDlgItemText(h, 1001), L"Name:");
    EXPECT_TRUE(SetDlgItemText(h, 1002, L"Voltage"));
    // A person picks the third colour: the dialog hears CBN_SELCHANGE once.
    auto* combo = AsColumnDialog(h)->Item<ComboBoxControl>(1008);
    // Setting the index and then emitting activated reproduces what a person's choice produces;
    // the later count shows a single CBN_SELCHANGE and a single CBN_SELENDOK.
    combo->Combo()->setCurrentIndex(2);
    emit combo->Combo()->activated(2);
    EXPECT_TRUE(ClickDlgButton(h, 1009));
    EXPECT_TRUE(ClickDlgButton(h, 1012));
    EXPECT_TRUE(ClickDlgButton(h, IDOK));
  });
  // IDOK comes from the EndDialog in OnOK, reached because the name field was filled first.
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.name, L"Voltage");
  // The third colour row, labelled Blue, carries 0xFF0000 as its data.
  EXPECT_EQ(dlg.colour, 0xFF0000u);
  EXPECT_TRUE(dlg.points);
  EXPECT_EQ(dlg.lineStyle, 1);

  auto count = [&](int id, unsigned code) {
    return std::count(dlg.commands.begin(), dlg.commands.end(), std::make_pair(id, code));
  };
  EXPECT_EQ(count(1002, EN_CHANGE), 1);      // programmatic text changes count
  EXPECT_EQ(count(1008, CBN_SELCHANGE), 1);  // the SetCurSel in OnInitDialog does not
  EXPECT_EQ(count(1008, CBN_SELENDOK), 1);
  EXPECT_EQ(count(1009, BN_CLICKED), 1);
  EXPECT_EQ(count(1012, BN_CLICKED), 1);
  EXPECT_EQ(count(1011, BN_CLICKED), 0);  // unchecking a sibling is not a click
  ASSERT_EQ(dialoghook::Shown().size(), 1u);
  EXPECT_EQ(dialoghook::Shown()[0].kind, "dialog");
  // A dialog is recorded in the hook with its template id as text.
  EXPECT_EQ(dialoghook::Shown()[0].text, L"100");
  EXPECT_FALSE(IsWindow(dlg.GetSafeHwnd()));  // a modal dialog is gone once it returned
}

TEST_F(DialogTest, MessageBoxesAnsweredInAdvanceSteerTheDialog) {
  ColumnDialog dlg;
  // The three queued answers are consumed in order by the three message boxes the callback
  // provokes.
  dialoghook::Answer(IDOK);   // "Enter a name for the column."
  dialoghook::Answer(IDNO);   // "Discard the changes?" -> stay
  dialoghook::Answer(IDYES);  // then leave
  dialoghook::OnNextModal([](Handle h) {
    ClickDlgButton(h, IDOK);  // no name: a message, and the dialog stays
    EXPECT_TRUE(IsWindowVisible(h));
    // WM_CLOSE goes through OnCancel; the queued IDNO keeps the dialog open.
    SendMessage(h, WM_CLOSE);
    EXPECT_TRUE(IsWindowVisible(h));
    // This Cancel takes the last queued answer, IDYES, and ends the dialog with IDCANCEL.
    ClickDlgButton(h, IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  const auto& shown = dialoghook::Shown();
  // Four entries: the dialog itself, then the three message boxes.
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[1].kind, "message");
  EXPECT_EQ(shown[1].text, L"Enter a name for the column.");
  EXPECT_EQ(shown[1].answer.result, IDOK);
  EXPECT_EQ(shown[2].text, L"Discard the changes?");
  EXPECT_EQ(shown[2].flags, static_cast<unsigned>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(shown[2].answer.result, IDNO);
  EXPECT_EQ(shown[3].answer.result, IDYES);
  EXPECT_EQ(dialoghook::Pending(), 0u);
}

TEST_F(DialogTest, AModalDialogNoTestDrivesEndsCancelledWithoutWaiting) {
  ColumnDialog dlg;
  // With the hook on and no callback queued, DoModal returns IDCANCEL at once instead of waiting
  // for a person.
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  Dialog missing(999);
  // Template 999 does not exist, and DoModal answers -1.
  EXPECT_EQ(missing.DoModal(), -1);
}

TEST_F(DialogTest, ADialogThatEndsWhileItInitialisesNeverWaits) {
  struct Ending : Dialog {
    Ending() : Dialog(100) {}
    bool OnInitDialog() override {
      // EndDialog during initialisation makes DoModal return the code without entering its wait,
      // so the queued callback never runs.
      EndDialog(IDABORT);
      return false;
    }
  };
  bool acted = false;
  dialoghook::OnNextModal([&](Handle) { acted = true; });
  Ending dlg;
  EXPECT_EQ(dlg.DoModal(), IDABORT);
  EXPECT_FALSE(acted) << "nothing to drive";
  dialoghook::Reset();
  // With the hook off, a real modal wait would run; the timer below only guards against that.
  dialoghook::Enable(false);
  // Were it to wait for a person, this closes it (cancelled) a little later.
  QTimer::singleShot(2000, [] {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  Ending unhooked;
  EXPECT_EQ(unhooked.DoModal(), IDABORT);
  // The hook is switched back on so later tests are driven by it again.
  dialoghook::Enable(true);
}

TEST_F(DialogTest, MessageBoxWithNothingQueuedTakesWhatEscapeWouldGive) {
  struct Case {
    unsigned flags;
    int answer;
  } const cases[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL, IDCANCEL},
      {MB_YESNO, IDNO},
      {MB_YESNOCANCEL, IDCANCEL},
      {MB_RETRYCANCEL, IDCANCEL},
      {MB_ABORTRETRYIGNORE, IDABORT},
  };
  for (const Case& c : cases) {
    // With no answer queued, each button set yields the answer Escape would give, e.g. MB_YESNO
    // gives IDNO and MB_ABORTRETRYIGNORE gives IDABORT.
    EXPECT_EQ(MessageBox(0, L"text", L"caption", c.flags | MB_ICONQUESTION), c.answer) << c.flags;
  }
  // The numeric overload loads string 102 and shows its text.
  EXPECT_EQ(AfxMessageBox(102u, MB_OK), IDOK);
  EXPECT_EQ(dialoghook::Shown().back().text, L"Name:");
}

TEST_F(DialogTest, RadioButtonsOfAGroupExcludeEachOtherAndTemplateFlagsApply) {
  ColumnDialog dlg;
  dialoghook::OnNextModal([](Handle h) {
    auto* d = AsColumnDialog(h);
    // Clicking 1013 unchecks 1011, the radio OnInitDialog checked.
    ClickDlgButton(h, 1013);
    EXPECT_EQ(d->Item<ButtonControl>(1011)->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(d->Item<ButtonControl>(1013)->GetCheck(), BST_CHECKED);
    ClickDlgButton(h, 1011);
    EXPECT_EQ(d->Item<ButtonControl>(1013)->GetCheck(), BST_UNCHECKED);
    // The hidden label of the template starts hidden; show, move and enable by handle.
    const Handle saved = GetDlgItem(h, 1017);
    EXPECT_FALSE(IsWindowVisible(saved));
    ShowWindow(saved, SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(saved));
    MoveWindow(saved, Rect{5, 6, 105, 26});
    // A move made by handle is read back through the control object as the same rectangle in
    // parent coordinates.
    EXPECT_EQ(d->GetDlgItem(1017)->GetRectInParent(), (Rect{5, 6, 105, 26}));
    EnableWindow(GetDlgItem(h, 1002), false);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, 1002)));
    EXPECT_NE(dynamic_cast<CInputMaskEdit*>(d->GetDlgItem(1006)), nullptr);  // the `number` flag
  });
  dlg.DoModal();
}

TEST_F(DialogTest, PushLikeRadioButtonsStayDownWhileCheckedAndExcludeEachOther) {
  // A plain Dialog on template 105; Item is used from inside the callback, when the controls
  // already exist.
  Dialog views(105);
  dialoghook::OnNextModal([&](Handle h) {
    for (int id : {1201, 1202, 1203}) {
      auto* button = views.Item<ButtonControl>(id);
      // Push-like radios are built as QPushButton widgets.
      ASSERT_NE(qobject_cast<QPushButton*>(button->Widget()), nullptr) << id;
      EXPECT_EQ(button->GetCheck(), BST_UNCHECKED) << id;
    }
    ClickDlgButton(h, 1201);
    ClickDlgButton(h, 1202);
    ClickDlgButton(h, 1202);  // a checked radio stays down when pressed again
    EXPECT_EQ(views.Item<ButtonControl>(1201)->GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(views.Item<ButtonControl>(1202)->GetCheck(), BST_CHECKED);
    ClickDlgButton(h, 1203);
    EXPECT_EQ(views.Item<ButtonControl>(1203)->GetCheck(), BST_CHECKED);
    // 1203 goes up again on a second press while 1202 stayed down, so the two are not treated
    // alike.
    ClickDlgButton(h, 1203);
    EXPECT_EQ(views.Item<ButtonControl>(1203)->GetCheck(), BST_UNCHECKED);
    // EndDialog from inside the callback ends the DoModal below.
    views.EndDialog(IDCANCEL);
  });
  views.DoModal();
}

// The lists dialog: every other control kind, by id.
class ListsDialog : public Dialog {
 public:
  ListsDialog() : Dialog(101) {}
  std::vector<std::tuple<unsigned, unsigned, int>> scrolls;  // message, code, pos
  std::vector<std::pair<int, int>> notifies;                 // id, code
  std::vector<std::pair<int, unsigned>> commands;

 protected:
  // Records each scroll notice; the check holds because this template's only scroll bar has id
  // 1103.
  void OnScroll(bool vertical, unsigned code, int pos, Control* bar) override {
    scrolls.emplace_back(vertical ? WM_VSCROLL : WM_HSCROLL, code, pos);
    EXPECT_EQ(bar->GetDlgCtrlID(), 1103);
  }
  LResult OnNotify(const NotifyHeader& h, bool* handled) override {
    notifies.emplace_back(static_cast<int>(h.idFrom), h.code);
    return Dialog::OnNotify(h, handled);
  }
  bool OnCommand(int id, unsigned code) override {
    commands.emplace_back(id, code);
    return Dialog::OnCommand(id, code);
  }
};

TEST_F(DialogTest, ListBoxesKeepItemDataAndTellOnlyOfAPersonsChoice) {
  ListsDialog dlg;
  // Create makes the dialog modeless, so its controls exist without DoModal or the hook.
  ASSERT_TRUE(dlg.Create());
  const Handle list = GetDlgItem(dlg.GetSafeHwnd(), 1101);
  for (const wchar_t* s : {L"alpha", L"beta", L"gamma"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LParam>(s));
  SendMessage(list, LB_SETITEMDATA, 1, 42);
  EXPECT_EQ(SendMessage(list, LB_GETCOUNT), 3);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 1), 42);
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 2), 2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL), 2);
  // LB_SETCURSEL sent by the program produces no LBN_SELCHANGE.
  EXPECT_TRUE(dlg.commands.empty());
  dlg.Item<ListBoxControl>(1101)->List()->setCurrentRow(0);  // as a click does
  ASSERT_EQ(dlg.commands.size(), 1u);
  EXPECT_EQ(dlg.commands[0], std::make_pair(1101, static_cast<unsigned>(LBN_SELCHANGE)));
  wchar_t buffer[16] = {};
  // LB_GETTEXT returns the length, 4 for "beta", and writes the text into the buffer.
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LParam>(buffer)), 4);
  EXPECT_STREQ(buffer, L"beta");
  // Deleting a row that does not exist answers LB_ERR.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 7), LB_ERR);
}

TEST_F(DialogTest, ATaskPanelTellsOnlyOfAPersonsPickAndItsCaptionsAreNoItems) {
  ListsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  auto* panel = new TaskPanelControl(&dlg, 1200);
  // After Adopt the test never deletes the panel it made with new.
  dlg.Adopt(panel);
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::blue);
  panel->SetImages({icon, icon}, 32);
  const int shown = panel->AddGroup(L"Pages", true);
  // The false group shows no caption row: the rows are Pages, Third, Fourth, Seventh, so Seventh
  // sits at row 3 although its group was added second.
  const int hidden = panel->AddGroup(L"Hidden", false);
  EXPECT_TRUE(panel->AddItem(hidden, 7, 1, L"Seventh"));
  EXPECT_TRUE(panel->AddItem(shown, 3, 0, L"Third"));  // before the next group's items
  EXPECT_TRUE(panel->AddItem(shown, 4, 0, L"Fourth"));
  // Group 5 was never made, so nothing is added.
  EXPECT_FALSE(panel->AddItem(5, 9, 0, L"Nowhere"));
  // The count takes in items only, not caption rows.
  EXPECT_EQ(panel->GetItemCount(), 3);
  EXPECT_EQ(panel->List()->item(0)->text(), QStringLiteral("Pages"));
  EXPECT_EQ(panel->List()->item(1)->text(), QStringLiteral("Third"));
  EXPECT_EQ(panel->List()->item(3)->text(), QStringLiteral("Seventh"));
  EXPECT_EQ(panel->GetSelectedItem(), -1);

  // SelectItem takes an item id, not a row; id 8 does not exist.
  EXPECT_TRUE(panel->SelectItem(4));
  EXPECT_FALSE(panel->SelectItem(8));
  EXPECT_EQ(panel->GetSelectedItem(), 4);
  // A selection by the program is not notified; only ClickItem below notifies TPN_ITEMSELECTED.
  EXPECT_TRUE(dlg.notifies.empty());
  panel->ClickItem(7);
  EXPECT_EQ(panel->GetSelectedItem(), 7);
  EXPECT_EQ(dlg.notifies, (std::vector<std::pair<int, int>>{{1200, TPN_ITEMSELECTED}}));
  EXPECT_EQ(panel->GetItemCaption(3), L"Third");
}

TEST_F(DialogTest, ATaskPanelsItemsChangeLookGreyOutGoAndAreFoundUnderAPoint) {
  ListsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  auto* panel = new TaskPanelControl(&dlg, 1200);
  dlg.Adopt(panel);
  // The panel is given a size so its rows have geometry for ItemFromPoint.
  panel->MoveWindow(Rect{0, 0, 200, 300});
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::blue);
  panel->SetImages({icon, icon, icon}, 32);
  const int group = panel->AddGroup(L"Servers", true);
  for (int id : {0, 1, 2}) panel->AddItem(group, id, 0, L"Server " + std::to_wstring(id));

  EXPECT_TRUE(panel->SetItemCaption(1, L"Lab"));
  EXPECT_TRUE(panel->SetItemImage(1, 2));
  EXPECT_FALSE(panel->SetItemImage(9, 2));
  EXPECT_EQ(panel->GetItemCaption(1), L"Lab");
  EXPECT_EQ(panel->GetItemImage(1), 2);
  EXPECT_TRUE(panel->SetItemEnabled(2, false));
  EXPECT_FALSE(panel->IsItemEnabled(2));
  panel->ClickItem(2);  // a greyed item cannot be chosen
  EXPECT_EQ(panel->GetSelectedItem(), -1);
  EXPECT_TRUE(dlg.notifies.empty());

  const QRect second = panel->List()->visualItemRect(panel->List()->item(2));
  // Row 2 holds item id 1 because row 0 is the caption, and ItemFromPoint answers the id.
  EXPECT_EQ(panel->ItemFromPoint(Point{second.center().x(), second.center().y()}), 1);
  const QRect caption = panel->List()->visualItemRect(panel->List()->item(0));
  EXPECT_EQ(panel->ItemFromPoint(Point{caption.center().x(), caption.center().y()}), -1);
  // A point below the three items in the 300-high panel hits no item.
  EXPECT_EQ(panel->ItemFromPoint(Point{10, 290}), -1);

  panel->SelectItem(1);
  // Removing the selected item clears the selection; a second removal of the same id fails.
  EXPECT_TRUE(panel->RemoveItem(1));
  EXPECT_FALSE(panel->RemoveItem(1));
  EXPECT_EQ(panel->GetSelectedItem(), -1);
  EXPECT_EQ(panel->GetItemIds(), (std::vector<int>{0, 2}));
  EXPECT_TRUE(panel->AddItem(group, 1, 0, L"Again"));  // at the group's end, the caption kept
  EXPECT_EQ(panel->GetItemIds(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(panel->List()->item(0)->text(), QStringLiteral("Servers"));
}

TEST_F(DialogTest, ALinkLabelTellsOfAClickOrSpaceOnItAndNothingWhenGreyed) {
  ListsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  auto* link = dlg.Item<HyperLinkControl>(1108);
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->Label()->font().underline());
  QTest::mouseClick(link->Widget(), Qt::LeftButton);
  QTest::keyClick(link->Widget(), Qt::Key_Space);
  // Both a mouse click and Space give STN_CLICKED.
  EXPECT_EQ(dlg.commands, (std::vector<std::pair<int, unsigned>>{{1108, STN_CLICKED}, {1108, STN_CLICKED}}));
  // A disabled link sends nothing when clicked.
  link->EnableWindow(false);
  QTest::mouseClick(link->Widget(), Qt::LeftButton);
  EXPECT_EQ(dlg.commands.size(), 2u);
}

TEST_F(DialogTest, ComboMessagesAnswerAsTheWindowsCodeExpects) {
  ColumnDialog dlg;
  ASSERT_TRUE(dlg.Create());
  const Handle combo = GetDlgItem(dlg.GetSafeHwnd(), 1008);
  // Clears the colours OnInitDialog put into the combo.
  SendMessage(combo, CB_RESETCONTENT);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), CB_ERR);
  // Data 5 is stored twice, at rows 0 and 2.
  for (std::uintptr_t data : {5u, 7u, 5u}) {
    const LResult i = SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LParam>(L"item"));
    SendMessage(combo, CB_SETITEMDATA, static_cast<WParam>(i), static_cast<LParam>(data));
  }
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL), CB_ERR);  // adding never selects
  // The lookup answers 2, the later of the two rows holding 5, and -1 when no row holds the value.
  EXPECT_EQ(ComboIndexByData(*dlg.Item<ComboBoxControl>(1008), 5), 2);
  EXPECT_EQ(ComboIndexByData(*dlg.Item<ComboBoxControl>(1008), 9), -1);
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 9), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 9), CB_ERR);
  SendMessage(combo, CB_RESETCONTENT);
  // String 116 splits into three entries, the last being "Blue"; a missing string adds none and
  // answers 0.
  EXPECT_EQ(FillComboFromString(*dlg.Item<ComboBoxControl>(1008), 116), 3);
  EXPECT_EQ(dlg.Item<ComboBoxControl>(1008)->GetLBText(2), L"Blue");
  EXPECT_EQ(FillComboFromString(*dlg.Item<ComboBoxControl>(1008), 5555), 0);  // a missing string
}

TEST_F(DialogTest, TreesFindItemsByDataBelowAStartItem) {
  ListsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  auto& tree = *dlg.Item<TreeControl>(1102);
  const TreeItem a = tree.InsertItem(L"A");
  const TreeItem a1 = tree.InsertItem(L"A1", a);
  const TreeItem a1x = tree.InsertItem(L"A1x", a1);
  const TreeItem a2 = tree.InsertItem(L"A2", a);
  const TreeItem b = tree.InsertItem(L"B");
  tree.SetItemData(a, 7);
  tree.SetItemData(a1x, 9);
  tree.SetItemData(a2, 9);
  tree.SetItemData(b, 9);
  // From the root the search takes A (7), A1, then A1x (9), so a child is found before A2 and B.
  EXPECT_EQ(TreeItemByData(tree, 9, TVI_ROOT), a1x);  // a child before the next sibling
  // a2 has no children and is not itself tested; B holds 9 but is not returned, so the search
  // stays below the start item.
  EXPECT_EQ(TreeItemByData(tree, 9, a2), 0u);         // the start item itself is not tested
  EXPECT_EQ(TreeItemByData(tree, 7, a), 0u);
  EXPECT_EQ(TreeItemByData(tree, 7, TVI_ROOT), a);
  EXPECT_EQ(tree.GetParentItem(a1x), a1);
  EXPECT_EQ(tree.GetNextSiblingItem(a), b);
  EXPECT_TRUE(tree.SelectItem(a2));
  ASSERT_FALSE(dlg.notifies.empty());
  // Unlike the list box and tab selections, a tree selection made by the program does notify
  // TVN_SELCHANGED.
  EXPECT_EQ(dlg.notifies.back(), std::make_pair(1102, static_cast<int>(TVN_SELCHANGED)));
  EXPECT_EQ(tree.GetSelectedItem(), a2);
  // Deleting A takes its children too: A1x's handle then reads no text, and only B is counted.
  EXPECT_TRUE(tree.DeleteItem(a));
  EXPECT_EQ(tree.GetItemText(a1x), L"");
  EXPECT_EQ(tree.GetCount(), 1);
}

TEST_F(DialogTest, ScrollBarsLeaveTheirMoveToTheDialog) {
  ListsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  const Handle bar = GetDlgItem(dlg.GetSafeHwnd(), 1103);
  SendMessage(bar, SBM_SETRANGE, 0, 20);
  SendMessage(bar, SBM_SETPOS, 5);
  // The step gives two notices, SB_LINERIGHT with position 5 and then SB_ENDSCROLL; ListsDialog
  // moves nothing, so the position stays 5.
  dlg.Item<ScrollBarControl>(1103)->Bar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  ASSERT_EQ(dlg.scrolls.size(), 2u);
  EXPECT_EQ(dlg.scrolls[0], std::make_tuple(static_cast<unsigned>(WM_HSCROLL), static_cast<unsigned>(SB_LINERIGHT), 5));
  EXPECT_EQ(std::get<1>(dlg.scrolls[1]), static_cast<unsigned>(SB_ENDSCROLL));
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS), 5);
  // SBM_SETPOS answers the previous position, 5, and stores 30 clamped to the range's top, 20.
  EXPECT_EQ(SendMessage(bar, SBM_SETPOS, 30), 5);
  EXPECT_EQ(SendMessage(bar, SBM_GETPOS), 20);  // clamped to the range

  // Where the usual answers move it: a step within the range, the thumb where it was dragged.
  const ScrollBarControl& control = *dlg.Item<ScrollBarControl>(1103);
  struct Case {
    int from;
    unsigned code;
    int thumb, to;
  } const cases[] = {{5, SB_LINELEFT, 0, 4},    {5, SB_PAGERIGHT, 0, 6},    {0, SB_PAGELEFT, 0, 0},
                     {20, SB_LINERIGHT, 0, 20}, {5, SB_THUMBTRACK, 12, 12}, {5, SB_THUMBPOSITION, 3, 3},
                     {5, SB_ENDSCROLL, 9, 5},   {5, SB_TOP, 9, 5}};
  // For example SB_LINELEFT from 5 gives 4, SB_PAGELEFT from 0 stays 0, thumb codes take the thumb
  // value, and SB_ENDSCROLL and SB_TOP leave the position at 5.
  for (const Case& c : cases) {
    SendMessage(bar, SBM_SETPOS, c.from);
    EXPECT_EQ(control.StepPosition(c.code, c.thumb), c.to) << c.code;
  }
}

// A dialog that answers its scroll bars as dialogs commonly do (or, told not to, leaves them),
// and keeps what they told it: 'U' a line up or left, 'D' down or right, 'E' the end of a scroll.
class SteppingDialog : public Dialog {
 public:
  SteppingDialog() : Dialog(101) {}
  bool moves = true;
  std::string told;

 protected:
  void OnScroll(bool, unsigned code, int pos, Control* control) override {
    // Each notice becomes one letter: 'U', 'D', 'E', or '?' for any other code.
    told += code == SB_LINEUP ? 'U' : code == SB_LINEDOWN ? 'D' : code == SB_ENDSCROLL ? 'E' : '?';
    auto* bar = dynamic_cast<ScrollBarControl*>(control);
    // Moves only when told to and only for a ScrollBarControl, to the position StepPosition
    // derives from the code and pos.
    if (moves && bar) bar->SetScrollPos(bar->StepPosition(code, pos));
  }
};

// The wheel over a scroll bar, as a person turns it: the dialog hears a line step for each of the
// wheel's lines and then the end of the scroll, as arrow clicks give, and the thumb goes only
// where the dialog puts it.
TEST_F(DialogTest, TheWheelOverAScrollBarReachesTheDialogAsLineSteps) {
  struct Case {
    const char* what;
    bool vertical;
    int page;
    bool dialogMoves;
    int from;
    int notches;  // above 0: up
    const char* told;
    int to;
  } const cases[] = {
      {"down, across", false, 1, true, 5, -3, "DEDEDE", 8},
      {"up, across", false, 1, true, 5, 2, "UEUE", 3},
      {"down, upright", true, 1, true, 5, -1, "DE", 6},
      {"up, upright", true, 1, true, 5, 1, "UE", 4},
      {"a page of two: two lines a notch", false, 2, true, 5, -1, "DDE", 7},
      {"at the end", false, 1, true, 20, -2, "", 20},
      {"a dialog that keeps its value", false, 1, false, 5, -2, "DEDE", 5},
  };
  // For example three notches down from 5 with a page of 1 give D then E three times and end at 8;
  // with a page of 2 one notch gives two D's, 5 to 7.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SteppingDialog dlg;
    dlg.moves = c.dialogMoves;
    ASSERT_TRUE(dlg.Create());
    ScrollBarControl* bar = dlg.Item<ScrollBarControl>(1103);
    // The template's bar reports WM_HSCROLL, so vertical cases add a second bar, id 1120.
    if (c.vertical) {
      bar = new ScrollBarControl(&dlg, 1120, true);
      dlg.Adopt(bar);
      // The new bar is given a place so the wheel event has an area to land on.
      bar->MoveWindow(Rect{200, 10, 217, 110});
    }
    bar->SetScrollRange(0, 20);
    bar->SetPageSize(c.page);
    bar->SetScrollPos(c.from);
    testing_support::TurnWheel(bar->Widget(), c.notches);
    EXPECT_EQ(dlg.told, c.told);
    EXPECT_EQ(bar->GetScrollPos(), c.to);
    // The widget's slider follows the position the dialog set, or stays where it was when the
    // dialog left it.
    EXPECT_EQ(bar->Bar()->sliderPosition(), c.to);
  }
}

TEST_F(DialogTest, ProgressTabsListViewAndMultiLineEditWorkById) {
  ListsDialog dlg;
  ASSERT_TRUE(dlg.Create());
  const Handle h = dlg.GetSafeHwnd();
  const Handle progress = GetDlgItem(h, 1104);
  // MakeWParam packs the range 0 to 100; with a step of 40 the position goes 40, 80, then 120,
  // which wraps to 20.
  SendMessage(progress, PBM_SETRANGE, 0, MakeWParam(0, 100));
  SendMessage(progress, PBM_SETSTEP, 40);
  SendMessage(progress, PBM_STEPIT);
  SendMessage(progress, PBM_STEPIT);
  EXPECT_EQ(SendMessage(progress, PBM_GETPOS), 80);
  SendMessage(progress, PBM_STEPIT);
  EXPECT_EQ(SendMessage(progress, PBM_GETPOS), 20);  // wraps past the end

  auto& tabs = *dlg.Item<TabControl>(1105);
  tabs.InsertItem(0, L"Data");
  tabs.InsertItem(1, L"Graph");
  // SetCurSel answers the previous index, 0.
  EXPECT_EQ(tabs.SetCurSel(1), 0);
  EXPECT_TRUE(dlg.notifies.empty());  // programmatic
  tabs.Tabs()->setCurrentIndex(0);    // as a click does
  ASSERT_FALSE(dlg.notifies.empty());
  EXPECT_EQ(dlg.notifies.back(), std::make_pair(1105, static_cast<int>(TCN_SELCHANGE)));

  auto& lv = *dlg.Item<ListViewControl>(1106);
  lv.InsertColumn(0, L"File", 120);
  lv.InsertColumn(1, L"Size", 60);
  lv.InsertItem(0, L"b.ruva");
  // Inserting at row 0 twice puts a.ruva first, so b.ruva is row 1.
  lv.InsertItem(0, L"a.ruva");
  lv.SetItemText(1, 1, L"12 KB");
  lv.SetItemData(1, 77);
  EXPECT_EQ(lv.GetItemText(1, 0), L"b.ruva");
  EXPECT_EQ(lv.GetItemText(1, 1), L"12 KB");
  EXPECT_EQ(lv.GetItemData(1), 77u);
  lv.SetItemSelected(1, true);
  EXPECT_EQ(lv.GetSelectionMark(), 1);
  // Selecting a row by the program notifies LVN_ITEMCHANGED.
  EXPECT_EQ(dlg.notifies.back(), std::make_pair(1106, static_cast<int>(LVN_ITEMCHANGED)));

  auto& edit = *dlg.Item<EditControl>(1107);
  EXPECT_TRUE(edit.IsMultiline());
  edit.SetWindowText(L"line one\nline two");
  edit.SetSel(5, 8);
  int s = 0, e = 0;
  edit.GetSel(&s, &e);
  EXPECT_EQ(std::make_pair(s, e), std::make_pair(5, 8));
  edit.ReplaceSel(L"1");
  EXPECT_EQ(edit.GetWindowText(), L"line 1\nline two");
}

TEST_F(DialogTest, ChildDialogSitsOverItsPlaceHolderAndModelessOnesStayUntilDestroyed) {
  ListsDialog host;
  ASSERT_TRUE(host.Create());
  ColumnDialog page;
  // The list view's rectangle serves as the place holder; the child dialog takes that rectangle
  // and the host's widget as parent.
  const Rect place = host.GetDlgItem(1106)->GetRectInParent();
  ASSERT_TRUE(page.CreateChild(&host, place));
  EXPECT_EQ(page.GetRectInParent(), place);
  EXPECT_EQ(page.Widget()->parentWidget(), host.Widget());
  page.SetBackgroundColor(RGB(255, 255, 255));
  EXPECT_EQ(page.Widget()->palette().color(QPalette::Window), QColor(255, 255, 255));
  const Handle child = page.GetSafeHwnd();
  page.DestroyWindow();
  EXPECT_FALSE(IsWindow(child));
  // After DestroyWindow the handle no longer names a window, and a lookup through it answers 0.
  EXPECT_EQ(GetDlgItem(child, 1002), 0u);
}

TEST_F(DialogTest, ADarkDialogsTextColourReachesItsLabelsAndCheckBoxesInBothLayouts) {
  for (const bool tablet : {false, true}) {
    SetTabletLayout(tablet);
    ColumnDialog dlg;
    dlg.SetBackgroundColor(RGB(0, 0, 0));
    dlg.SetTextColor(RGB(255, 255, 255));
    ASSERT_TRUE(dlg.Create());
    const QImage picture = dlg.Widget()->grab().toImage();
    for (int id : {1001, 1009}) {
      // Light text on the dark background: some of the text's pixels are near white.
      const QRect r = dlg.GetDlgItem(id)->Widget()->geometry();
      int light = 0;
      for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left() + r.width() / 4; x <= r.right(); ++x) light += qGray(picture.pixel(x, y)) > 200;
      EXPECT_GT(light, 10) << "control " << id << (tablet ? ", tablet" : "");
    }
    dlg.DestroyWindow();
  }
  // Restores the automatic choice so later tests are not left in the tablet layout.
  ResetTabletLayout();
}

// A window that watches a part of its widget (a tree's viewport, say) and notes what it sees.
class PartWatcher : public UiWindow {
 public:
  // part is a child of the attached widget; WatchEvents routes part's events to OnWidgetEvent.
  explicit PartWatcher(int* seen) : seen_(seen) {
    auto* widget = new QWidget;
    part = new QWidget(widget);
    AttachWidget(widget);
    WatchEvents(part);
  }
  QWidget* part;

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent*) override {
    if (watched == part) ++*seen_;
    // Returning false leaves the event to go on to the watched widget.
    return false;
  }

 private:
  int* seen_;
};

TEST_F(DialogTest, AWindowDeletedWhileAWidgetEventIsHandledHearsNothingMoreFromItsParts) {
  int seen = 0;
  auto* watcher = new PartWatcher(&seen);
  QPointer<QWidget> part = watcher->part;
  QEvent event(QEvent::User);
  QCoreApplication::sendEvent(part, &event);
  EXPECT_EQ(seen, 1);
  {
    WidgetDispatch scope;  // a dialog run from a control's event and closed in it
    // Inside the dispatch scope the window's widget is not deleted at once, yet the window stops
    // hearing its part, so seen stays 1.
    delete watcher;
  }
  ASSERT_TRUE(part);  // its widget goes later, with the parts still seeing events meanwhile
  QCoreApplication::sendEvent(part, &event);
  EXPECT_EQ(seen, 1);
  // The deferred deletion then removes the widget and its part.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(part);
}

TEST_F(DialogTest, TemplatesFollowTheLanguageAndTheTabletLayout) {
  struct Case {
    Language language;
    bool tablet;
    int id;
    const wchar_t* caption;
  } const cases[] = {
      {Language::English, false, 102, L"normal"},  {Language::Vietnamese, false, 102, L"normal vi"},
      {Language::Chinese, false, 102, L"normal"},  {Language::Vietnamese, true, 102, L"tablet"},
      {Language::English, false, 103, L"only zh"},  // a dialog kept in one language serves all
  };
  // Chinese falls back to the plain 102 caption, while 103 exists only as the Chinese template and
  // serves English too.
  for (const Case& c : cases) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    const auto t = LoadDialogTemplate(c.id);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->caption, c.caption) << LanguageCode(c.language) << c.tablet;
  }
  std::string error;
  EXPECT_FALSE(LoadDialogTemplate(404, &error).has_value());
  // The error for a missing template names its id.
  EXPECT_NE(error.find("404"), std::string::npos);
}

TEST_F(DialogTest, TheScreensResolutionChoosesTheTabletLayoutUnlessAProgramSetsIt) {
  ResetTabletLayout();
  // The variable sets the DPI the program reads: 144 gives the tablet layout and a list row height
  // of 25, 96 does not.
  qputenv("QUENVAR_DPI", "144");
  EXPECT_EQ(LogicalDpiY(), 144);
  EXPECT_TRUE(TabletLayout());
  EXPECT_EQ(ListItemHeight(), 25);
  qputenv("QUENVAR_DPI", "96");
  EXPECT_FALSE(TabletLayout());
  // SetTabletLayout overrides what the DPI would choose.
  SetTabletLayout(true);
  EXPECT_TRUE(TabletLayout());
  qunsetenv("QUENVAR_DPI");
}

TEST_F(DialogTest, AFileDialogStartsWhereTheLastFileWasChosenNeverWhereTheProgramWasRun) {
  const std::string folder = testing_support::MakeTempFolder("chosen");
  // The answer gives a path without extension; GetPathName shows ".ruva" appended.
  dialoghook::Answer(IDOK, FromUtf8(folder + "/pendulum"));
  FileDialog save(false, L"ruva");
  ASSERT_EQ(save.DoModal(), IDOK);
  EXPECT_EQ(save.GetPathName(), FromUtf8(folder + "/pendulum.ruva"));
  // The start folder becomes the folder the file was chosen in.
  EXPECT_EQ(FileDialog::StartFolder(), FromUtf8(folder));
  // A folder gone since gives the documents folder or home.
  std::filesystem::remove_all(folder);
  const QString start = QString::fromStdWString(FileDialog::StartFolder());
  EXPECT_TRUE(start == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) || start == QDir::homePath())
      << start.toStdString();
}

// The names a save dialog must refuse, each with the character its message names; the last
// one is a name that must pass.
struct TypedName {
  std::wstring typed;
  std::wstring named;  // in the message; empty: the name is used as typed
};
// Both save tests use this table; the desktop test takes its last entry as the name to accept and
// skips entries whose named is empty.
const TypedName kTypedNames[] = {
    {L"Bài \"1\"", L"\""},
    {L"đo*", L"*"},
    {L"đo?", L"?"},
    {L"a<b", L"<"},
    {L"a>b", L">"},
    {L"a|b", L"|"},
    {L"a\\b", L"\\"},
    {L"hai\ndòng", L"line break"},
    {L"Thí nghiệm con lắc đơn", L""},
};

TEST_F(DialogTest, ASaveNameWithACharacterNoFileNameMayHoldIsRefusedSayingWhichAndNothingElseIsChosen) {
  const std::wstring folder = FromUtf8(testing_support::MakeTempFolder("names"));
  for (const TypedName& c : kTypedNames) {
    SCOPED_TRACE(ToUtf8(c.typed));
    // Reset per case so Shown counts only this case's windows.
    dialoghook::Reset();
    dialoghook::Answer(IDOK, folder + L"/" + c.typed);
    FileDialog save(false, L"ruva", {}, OFN_OVERWRITEPROMPT);
    if (c.named.empty()) {
      ASSERT_EQ(save.DoModal(), IDOK);
      EXPECT_EQ(save.GetPathName(), folder + L"/" + c.typed + L".ruva");
      // A good name shows the save dialog alone.
      EXPECT_EQ(dialoghook::Shown().size(), 1u);
      continue;
    }
    // The dialog stays for another name; none comes, so nothing is chosen.
    EXPECT_EQ(save.DoModal(), IDCANCEL);
    EXPECT_EQ(save.GetPathName(), L"");
    // Save, the message naming the character, and the save dialog shown again, which with nothing
    // queued returns cancel.
    ASSERT_EQ(dialoghook::Shown().size(), 3u);
    EXPECT_EQ(dialoghook::Shown()[1].kind, "message");
    EXPECT_NE(dialoghook::Shown()[1].text.find(c.named), std::wstring::npos) << ToUtf8(dialoghook::Shown()[1].text);
    EXPECT_EQ(dialoghook::Shown()[2].kind, "save");
  }
  // A name typed again after the refusal is taken; an open dialog looks for what exists.
  dialoghook::Reset();
  dialoghook::Answer(IDOK, folder + L"/a\"b");
  // The second answer dismisses the message and the third supplies a name that passes.
  dialoghook::Answer(IDOK);  // the message
  dialoghook::Answer(IDOK, folder + L"/ab");
  FileDialog again(false, L"ruva");
  ASSERT_EQ(again.DoModal(), IDOK);
  EXPECT_EQ(again.GetPathName(), folder + L"/ab.ruva");
  // Only the last part of the path is checked: the '.' in the folder and the non-ASCII name pass.
  EXPECT_EQ(FileDialog::RefusedNameReason(L"/tmp/v1.2/đo"), L"") << "folders are parted by '/'";
}

// Runs `act` on the modal window of kind T once it shows (within a few seconds).
template <class T>
void WhenModal(std::function<void(T*)> act, int tries = 250) {
  // Checks every 20 ms, up to 250 times, for an active modal widget of type T and runs act on it
  // once.
  QTimer::singleShot(20, [act = std::move(act), tries] {
    if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget()))
      act(modal);
    else if (tries > 0)
      WhenModal<T>(act, tries - 1);
  });
}

TEST_F(DialogTest, TheDesktopsSaveDialogRefusesTheseNamesItselfAndStaysOpenForAnother) {
  const std::wstring folder = FromUtf8(testing_support::MakeTempFolder("typed"));
  std::vector<std::wstring> messages;
  std::vector<bool> stayed;
  // With the hook off the real QFileDialog is shown and driven by the timers.
  dialoghook::Enable(false);
  WhenModal<QFileDialog>([&](QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    for (const TypedName& c : kTypedNames) {
      if (c.named.empty()) continue;
      edit->setText(QString::fromStdWString(c.typed));
      // The box watcher must be queued before accept, since the refusal's message box shows from
      // inside accept.
      WhenModal<QMessageBox>([&](QMessageBox* box) {
        messages.push_back(box->text().toStdWString());
        box->done(0);
      });
      static_cast<QDialog*>(dialog)->accept();  // as the Save button does
      // The dialog is still visible after each refusal.
      stayed.push_back(dialog->isVisible());
    }
    edit->setText(QString::fromStdWString(kTypedNames[std::size(kTypedNames) - 1].typed));
    static_cast<QDialog*>(dialog)->accept();
  });
  FileDialog save(false, L"ruva", {}, OFN_OVERWRITEPROMPT);
  save.SetInitialFolder(folder);
  const int result = save.DoModal();
  dialoghook::Enable(true);
  ASSERT_EQ(result, IDOK);
  EXPECT_EQ(save.GetPathName(), folder + L"/Thí nghiệm con lắc đơn.ruva");
  // One message per refused name; they come in table order, so the ith message matches the ith
  // entry.
  ASSERT_EQ(messages.size(), std::size(kTypedNames) - 1);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    EXPECT_NE(messages[i].find(kTypedNames[i].named), std::wstring::npos) << ToUtf8(messages[i]);
    EXPECT_TRUE(stayed[i]) << ToUtf8(kTypedNames[i].typed);
  }
}

TEST_F(DialogTest, TemplateParserNamesTheBadLine) {
  struct Case {
    const char* text;
    const char* error;  // empty: parses
  } const cases[] = {
      {"dialog 1 10 10 \"T\"\nedit 5 1 2 3 4 - readonly\n", ""},
      {"# only a comment\n", "no dialog line"},
      {"edit 5 1 2 3 4 -\n", "line 1: controls before the dialog line"},
      {"dialog 1 10 10 \"T\"\nknob 5 1 2 3 4 -\n", "line 2: unknown kind 'knob'"},
      {"dialog 1 10 10 \"T\"\nedit 5 1 x 3 4 -\n", "line 2: bad control numbers"},
      {"dialog 1 10 10 \"T\"\nedit 5 1 2 3 4 @0\n", "line 2: bad text"},
      {"dialog 1 10 10 \"T\nedit 5 1 2 3 4 -\n", "line 1: open quote"},
      {"dialog 1 0 10 \"T\"\n", "line 1: bad dialog numbers"},
  };
  for (const Case& c : cases) {
    DialogTemplate t;
    std::string error;
    const bool ok = ParseDialogTemplate(c.text, &t, &error);
    // A case parses exactly when its expected error is empty.
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.text;
    if (!ok) {
      EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
  }
  DialogTemplate t;
  // Escaped quotes inside a quoted caption, the dialog's child flag, and a center flag on a static
  // control.
  ASSERT_TRUE(ParseDialogTemplate("dialog 7 50 40 \"Say \\\"hi\\\"\" child\nstatic 3 1 2 30 8 \"a b\" center\n", &t));
  EXPECT_EQ(t.caption, L"Say \"hi\"");
  EXPECT_TRUE(t.Has("child"));
  ASSERT_NE(t.Find(3), nullptr);
  EXPECT_EQ(t.Find(3)->text, L"a b");
  EXPECT_TRUE(t.Find(3)->Has("center"));
}

}  // namespace
