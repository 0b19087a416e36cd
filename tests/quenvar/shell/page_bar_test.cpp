// The page bar and the Add Page dialog in the running program: buttons following the pages and
// their enables over the page on show, the guidance page and the collection state; adding pages
// through the dialog (the page comes once the dialog has closed), the page limit, deleting; and
// renderings of the bar and the dialog. The page windows behind them are main_frame_test's.
#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

#include "platform/core/text.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/shell/guidance_view.h"
#include "quenvar/shell/page_bar.h"
#include "shared/bitmap/image_button.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

class PageBarTest : public shell_testing::ProgramTest {
 protected:
  void Start() {
    ProgramTest::Start();
    bar = view->PageBar();
    ASSERT_NE(bar, nullptr);
  }
  int Pages() const { return static_cast<int>(doc->Document.PaneViews.size()); }
  std::vector<std::wstring> Captions() const {
    std::vector<std::wstring> captions;
    for (const auto& b : bar->PageButtons()) captions.push_back(b->GetWindowText());
    return captions;
  }
  // The enables as one text: a digit per page button ("1" enabled, "0" not), then guidance, "+"
  // and "-".
  std::string Enables() const {
    std::string text;
    for (const auto& b : bar->PageButtons()) text += b->IsWindowEnabled() ? '1' : '0';
    text += ' ';
    for (int id : {CViewToolWnd::IDC_GUIDANCE, CViewToolWnd::IDC_ADD_PAGE, CViewToolWnd::IDC_DELETE_PAGE})
      text += bar->Button(id)->IsWindowEnabled() ? '1' : '0';
    return text;
  }
  void Click(int id) { ClickDlgButton(bar->GetSafeHwnd(), id); }

  CViewToolWnd* bar = nullptr;
};

// Three pages are added, each with one graph pane by the last argument; every add shows the new
// page, so the bar gets buttons "2" to "4".
TEST_F(PageBarTest, ButtonsFollowThePagesAndDeletingAPageRenumbersThem) {
  Start();
  EXPECT_EQ(Captions(), std::vector<std::wstring>{L"1"});
  for (int i = 0; i < 3; ++i) doc->AddPage(false, 0, 0, 1);
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"1", L"2", L"3", L"4"}));
  EXPECT_EQ(Enables(), "1110 111");  // the fourth page, just added, is on show

  // ID_PAGE_BUTTON1 + 2 is the third button, so the click selects index 2 in the document and in
  // the view alike.
  Click(CViewToolWnd::ID_PAGE_BUTTON1 + 2);
  EXPECT_EQ(doc->Document.SelectedViewIndex, 2);
  EXPECT_EQ(view->ShownIndex(), 2);
  // The answer is queued before the click, so the confirmation box that Delete opens gets Yes; the
  // check below reads that box's text.
  dialoghook::Answer(IDYES);
  Click(CViewToolWnd::IDC_DELETE_PAGE);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to delete the page?"});
  EXPECT_EQ(Captions(), (std::vector<std::wstring>{L"1", L"2", L"3"}));
  // With index 2 gone, the old fourth page moves into third place and stays on show, so the third
  // digit is the "0".
  EXPECT_EQ(Enables(), "110 111");
  EXPECT_EQ(view->PageWindows().size(), 3u);

  // No keeps the page, so the count stays at three.
  dialoghook::Answer(IDNO);
  Click(CViewToolWnd::IDC_DELETE_PAGE);
  EXPECT_EQ(Pages(), 3);
}

// Each case sets the page count, the index on show, guidance and collection, then reads Enables.
// For {3, 1, true, Idle, "111 011"}: with guidance on show every page button is enabled and
// guidance and "-" are not. For {6, 5, …, "111110 101"}: at six pages "+" goes off. Collecting, as
// in {3, 0, …, "011 100"}: only guidance stays on among the three fixed buttons.
TEST_F(PageBarTest, EnablesFollowThePageOnShowTheGuidanceAndTheCollection) {
  Start();
  struct Case {
    int pages;
    int current;
    bool guidance;
    CollectState collectState;
    const char* enables;
  } const cases[] = {
      {1, 0, false, CollectState::Idle, "0 110"},        {2, 0, false, CollectState::Idle, "01 111"},
      {2, 1, false, CollectState::Idle, "10 111"},       {3, 1, true, CollectState::Idle, "111 011"},
      {6, 5, false, CollectState::Idle, "111110 101"},   {3, 0, false, CollectState::Collecting, "011 100"},
      {3, 0, false, CollectState::Replaying, "011 100"}, {6, 2, true, CollectState::Collecting, "111111 000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enables);
    while (Pages() < c.pages) doc->AddPage(false, 0, 1, 0);
    while (Pages() > c.pages) doc->DeletePage(0);
    // The selection is written straight into the document and then announced with BC_CURRENT_PAGE,
    // so the enables are recomputed before they are read.
    doc->Document.SelectedViewIndex = c.current;
    doc->Document.SelectedGuidance = c.guidance;
    PublishChange(&doc->Document, BC_CURRENT_PAGE);
    doc->SetCollectState(c.collectState);
    EXPECT_EQ(Enables(), c.enables);
    // Each case then starts from Idle, whatever the previous case set.
    doc->SetCollectState(CollectState::Idle);
  }
}

// Guidance and a page button are exclusive: each click sets or clears SelectedGuidance and swaps
// which window is visible.
TEST_F(PageBarTest, ThePageAndGuidanceButtonsChooseWhatTheViewShows) {
  Start();
  doc->AddPage(false, 1, 0, 0);
  Click(CViewToolWnd::IDC_GUIDANCE);
  EXPECT_TRUE(doc->Document.SelectedGuidance);
  EXPECT_TRUE(view->GuidanceView()->IsWindowVisible());
  Click(CViewToolWnd::ID_PAGE_BUTTON1);
  EXPECT_FALSE(doc->Document.SelectedGuidance);
  EXPECT_EQ(doc->Document.SelectedViewIndex, 0);
  EXPECT_FALSE(view->GuidanceView()->IsWindowVisible());
  EXPECT_TRUE(view->GetCurrentPageWindow()->IsWindowVisible());
}

// With two pages the 38-high buttons stand at a pitch of 44 from y = 3, at 3 and 47. Guidance then
// comes at 91, "+" at 135 to 157 and "-" 25 lower, at 160 to 182.
TEST_F(PageBarTest, TheButtonsStandInOneColumnAtTheBarsRightEdge) {
  Start();
  doc->AddPage(false, 1, 0, 0);
  const int width = bar->BarWidth();
  EXPECT_EQ(width, 48);
  EXPECT_EQ(bar->GetRectInParent(), (Rect{0, 0, width, view->GetClientRect().Height()}));
  int y = 3;
  for (const auto& page : bar->PageButtons()) {
    EXPECT_EQ(page->GetRectInParent(), (Rect{4, y, 48, y + 38}));
    y += 44;
  }
  EXPECT_EQ(bar->Button(CViewToolWnd::IDC_GUIDANCE)->GetRectInParent(), (Rect{4, y, 48, y + 38}));
  y += 44;
  EXPECT_EQ(bar->Button(CViewToolWnd::IDC_ADD_PAGE)->GetRectInParent(), (Rect{4, y, 48, y + 22}));
  EXPECT_EQ(bar->Button(CViewToolWnd::IDC_DELETE_PAGE)->GetRectInParent(), (Rect{4, y + 25, 48, y + 47}));
  // The page windows start at the bar's right edge.
  EXPECT_EQ(view->GetCurrentPageWindow()->GetRectInParent().left, width);
}

// Each dialog button id maps to the counts of table, meter and graph panes expected on the new
// page; 1225, for one, gives one of each.
TEST_F(PageBarTest, EachLayoutOfTheAddPageDialogAddsItsPageOnceTheDialogHasClosed) {
  Start();
  struct Case {
    int button;
    std::size_t tables, meters, graphs;
  } const cases[] = {{1225, 1, 1, 1}, {1226, 1, 1, 0}, {1227, 0, 0, 1}, {1228, 1, 0, 0}, {1229, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    doc->Document.SelectedViewIndex = 0;
    const int before = Pages();
    int pagesWhileOpen = -1;
    // The hook runs while the dialog is modal, so pagesWhileOpen records the count before any page
    // is added.
    dialoghook::OnNextModal([&](Handle dialog) {
      pagesWhileOpen = Pages();
      ClickDlgButton(dialog, c.button);
    });
    Click(CViewToolWnd::IDC_ADD_PAGE);
    EXPECT_EQ(pagesWhileOpen, before);
    ASSERT_EQ(Pages(), before + 1);
    EXPECT_EQ(doc->Document.SelectedViewIndex, 1);  // right after the page that was on show
    const TPaneView* page = doc->Document.PaneViews[1];
    EXPECT_EQ(page->TablePanes.size(), c.tables);
    EXPECT_EQ(page->DialPanes.size(), c.meters);
    EXPECT_EQ(page->GraphPanes.size(), c.graphs);
    // Deleting the new page again leaves one page with index 0 on show, so every case starts
    // alike.
    doc->DeletePage(1);
  }

  // A copy of the page on show comes right after it and is shown.
  doc->AddPage(false, 0, 0, 1);  // page 2, with one graph
  // With index 1, the one-graph page, on show, button 1224 copies it to index 2: one graph and no
  // table, captioned "3".
  doc->Document.SelectedViewIndex = 1;
  dialoghook::OnNextModal([](Handle dialog) { ClickDlgButton(dialog, 1224); });
  Click(CViewToolWnd::IDC_ADD_PAGE);
  ASSERT_EQ(Pages(), 3);
  EXPECT_EQ(doc->Document.SelectedViewIndex, 2);
  EXPECT_EQ(doc->Document.PaneViews[2]->GraphPanes.size(), 1u);
  EXPECT_EQ(doc->Document.PaneViews[2]->TablePanes.size(), 0u);
  EXPECT_EQ(Captions().back(), L"3");

  // Cancel closes the dialog without adding.
  dialoghook::OnNextModal([](Handle dialog) { ClickDlgButton(dialog, IDCANCEL); });
  Click(CViewToolWnd::IDC_ADD_PAGE);
  EXPECT_EQ(Pages(), 3);
}

// Pages are added until the count reaches six, the most the bar allows; both the button and the
// frame's command state must then be off.
TEST_F(PageBarTest, ASeventhPageIsRefusedWithTheLimit) {
  Start();
  while (Pages() < 6) doc->AddPage(false, 0, 1, 0);
  EXPECT_FALSE(bar->Button(CViewToolWnd::IDC_ADD_PAGE)->IsWindowEnabled());
  EXPECT_FALSE(frame->QueryState(ID_ADD_PAGE).enabled);
  // The command, when it arrives all the same, says why.
  bar->OnAddPage();
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Not more than 6 pages."});
  EXPECT_EQ(Pages(), 6);
}

// ID_ADD_PAGE and ID_DELETE_PAGE, sent to the frame, reach the bar. They open the same dialog and
// the same confirmation as its buttons do.
TEST_F(PageBarTest, TheViewsPageCommandsGoThroughTheBar) {
  Start();
  // Button 1227 is the layout with one graph only, as the case table above lists.
  dialoghook::OnNextModal([](Handle dialog) { ClickDlgButton(dialog, 1227); });
  EXPECT_TRUE(frame->Execute(ID_ADD_PAGE));
  EXPECT_EQ(Pages(), 2);
  dialoghook::Answer(IDYES);
  frame->Execute(ID_DELETE_PAGE);
  EXPECT_EQ(Pages(), 1);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to delete the page?"});
  // Not while the guidance page is shown.
  doc->AddPage(false, 0, 0, 1);
  // With guidance on show, the command is disabled, and OnDeletePage, called directly, neither
  // asks nor deletes.
  doc->Document.SelectedGuidance = true;
  PublishChange(&doc->Document, BC_CURRENT_PAGE);
  EXPECT_FALSE(frame->QueryState(ID_DELETE_PAGE).enabled);
  bar->OnDeletePage();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Pages(), 2);
}

// Four pages with index 1 on show give the bar page buttons in both enabled and disabled states
// for its text check and screenshot.
TEST_F(PageBarTest, TheBarAndTheAddPageDialogRenderInEveryLanguageAndTheTabletLayout) {
  Start();
  for (int i = 0; i < 3; ++i) doc->AddPage(false, 0, 0, 1);
  doc->Document.SelectedViewIndex = 1;
  PublishChange(&doc->Document, BC_CURRENT_PAGE);
  testing_support::ExpectTextsFit(bar->Widget(), "page_bar");
  QImage barShot = bar->Widget()->grab().toImage();
  EXPECT_TRUE(SaveImageFile(barShot, testing_support::ScreenshotFolder() + "/page_bar.png"));
  // Language and tablet layout are set before each dialog opens. The hook checks the dialog's
  // texts and grabs its image while it is modal, naming the file after the case.
  for (const shell_testing::RenderCase& c : shell_testing::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    dialoghook::OnNextModal([&c](Handle dialog) {
      QWidget* w = UiWindowFromHandle(dialog)->Widget();
      testing_support::ExpectTextsFit(w, "add_page");
      EXPECT_TRUE(
          SaveImageFile(w->grab().toImage(), testing_support::ScreenshotFolder() + "/add_page_" + c.name + ".png"));
    });
    CViewAppendXDlg().DoModal();
  }
  // English is restored after the loop.
  SetLanguage(Language::English);
}

}  // namespace
