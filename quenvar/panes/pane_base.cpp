/*
 * Turns platform drag events into messages for pane windows and answers them. COleDropTargetEx
 * wraps each event in a COleDropInfo built on its own stack and sends it synchronously to the
 * window by handle. CPaneBase::WindowProc then dispatches the message to the virtual OnDragOver,
 * OnDrop and OnDropEx. A mouse press also moves the page's focus to the pane.
 */
#include "quenvar/panes/pane_base.h"

#include <QWidget>

#include "quenvar/model/object/document_services.h"
#include "quenvar/model/page/pane.h"
#include "quenvar/model/page/pane_view.h"

using namespace platform;

COleDropTargetEx::COleDropTargetEx(UiWindow* window) : DropTarget(window), window_(window->GetSafeHwnd()) {}

LResult COleDropTargetEx::Send(unsigned message, const DropInfo& info, unsigned effect, unsigned effectList) {
  COleDropInfo drop;
  drop.data = &info;
  drop.dropEffect = effect;
  drop.dropEffectList = effectList;
  drop.point = info.point;
  // SendMessage returns only after the window has handled the message, so the stack-held `drop`
  // outlives its use.
  return SendMessage(window_, message, reinterpret_cast<WParam>(&drop), 0);
}

bool COleDropTargetEx::OnDragEnter(const DropInfo& info) {
  // The window's answer to the enter message is ignored.
  Send(WM_OLEDRAG_ENTER, info, DROPEFFECT_NONE, DROPEFFECT_NONE);
  return true;  // taken, so the drag-over messages follow; they decide the effect
}

bool COleDropTargetEx::OnDragOver(const DropInfo& info) {
  // The drag is accepted unless the window answers DROPEFFECT_NONE.
  return Send(WM_OLEDRAG_OVER, info, DROPEFFECT_NONE, DROPEFFECT_NONE) != DROPEFFECT_NONE;
}

bool COleDropTargetEx::OnDrop(const DropInfo& info) {
  const LResult effect = Send(WM_OLEDRAG_DROPEX, info, DROPEFFECT_COPY, DROPEFFECT_COPY);
  if (effect != -1) return effect != DROPEFFECT_NONE;
  // The fallback runs only when drop-ex answers -1, which is the base OnDropEx's answer; a nonzero
  // reply counts as taken.
  return Send(WM_OLEDRAG_DROP, info, DROPEFFECT_COPY, DROPEFFECT_NONE) != 0;
}

void COleDropTargetEx::OnDragLeave() {
  SendMessage(window_, WM_OLEDRAG_LEAVE, 0, 0);
}

CPaneBase::CPaneBase(UiWindow* parent) : PaintWindow(parent) {}

CPaneBase::~CPaneBase() {
  dropTarget_.reset();
}

bool CPaneBase::CreatePane() {
  QWidget* w = Widget();
  if (!w) return false;
  // Created hidden; the page window shows it once it has placed it.
  w->hide();
  dropTarget_ = std::make_unique<COleDropTargetEx>(this);
  return true;
}

LResult CPaneBase::OnDragOver(const COleDropInfo& info) {
  // Only whether a column is carried matters; the key state and offered effects are not read.
  return info.data && info.data->hasColumn ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

LResult CPaneBase::OnDrop(const COleDropInfo& info) {
  if (!info.data || !info.data->hasColumn) return 0;
  // DropColumn's result is ignored; any drop carrying a column counts as taken.
  DropColumn(static_cast<ObjectId>(info.data->columnId));
  return 1;
}

LResult CPaneBase::OnDropEx(const COleDropInfo&) {
  return -1;
}

void CPaneBase::FocusOnPage() {
  const TPane* pane = GetPane();
  IDocumentServices* doc = DocumentServices();
  // Focus is set on the page the document has selected, and only when both the pane model and that
  // page exist.
  TPaneView* page = doc ? doc->GetSelectedPaneView() : nullptr;
  if (pane && page) page->SetFocusPane(pane->ID, true);
}

LResult CPaneBase::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  // wParam is read as drop info for every message but used only by the drag cases.
  const auto* info = reinterpret_cast<const COleDropInfo*>(wParam);
  switch (message) {
    case WM_OLEDRAG_OVER:
      return info ? OnDragOver(*info) : LResult{DROPEFFECT_NONE};
    case WM_OLEDRAG_DROP:
      return info ? OnDrop(*info) : 0;
    case WM_OLEDRAG_DROPEX:
      return info ? OnDropEx(*info) : -1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      const Handle self = GetSafeHwnd();
      FocusOnPage();  // the focus marks move; nothing of this window goes
      // The handle is taken before FocusOnPage, which publishes a change; if the window no longer
      // exists afterwards, the press is not passed to the base.
      if (!IsWindow(self)) return 0;
      break;
    }
    default:
      break;
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}
