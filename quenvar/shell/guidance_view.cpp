#include "quenvar/shell/guidance_view.h"

#include "platform/controls/rich_edit_control.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/object/object_registry.h"

using namespace platform;

namespace {
const TDocument* Experiment() {
  return dynamic_cast<const TDocument*>(FindObject(kDocumentId));
}
}  // namespace

CGuidanceView::CGuidanceView(UiWindow* parent)
    : PaintWindow(parent), editor_(new COleRichEditCtrl(Widget(), this)) {
  editor_->setReadOnly(true);
  editor_->setFrameShape(QFrame::NoFrame);
}

CGuidanceView::~CGuidanceView() = default;

void CGuidanceView::Reload() {
  const TDocument* document = Experiment();
  if (!document || document->GuidanceText.empty())
    editor_->Clear();
  else
    editor_->LoadRtf(document->GuidanceText);
}

LResult CGuidanceView::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_SIZE) {
    const Rect inside = GetClientRect().Inflated(-5, -5);
    editor_->setGeometry(inside.left, inside.top, std::max(inside.Width(), 0), std::max(inside.Height(), 0));
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void CGuidanceView::OnPaint(DC& dc) {
  const TDocument* document = Experiment();
  const Rect client = GetClientRect();
  dc.FillSolidRect(client, document ? document->ClrViewBackground : GetSysColor(COLOR_WINDOW));
  if (document) dc.FillSolidRect(client.Inflated(-3, -3), document->ClrPaneNormalBoder);
}
