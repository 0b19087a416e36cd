#pragma once
// The program's rich-edit control: a text editor with pictures that reads and writes rich text
// (RTF), read-only or editable, with find, replace and picture insertion at the selection and a
// hook for its context menu. It is also a message window, so dialogs can drive it by handle.
//
// Every text streamed in passes the angle-bracket filter (rtf_filter.h). Until the user changes
// the text, StoreRtf gives back exactly the bytes that were loaded, so nothing the control cannot
// show (metafiles, embedded objects, alternates) is lost on the way to the experiment file.
#include <QTextEdit>

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/window.h"

class QImage;

namespace platform {

class COleRichEditCtrl : public QTextEdit, public MessageWindow {
 public:
  // A character range; positions count each paragraph end as one character.
  struct CharRange {
    long cpMin = 0;
    long cpMax = 0;
  };

  explicit COleRichEditCtrl(QWidget* parent = nullptr, MessageWindow* owner = nullptr);
  ~COleRichEditCtrl() override;

  // Streams a file in. Answers the number of characters and pictures read: 0 when the file cannot
  // be read or holds nothing. `converted` tells whether a '<' or '>' was replaced.
  int ImportRtfFile(const std::string& path, bool* converted = nullptr);
  // Streams bytes in, through the same filter; answers as ImportRtfFile.
  int LoadRtf(std::string_view bytes, bool* converted = nullptr);
  // The text as rich text: the filtered bytes of the last load while nothing changed since, else
  // the document written anew. Never holds a raw '<' or '>'.
  std::string StoreRtf() const;
  // Writes StoreRtf to a file (atomically); -1 when it cannot be written, else the byte count.
  long SaveRtfFile(const std::string& path) const;
  // Empties the text ("New").
  void Clear();

  // Searches downwards from `from`; the match's range, or {-1, -1}. Case-insensitive unless asked.
  CharRange FindText(const std::wstring& text, long from = 0, bool matchCase = false) const;
  void SetSel(long start, long end);  // end -1: to the end; start -1: no selection
  CharRange GetSel() const;
  void ReplaceSel(const std::wstring& text);
  // Inserts a picture in place of the selection, shown at `size` (its own size when empty).
  bool InsertImage(const QImage& image, QSize size = QSize());

  // Called with the global position instead of the built-in menu, when set.
  void SetContextMenuHandler(std::function<void(const QPoint& globalPos)> handler);

  // EM_SETREADONLY, EM_SETSEL, EM_GETSEL, EM_REPLACESEL (LParam: const wchar_t*), WM_SETTEXT,
  // WM_GETTEXTLENGTH.
  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;
  QMimeData* createMimeDataFromSelection() const override;
  // Pictures live in the document; nothing is ever fetched from a file or the network.
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  std::string loaded_;
  bool hasLoaded_ = false;
  std::function<void(const QPoint&)> contextMenu_;
};

}  // namespace platform
