/*
 * A QTextEdit that also answers the program's edit-control messages, and loads and saves rich text
 * through the RTF reader and writer. LoadRtf filters the bytes and parses them into the widget's
 * document. When they parsed as RTF with content, it keeps the filtered bytes, and StoreRtf hands
 * those back until the document is marked modified; otherwise StoreRtf writes the document anew.
 * Paste and drop go through insertFromMimeData, which prefers RTF, then an image, then plain text,
 * while copies add an RTF form built from a scratch document. Pictures are named image resources,
 * so every move of a fragment between documents copies them along.
 */
#include "platform/controls/rich_edit_control.h"

#include <QContextMenuEvent>
#include <QImage>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

#include "platform/controls/rtf_document.h"
#include "platform/controls/rtf_reader.h"
#include "platform/controls/rtf_writer.h"
#include "platform/core/rtf_filter.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/control_messages.h"

namespace platform {

namespace {

// Both names are read on paste, in this order; copies write only the first.
const char* const kRtfTypes[] = {"text/rtf", "application/rtf"};

// Copies the pictures that `from` holds into `to`, so a fragment moved between them keeps them.
void CopyPictures(const QTextDocument& from, QTextDocument& to) {
  for (QTextBlock block = from.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      // The image format's name is the resource key; a name the source document lacks is skipped
      // rather than copied as an empty image.
      const QUrl name(f.toImageFormat().name());
      const QVariant image = from.resource(QTextDocument::ImageResource, name);
      if (image.isValid()) to.addResource(QTextDocument::ImageResource, name, image);
    }
  }
}

}  // namespace

COleRichEditCtrl::COleRichEditCtrl(QWidget* parent, MessageWindow* owner) : QTextEdit(parent), MessageWindow(owner) {
  setAcceptRichText(true);
  setLineWrapMode(QTextEdit::WidgetWidth);
}

COleRichEditCtrl::~COleRichEditCtrl() = default;

// `converted` is cleared first, so it reads false when the file cannot be read and 0 is returned.
int COleRichEditCtrl::ImportRtfFile(const std::string& path, bool* converted) {
  if (converted) *converted = false;
  std::string bytes;
  if (!ReadFile(path, bytes)) return 0;
  return LoadRtf(bytes, converted);
}

int COleRichEditCtrl::LoadRtf(std::string_view bytes, bool* converted) {
  // Filtering comes before parsing, so the bytes kept in loaded_ are the filtered ones and
  // StoreRtf never returns a raw angle bracket.
  const std::string filtered = rtf::FilterAngleBrackets(bytes, converted);
  const rtf::ReadStats stats = rtf::ReadRtf(filtered, *document());
  // Plain text is kept as the rich text it now is, so the guidance always stores RTF.
  hasLoaded_ = stats.isRtf && stats.characters > 0;
  // An empty string when the input was plain text or held nothing; StoreRtf then writes the
  // document instead.
  loaded_ = hasLoaded_ ? filtered : std::string();
  // Loading itself edits the document; clearing the flag here is what lets StoreRtf treat the
  // freshly loaded text as unchanged.
  document()->setModified(false);
  moveCursor(QTextCursor::Start);
  return stats.characters;
}

std::string COleRichEditCtrl::StoreRtf() const {
  // Any edit sets the document's modified flag, which switches StoreRtf from the kept bytes to a
  // fresh write; LoadRtf and Clear reset the flag.
  if (hasLoaded_ && !document()->isModified()) return loaded_;
  return rtf::WriteRtf(*document());
}

long COleRichEditCtrl::SaveRtfFile(const std::string& path) const {
  const std::string bytes = StoreRtf();
  // The answer counts bytes written, not characters.
  if (!WriteFileAtomic(path, bytes)) return -1;
  return static_cast<long>(bytes.size());
}

void COleRichEditCtrl::Clear() {
  document()->clear();
  // Both kept fields are reset, so StoreRtf writes the now empty document instead of the old
  // bytes.
  loaded_.clear();
  hasLoaded_ = false;
  document()->setModified(false);
}

// An empty pattern never matches, and a negative start searches from 0. Example: in "abcabc",
// FindText(L"c", 3) passes the first c and answers {5, 6}.
COleRichEditCtrl::CharRange COleRichEditCtrl::FindText(const std::wstring& text, long from, bool matchCase) const {
  if (text.empty()) return {-1, -1};
  QTextDocument::FindFlags flags;
  if (matchCase) flags |= QTextDocument::FindCaseSensitively;
  const QTextCursor found =
      document()->find(QString::fromStdWString(text), static_cast<int>(std::max(0L, from)), flags);
  if (found.isNull()) return {-1, -1};
  return {found.selectionStart(), found.selectionEnd()};
}

void COleRichEditCtrl::SetSel(long start, long end) {
  QTextCursor cursor = textCursor();
  // Qt counts one more character than the text shows (the final paragraph end), so the last valid
  // position is one less: for "abc" characterCount is 4 and last is 3.
  const long last = document()->characterCount() - 1;
  if (start < 0) {
    // start -1 keeps the cursor where it is and only drops the selection.
    cursor.clearSelection();
  } else {
    // A negative end or one past the text snaps to the end, and start is capped the same way:
    // SetSel(1, -1) on "abc" selects 1 to 3.
    if (end < 0 || end > last) end = last;
    start = std::min(start, last);
    cursor.setPosition(static_cast<int>(start));
    // Setting the anchor first and then the position with KeepAnchor lets end lie before start,
    // which gives a backward selection.
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
  }
  setTextCursor(cursor);
}

COleRichEditCtrl::CharRange COleRichEditCtrl::GetSel() const {
  const QTextCursor cursor = textCursor();
  return {cursor.selectionStart(), cursor.selectionEnd()};
}

void COleRichEditCtrl::ReplaceSel(const std::wstring& text) {
  QTextCursor cursor = textCursor();
  // insertText replaces whatever is selected; the cursor is written back so the widget shows the
  // new position.
  cursor.insertText(QString::fromStdWString(text));
  setTextCursor(cursor);
}

bool COleRichEditCtrl::InsertImage(const QImage& image, QSize size) {
  if (image.isNull()) return false;
  QTextCursor cursor = textCursor();
  // The selection is removed first so the picture takes its place rather than landing beside it.
  cursor.removeSelectedText();
  rtf::InsertPicture(cursor, image, size);
  setTextCursor(cursor);
  return true;
}

void COleRichEditCtrl::SetContextMenuHandler(std::function<void(const QPoint&)> handler) {
  contextMenu_ = std::move(handler);
}

void COleRichEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
  if (!contextMenu_) {
    QTextEdit::contextMenuEvent(event);
    return;
  }
  // Accepting the event keeps it from travelling on to the parent widget once the handler has run.
  event->accept();
  contextMenu_(event->globalPos());
}

bool COleRichEditCtrl::canInsertFromMimeData(const QMimeData* source) const {
  for (const char* type : kRtfTypes)
    if (source->hasFormat(QLatin1String(type))) return true;
  // HTML and other rich forms are accepted only through their plain-text part, as
  // insertFromMimeData reads them.
  return source->hasImage() || source->hasText();
}

void COleRichEditCtrl::insertFromMimeData(const QMimeData* source) {
  for (const char* type : kRtfTypes) {
    if (!source->hasFormat(QLatin1String(type))) continue;
    const QByteArray bytes = source->data(QLatin1String(type));
    // A scratch document parses the pasted RTF; ReadRtf clears it first and reads the data as
    // plain text when it does not start with an RTF group.
    QTextDocument pasted;
    rtf::ReadRtf(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), pasted);
    // The fragment names its pictures by resource, and the scratch document goes away at the end
    // of this block, so the images are copied into this document under the same names before the
    // insert.
    CopyPictures(pasted, *document());
    textCursor().insertFragment(QTextDocumentFragment(&pasted));
    ensureCursorVisible();
    return;
  }
  if (source->hasImage()) {
    // InsertImage answers false for a null image, and the paste then adds nothing.
    InsertImage(qvariant_cast<QImage>(source->imageData()));
    return;
  }
  // Other rich forms (HTML) may name files and addresses to fetch: they come in as plain text.
  if (source->hasText()) textCursor().insertText(source->text());
}

QMimeData* COleRichEditCtrl::createMimeDataFromSelection() const {
  // The base mime data is kept with its own forms, and an RTF form is added to it.
  QMimeData* data = QTextEdit::createMimeDataFromSelection();
  QTextDocument selected;
  // The selection is rebuilt in a document of its own so the writer sees only the selected text;
  // the images it names are copied across before writing.
  QTextCursor(&selected).insertFragment(textCursor().selection());
  CopyPictures(*document(), selected);
  const std::string rtf = rtf::WriteRtf(selected);
  data->setData(QStringLiteral("text/rtf"), QByteArray::fromStdString(rtf));
  return data;
}

QVariant COleRichEditCtrl::loadResource(int type, const QUrl& name) {
  return document()->resource(type, name);
}

LResult COleRichEditCtrl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case EM_SETREADONLY:
      setReadOnly(wParam != 0);
      return 1;
    case EM_SETSEL:
      // Going through intptr_t keeps a start of -1 negative, so EM_SETSEL with -1 clears the
      // selection as SetSel defines.
      SetSel(static_cast<long>(static_cast<std::intptr_t>(wParam)), static_cast<long>(lParam));
      return 0;
    case EM_GETSEL: {
      const CharRange range = GetSel();
      // 32-bit positions, as the edit control answers: callers pass the same variables to both.
      if (wParam) *reinterpret_cast<unsigned*>(wParam) = static_cast<unsigned>(range.cpMin);
      if (lParam) *reinterpret_cast<unsigned*>(lParam) = static_cast<unsigned>(range.cpMax);
      // The result packs both ends into one value, besides storing them through the pointers.
      return static_cast<LResult>(MakeWParam(static_cast<unsigned>(range.cpMin), static_cast<unsigned>(range.cpMax)));
    }
    case EM_REPLACESEL:
      if (lParam) ReplaceSel(reinterpret_cast<const wchar_t*>(lParam));
      return 0;
    case WM_SETTEXT:
      // Clearing first drops any kept RTF, so StoreRtf then writes the plain text that follows; a
      // null lParam leaves the control empty.
      Clear();
      if (lParam) setPlainText(QString::fromWCharArray(reinterpret_cast<const wchar_t*>(lParam)));
      return 1;
    case WM_GETTEXTLENGTH:
      // The same count that SetSel uses as its last position: the document's closing paragraph end
      // is not counted.
      return document()->characterCount() - 1;
    default:
      // Every other message goes to the base message window.
      return MessageWindow::WindowProc(message, wParam, lParam);
  }
}

}  // namespace platform
