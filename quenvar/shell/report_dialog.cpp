/*
 * Builds a report in a rich-text editor from an RTF template. The template is loaded from the
 * program's Utils folder, its title and date placeholders are replaced, and the graph images are
 * inserted at the graph placeholder. The dialog then lets the user edit, save, load or clear the
 * text and toggle the toolbar, ruler and read-only mode. On resize, the bottom buttons move down
 * and the editor stretches. changed_ tracks edits made after filling, saved_ records a successful
 * save, and Cancel asks before leaving unless Saved() is true.
 */
#include "quenvar/shell/report_dialog.h"

#include <QEvent>
#include <QPainter>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>

#include "platform/controls/rich_edit_control.h"
#include "platform/controls/ruler_rich_edit.h"
#include "platform/core/number_format.h"
#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"
#include "quenvar/shell/ruva_doc.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// The texts searched for in the template, in this order.
constexpr wchar_t kTitlePlaceholder[] = L"[RuvaFileTitle]";
constexpr wchar_t kDatePlaceholder[] = L"YYYY--MM--DD--hh:mm";
constexpr wchar_t kGraphPlaceholder[] = L"[graph]";

constexpr int kMargin = 4;         // around the editor
constexpr int kAboveButtons = 16;  // between the editor and the buttons

// The buttons along the bottom, which keep their distance to it.
constexpr int kButtons[] = {CRulerRichEditCtrlXDlg::IDC_TOOLBAR,
                            CRulerRichEditCtrlXDlg::IDC_STAFF,
                            CRulerRichEditCtrlXDlg::IDC_READ_ONLY,
                            CRulerRichEditCtrlXDlg::IDC_NEW,
                            CRulerRichEditCtrlXDlg::IDC_SAVE,
                            CRulerRichEditCtrlXDlg::IDC_LOAD,
                            IDCANCEL};

}  // namespace

CRulerRichEditCtrlXDlg::CRulerRichEditCtrlXDlg(MessageWindow* parent, std::wstring title, std::vector<QImage> graphs)
    : Dialog(IDD, parent), title_(std::move(title)), graphs_(std::move(graphs)) {}

CRulerRichEditCtrlXDlg::~CRulerRichEditCtrlXDlg() = default;

// The format comes from the string table and receives year, month, day, hour and minute, in that
// order.
std::wstring CRulerRichEditCtrlXDlg::DateText(const QDateTime& when) {
  const QDate d = when.date();
  const QTime t = when.time();
  return FormatText(LoadString(kStringReportDateFormat), {d.year(), d.month(), d.day(), t.hour(), t.minute()});
}

// A null image is returned as it is. Graphs wider than kPictureWidth are scaled down keeping their
// aspect ratio, while narrower ones keep their size; the picture is filled white first, so
// transparent parts come out white.
QImage CRulerRichEditCtrlXDlg::ReportPicture(const QImage& graph) {
  if (graph.isNull()) return graph;
  QSize size = graph.size();
  // The height is multiplied before it is divided, in integers, so it rounds down: a graph twice
  // kPictureWidth wide ends at half its height.
  if (size.width() > kPictureWidth) size = QSize(kPictureWidth, size.height() * kPictureWidth / size.width());
  QImage picture(size, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), size), graph);
  return picture;
}

// The starting client size is the reference for Layout's offsets, and the dialog can shrink to
// three fifths of it. The editor is created and laid out before the template is loaded, and a
// missing template ends the dialog at once. changed_ is connected only after FillTemplate, so the
// filling itself does not count as an edit.
bool CRulerRichEditCtrlXDlg::OnInitDialog() {
  initialClient_ = GetClientRect();
  QWidget* w = Widget();
  w->setMinimumSize(initialClient_.Width() * 3 / 5, initialClient_.Height() * 3 / 5);
  w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  w->resize(initialClient_.Width(), initialClient_.Height());

  editor_ = std::make_unique<CRulerRichEditCtrl>(this, IDC_RICH_EDIT);
  if (Control* placeholder = GetDlgItem(IDC_PLACEHOLDER)) placeholder->ShowWindow(SW_HIDE);
  editor_->ShowToolbar(true);
  editor_->ShowRuler(true);
  editor_->ShowWindow(SW_SHOW);
  Item<ButtonControl>(IDC_TOOLBAR)->SetCheck(BST_CHECKED);
  Item<ButtonControl>(IDC_STAFF)->SetCheck(BST_CHECKED);
  Item<ButtonControl>(IDC_READ_ONLY)->SetCheck(BST_UNCHECKED);
  Layout();

  if (!LoadTemplate()) {
    AfxMessageBox(kStringNoTemplate, MB_OK | MB_ICONEXCLAMATION);
    EndDialog(IDCANCEL);
    return false;
  }
  FillTemplate();
  QObject::connect(editor_->GetRichEditCtrl().document(), &QTextDocument::contentsChanged, w,
                   [this] { changed_ = true; });
  editor_->GetRichEditCtrl().setFocus();
  return false;
}

// Succeeds only when the import reports a positive result; the file name comes from the string
// table.
bool CRulerRichEditCtrlXDlg::LoadTemplate() {
  const std::string path = JoinPath(JoinPath(ProgramFolder(), "Utils"), ToUtf8(LoadString(kStringTemplateName)));
  return editor_->GetRichEditCtrl().ImportRtfFile(path) > 0;
}

void CRulerRichEditCtrlXDlg::FillTemplate() {
  COleRichEditCtrl& text = editor_->GetRichEditCtrl();
  text.SetSel(0, 0);
  // Each search goes on from the end of what the one before put in; a missing placeholder leaves
  // the place where the search started.
  long from = 0;
  const auto replace = [&text, &from](const wchar_t* placeholder, const std::wstring& by) {
    const COleRichEditCtrl::CharRange found = text.FindText(placeholder, from);
    if (found.cpMin < 0) return;
    text.SetSel(found.cpMin, found.cpMax);
    text.ReplaceSel(by);
    from = text.GetSel().cpMax;
  };
  replace(kTitlePlaceholder, TitleWithoutExtension(title_));
  replace(kDatePlaceholder, DateText(now_));
  // The images replace the graph placeholder. Without it they go at the caret, which sits after
  // the last replacement or at the start; each image is followed by a newline.
  const COleRichEditCtrl::CharRange graph = text.FindText(kGraphPlaceholder, from);
  if (graph.cpMin >= 0) text.SetSel(graph.cpMin, graph.cpMax);
  for (const QImage& picture : graphs_) {
    text.InsertImage(ReportPicture(picture));
    text.ReplaceSel(L"\n");
  }
  // The caret goes back to the start of the report.
  text.SetSel(0, 0);
}

void CRulerRichEditCtrlXDlg::OnSave() {
  // The default name is the title without its extension plus a suffix from the string table.
  FileDialog dialog(false, L"rtf", TitleWithoutExtension(title_) + LoadString(kStringReportSuffix),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadString(kStringRtfFilter), GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  // A report that could not be written is said so, never taken for saved.
  if (editor_->GetRichEditCtrl().SaveRtfFile(ToUtf8(dialog.GetPathName())) < 0) {
    AfxMessageBox(kStringCannotCreate, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Only a successful write marks the report saved and clears changed_.
  saved_ = true;
  changed_ = false;
}

void CRulerRichEditCtrlXDlg::OnCancel() {
  // Without a save, leaving needs confirmation, and OK discards the report.
  if (!Saved() && AfxMessageBox(kStringDiscardReport, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  EndDialog(IDCANCEL);
}

bool CRulerRichEditCtrlXDlg::OnCommand(int id, unsigned code) {
  // Clicks before the editor exists go to the base class. The check boxes are read after the
  // click, so the editor follows their new state.
  if (code != BN_CLICKED || !editor_) return Dialog::OnCommand(id, code);
  const auto checked = [this, id] { return Item<ButtonControl>(id)->GetCheck() == BST_CHECKED; };
  switch (id) {
    case IDC_SAVE:
      OnSave();
      return true;
    case IDC_LOAD:
      editor_->Load(LoadString(kStringRtfFilter));
      return true;
    case IDC_NEW:
      editor_->GetRichEditCtrl().Clear();
      return true;
    case IDC_TOOLBAR:
      editor_->ShowToolbar(checked());
      return true;
    case IDC_STAFF:
      editor_->ShowRuler(checked());
      return true;
    case IDC_READ_ONLY:
      SendMessage(editor_->GetRichEditCtrl().GetSafeHwnd(), EM_SETREADONLY, checked() ? 1 : 0, 0);
      return true;
    default:
      return Dialog::OnCommand(id, code);
  }
}

// Each button keeps its template position moved down by how much taller the client is than at the
// start. The editor fills the rest, from kMargin down to kAboveButtons above the highest button,
// and its bottom is never above kMargin. Example: with the client 100 taller, a button at template
// top 300 goes to 400 and the editor's bottom to 384.
void CRulerRichEditCtrlXDlg::Layout() {
  if (!editor_) return;
  const Rect client = GetClientRect();
  const int down = client.Height() - initialClient_.Height();
  int buttonsTop = client.bottom;
  for (int id : kButtons) {
    const ControlTemplate* t = Template().Find(id);
    Control* button = GetDlgItem(id);
    if (!t || !button) continue;
    const Rect r = MapDialogRect(t->x, t->y, t->width, t->height);
    button->MoveWindow(Rect{r.left, r.top + down, r.right, r.bottom + down});
    buttonsTop = std::min(buttonsTop, r.top + down);
  }
  editor_->MoveWindow(Rect{kMargin, kMargin, client.right - kMargin, std::max(buttonsTop - kAboveButtons, kMargin)});
}

bool CRulerRichEditCtrlXDlg::OnWidgetEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Resize) Layout();
  return Dialog::OnWidgetEvent(watched, event);
}
