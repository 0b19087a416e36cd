/*
 * Shows the document's guidance text in a read-only rich-text editor set inside a painted frame.
 * Reload copies the document's stored text into the editor, and Import takes the editor's
 * re-stored text back into the document. Export writes the document's stored bytes, never the
 * editor's.
 */
#include "quenvar/shell/guidance_view.h"

#include "platform/controls/rich_edit_control.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

constexpr int IDR_GUIDANCE_MENU = 172;

}  // namespace

CGuidanceView::CGuidanceView(UiWindow* parent, CRuvaDoc* doc, CommandTarget* commands)
    : PaintWindow(parent), doc_(doc), commands_(commands), editor_(new COleRichEditCtrl(Widget(), this)) {
  editor_->setReadOnly(true);
  editor_->setFrameShape(QFrame::NoFrame);
  editor_->SetContextMenuHandler([this](const QPoint& at) {
    // Only the first top-level menu's items pop up; a missing or empty resource shows no menu.
    const auto menu = LoadMenuResource(IDR_GUIDANCE_MENU);
    if (menu && !menu->empty())
      TrackPopupMenu(menu->front().children, TPM_RIGHTBUTTON, Point{at.x(), at.y()}, commands_);
  });
}

CGuidanceView::~CGuidanceView() = default;

void CGuidanceView::Reload() {
  const std::string& guidance = doc_->Document.GuidanceText;
  if (guidance.empty())
    editor_->Clear();
  else
    editor_->LoadRtf(guidance);
}

void CGuidanceView::Import() {
  FileDialog dialog(true, L"rtf", std::wstring(), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, LoadString(kStringRtfFilter),
                    GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  bool converted = false;
  // A result above zero counts as read. The guidance then takes the editor's re-stored text, not
  // the file's bytes, so the bracket replacement is kept.
  if (editor_->ImportRtfFile(ToUtf8(dialog.GetPathName()), &converted) > 0) {
    if (converted) AfxMessageBox(kStringBracketsConverted, MB_OK | MB_ICONINFORMATION);
    doc_->Document.GuidanceText = editor_->StoreRtf();
  } else {
    AfxMessageBox(kStringUnreadable, MB_OK | MB_ICONEXCLAMATION);
    Reload();  // the page shows the guidance the experiment still holds
  }
  doc_->SetModifiedFlag(true);
}

void CGuidanceView::Export() {
  // The suffix's trailing blank would end the proposed file name.
  std::wstring suffix = LoadString(kStringGuidanceSuffix);
  while (!suffix.empty() && suffix.back() == L' ') suffix.pop_back();
  // For a title "lab.qvr" this proposes "lab" plus the trimmed suffix.
  FileDialog dialog(false, L"rtf", TitleWithoutExtension(doc_->GetTitle()) + suffix,
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadString(kStringRtfFilter), GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  if (!WriteFileAtomic(ToUtf8(dialog.GetPathName()), doc_->Document.GuidanceText))
    AfxMessageBox(kStringCannotCreate, MB_OK | MB_ICONEXCLAMATION);
}

LResult CGuidanceView::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  if (message == WM_SIZE) {
    // A 200 by 100 client gives the editor 190 by 90 at (5,5). A client under 10 pixels would give
    // a negative size, so it is clamped to 0.
    const Rect inside = GetClientRect().Inflated(-5, -5);
    editor_->setGeometry(inside.left, inside.top, std::max(inside.Width(), 0), std::max(inside.Height(), 0));
  }
  return PaintWindow::WindowProc(message, wParam, lParam);
}

void CGuidanceView::OnPaint(DC& dc) {
  const Rect client = GetClientRect();
  dc.FillSolidRect(client, doc_->Document.ClrViewBackground);
  // Leaves a 3-pixel ring of view background. The editor's 5-pixel inset then shows a 2-pixel band
  // of this colour around it.
  dc.FillSolidRect(client.Inflated(-3, -3), doc_->Document.ClrPaneNormalBoder);
}
