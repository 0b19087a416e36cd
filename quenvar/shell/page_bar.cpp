/*
 * Keeps a column of picture buttons in step with the experiment's pages: one numbered button per
 * pane view, then guidance, add and delete. The document's broadcasts drive it. A change of pages
 * rebuilds and lays out the page buttons, while a change of current page or collection state only
 * re-enables them. Clicks write the selection back into the document and publish it instead of
 * restyling the buttons directly. The Add Page dialog only records which layout button was
 * clicked; the bar maps that id to a PageLayout and asks the document to add the page after the
 * dialog has closed.
 */
#include "quenvar/shell/page_bar.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/ui/image.h"
#include "platform/ui/message_box.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"
#include "shared/bitmap/image_button.h"

using namespace platform;

namespace {

constexpr int kBoldIconTitleFont = 3;  // of the shared fonts
constexpr ColorRef kOnShowText = RGB(255, 255, 255);

// The pages are the document's pane views; the count is narrowed to int so it compares directly
// with kMaxPaneViews and loop indices.
int PageCount(const CRuvaDoc* doc) {
  return static_cast<int>(doc->Document.PaneViews.size());
}

// The page and guidance buttons' disabled slice is the page on show: its caption in white.
void StylePageButton(CImageButton& button) {
  button.Bitmap().disabledTextColor = kOnShowText;
  button.SetFont(SharedFont(kBoldIconTitleFont));
}

}  // namespace

// Guidance, add and delete come from the dialog template and are made CImageButtons here, so
// Button() can cast them; the page buttons are created later by SyncPageButtons. The background is
// loaded here because Create reads its width through BarWidth.
CViewToolWnd::CViewToolWnd(UiWindow* parent, CRuvaDoc* doc) : Dialog(IDD, parent), doc_(doc) {
  background_.LoadPngResource("pagebar/background");
  for (int id : {IDC_GUIDANCE, IDC_ADD_PAGE, IDC_DELETE_PAGE}) UseControl(id, &CImageButton::Make);
}

// Same teardown as the WM_DESTROY branch of WindowProc: listening stops first, then the page
// buttons are released.
CViewToolWnd::~CViewToolWnd() {
  listening_.Stop();
  pages_.clear();
}

// Fails when the parent is not a UiWindow; the width is the background picture's, so that picture
// must already be loaded.
bool CViewToolWnd::Create(int height) {
  auto* parent = dynamic_cast<UiWindow*>(GetParent());
  return parent && CreateChild(parent, Rect{0, 0, BarWidth(), height});
}

int CViewToolWnd::BarWidth() const {
  return background_.Width();
}

// Null when the id has no control or its control is not a CImageButton.
CImageButton* CViewToolWnd::Button(int id) const {
  return dynamic_cast<CImageButton*>(GetDlgItem(id));
}

// The order matters: the bitmaps give the buttons their sizes, which Layout reads from the
// guidance button, and the page buttons must exist before UpdateButtons and Layout go through
// pages_. Listening starts last, once the bar matches the current document.
bool CViewToolWnd::OnInitDialog() {
  Button(IDC_GUIDANCE)->LoadButtonBitmap("pagebar/guidance");
  StylePageButton(*Button(IDC_GUIDANCE));
  Button(IDC_ADD_PAGE)->LoadButtonBitmap("pagebar/add");
  Button(IDC_DELETE_PAGE)->LoadButtonBitmap("pagebar/delete");
  SyncPageButtons();
  UpdateButtons();
  Layout();
  listening_.Listen(GetSafeHwnd(), &doc_->Document);
  return false;  // the bar takes no focus
}

// Buttons are added or dropped only at the end. With 2 buttons and 4 pages, buttons with ids
// ID_PAGE_BUTTON1+2 and +3 are created; with 4 buttons and 2 pages the last two go. The remaining
// buttons keep their captions and ids, which stay right because page i maps to ID_PAGE_BUTTON1+i.
void CViewToolWnd::SyncPageButtons() {
  const auto count = static_cast<std::size_t>(PageCount(doc_));
  if (pages_.size() == count) return;
  for (std::size_t i = pages_.size(); i < count; ++i) {
    // The caption is the 1-based page number and the id the 0-based index added to
    // ID_PAGE_BUTTON1, which OnCommand subtracts again to get the page.
    auto button = CImageButton::Create(std::to_wstring(i + 1), WS_CHILD | WS_VISIBLE, Rect{}, this,
                                       ID_PAGE_BUTTON1 + static_cast<int>(i), "pagebar/page");
    StylePageButton(*button);
    pages_.push_back(std::move(button));
  }
  // Shrinking destroys the trailing unique_ptrs and with them those buttons.
  if (pages_.size() > count) pages_.resize(count);
}

// Every button shares one x, so its right edge meets the client's right edge. Page and guidance
// buttons take the guidance button's size; add and delete take the add button's. Example: a 40x30
// guidance button and 3 pages put the pages at y 3, 39 and 75, guidance at 111, add at 147, and
// delete at 147 plus add's height plus 3.
void CViewToolWnd::Layout() {
  CImageButton* guidance = Button(IDC_GUIDANCE);
  CImageButton* add = Button(IDC_ADD_PAGE);
  CImageButton* remove = Button(IDC_DELETE_PAGE);
  // Returns quietly when any of the three template buttons is missing.
  if (!guidance || !add || !remove) return;
  const Rect g = guidance->GetRectInParent();
  const int x = GetClientRect().Width() - g.Width();
  int y = 3;
  for (const auto& page : pages_) {
    page->MoveWindow(Rect{x, y, x + g.Width(), y + g.Height()});
    y += g.Height() + 6;
  }
  guidance->MoveWindow(Rect{x, y, x + g.Width(), y + g.Height()});
  y += g.Height() + 6;
  const Rect a = add->GetRectInParent();
  add->MoveWindow(Rect{x, y, x + a.Width(), y + a.Height()});
  y += a.Height() + 3;
  remove->MoveWindow(Rect{x, y, x + a.Width(), y + a.Height()});
}

// A disabled button marks what is on show. Example: SelectedViewIndex 1 without guidance disables
// page button 2 only; with SelectedGuidance set, every page button is enabled and guidance is
// disabled. Add and delete need an idle collection state, and add also needs fewer than
// kMaxPaneViews pages, while delete needs at least two.
void CViewToolWnd::UpdateButtons() {
  const TDocument& experiment = doc_->Document;
  const int pages = PageCount(doc_);
  for (std::size_t i = 0; i < pages_.size(); ++i)
    pages_[i]->EnableWindow(static_cast<int>(i) != experiment.SelectedViewIndex || experiment.SelectedGuidance);
  if (CImageButton* guidance = Button(IDC_GUIDANCE)) guidance->EnableWindow(!experiment.SelectedGuidance);
  const bool idle = doc_->CollectState == CollectState::Idle;
  if (CImageButton* add = Button(IDC_ADD_PAGE)) add->EnableWindow(idle && pages < kMaxPaneViews);
  if (CImageButton* remove = Button(IDC_DELETE_PAGE)) remove->EnableWindow(idle && pages >= 2);
}

// The page limit is checked here too, not just by the button's enabled state. The dialog only
// records the clicked layout, so the page is added after DoModal returns; a Chosen of 0 adds
// nothing.
void CViewToolWnd::OnAddPage() {
  if (PageCount(doc_) >= kMaxPaneViews) {
    AfxMessageBox(FormatText(LoadString(kStringPageLimit), {kMaxPaneViews}), MB_OK | MB_ICONINFORMATION);
    return;
  }
  CViewAppendXDlg dialog(this);
  dialog.DoModal();
  if (dialog.Chosen() == 0) return;
  // LayoutOf turns the button id into a copy flag and pane counts; for example, 1226 gives no
  // copy, one table, one meter and no graph.
  const CViewAppendXDlg::PageLayout layout = CViewAppendXDlg::LayoutOf(dialog.Chosen());
  doc_->AddPage(layout.copy, layout.tables, layout.meters, layout.graphs);
}

void CViewToolWnd::OnDeletePage() {
  // Refused with fewer than two pages or while guidance is shown, because the page deleted is the
  // one at SelectedViewIndex.
  if (PageCount(doc_) < 2 || doc_->Document.SelectedGuidance) return;
  if (AfxMessageBox(kStringAskDeletePage, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  doc_->DeletePage(doc_->Document.SelectedViewIndex);
}

// Page buttons are recognised by their id range: button i selects view i and leaves guidance.
// Changes of selection are published with BC_CURRENT_PAGE; this method does not refresh the
// buttons itself, since the BC_CURRENT_PAGE branch of WindowProc does.
bool CViewToolWnd::OnCommand(int id, unsigned code) {
  if (code != BN_CLICKED) return Dialog::OnCommand(id, code);
  if (id >= ID_PAGE_BUTTON1 && id < ID_PAGE_BUTTON1 + kMaxPaneViews) {
    doc_->Document.SelectedViewIndex = id - ID_PAGE_BUTTON1;
    doc_->Document.SelectedGuidance = false;
    PublishChange(&doc_->Document, BC_CURRENT_PAGE);
    return true;
  }
  switch (id) {
    case IDC_GUIDANCE:
      // SelectedViewIndex is left as it was; only the flag changes, so the remembered page still
      // counts when a page button is pressed later.
      doc_->Document.SelectedGuidance = true;
      PublishChange(&doc_->Document, BC_CURRENT_PAGE);
      return true;
    case IDC_ADD_PAGE:
      OnAddPage();
      return true;
    case IDC_DELETE_PAGE:
      OnDeletePage();
      return true;
    default:
      return Dialog::OnCommand(id, code);
  }
}

// The wParam of WM_BROADCAST points to a TBroadcastMsg. BC_PAGES takes precedence: a change of
// page count needs buttons rebuilt and moved before they are enabled, while the current page and
// collection state only need enabling. Broadcasts are consumed here and not passed on to Dialog.
LResult CViewToolWnd::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_BROADCAST) {
    const int code = reinterpret_cast<const TBroadcastMsg*>(wParam)->code;
    if (code & BC_PAGES) {
      SyncPageButtons();
      Layout();
      UpdateButtons();
    } else if (code & (BC_CURRENT_PAGE | BC_COLLECT_STATE)) {
      UpdateButtons();
    }
    return 0;
  }
  // Teardown runs before the base class handles the destroy; the destructor repeats it.
  if (message == WM_DESTROY) {
    listening_.Stop();
    pages_.clear();
  }
  return Dialog::WindowProc(message, wParam, lParam);
}

// A resize lays the buttons out again. A paint draws the background and returns true, so the base
// handler is skipped for that event.
bool CViewToolWnd::OnWidgetEvent(QObject* watched, QEvent* event) {
  if (watched == Widget()) {
    if (event->type() == QEvent::Resize) {
      Layout();
    } else if (event->type() == QEvent::Paint && background_.IsLoaded()) {
      // The background picture stretched down the whole bar.
      QPainter painter(Widget());
      DC dc(&painter);
      const Rect client = GetClientRect();
      // The target is the picture's width by the client's height, and the source is the whole
      // picture, so it stretches only vertically.
      background_.DrawImageInRect(dc, Rect{0, 0, background_.Width(), client.Height()},
                                  Rect{0, 0, background_.Width(), background_.Height()});
      return true;
    }
  }
  return Dialog::OnWidgetEvent(watched, event);
}

// The Add Page dialog.

namespace {

// One picture button of the Add Page dialog: its control id, its image resource, and the page it
// adds.
struct LayoutButton {
  int id;
  const char* picture;
  CViewAppendXDlg::PageLayout layout;
};

// The ids run from 1224 to 1229, the same range as IDC_FIRST_LAYOUT to IDC_LAST_LAYOUT that
// OnCommand accepts.
constexpr LayoutButton kLayoutButtons[] = {
    {1224, "addpage/copy_page", {true, 0, 0, 0}},    {1225, "addpage/table_meter_graph", {false, 1, 1, 1}},
    {1226, "addpage/table_meter", {false, 1, 1, 0}}, {1227, "addpage/graph", {false, 0, 0, 1}},
    {1228, "addpage/table", {false, 1, 0, 0}},       {1229, "addpage/meter", {false, 0, 1, 0}},
};

}  // namespace

CViewAppendXDlg::CViewAppendXDlg(MessageWindow* parent) : Dialog(IDD, parent) {}

// Unknown ids, including 0, give an empty layout: no copy and no panes.
CViewAppendXDlg::PageLayout CViewAppendXDlg::LayoutOf(int buttonId) {
  for (const LayoutButton& b : kLayoutButtons)
    if (b.id == buttonId) return b.layout;
  return PageLayout{false, 0, 0, 0};
}

// Layout buttons missing from the template are skipped.
bool CViewAppendXDlg::OnInitDialog() {
  for (const LayoutButton& b : kLayoutButtons)
    if (auto* button = Item<ButtonControl>(b.id)) button->SetImage(LoadImageResource(b.picture));
  return true;
}

// The clicked id is kept and the dialog ends with IDCANCEL; callers learn the choice from Chosen,
// not from DoModal's result.
bool CViewAppendXDlg::OnCommand(int id, unsigned code) {
  if (code == BN_CLICKED && id >= IDC_FIRST_LAYOUT && id <= IDC_LAST_LAYOUT) {
    chosen_ = id;
    EndDialog(IDCANCEL);
    return true;
  }
  return Dialog::OnCommand(id, code);
}
