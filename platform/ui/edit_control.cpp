/*
 * Backs one control with either a QLineEdit or a QPlainTextEdit; the constructor sets exactly one
 * of line_ and multi_, and each method checks which one it has. Text changes from either widget,
 * including changes the program makes, reach the parent as EN_CHANGE. Key presses go first to
 * OnKeyDown and are then turned into characters for OnChar, which may swallow them;
 * FilterInsertedText applies the same OnChar test to pasted text through a validator. WindowProc
 * maps the EM_ messages onto these methods.
 */
#include "platform/ui/edit_control.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QValidator>

#include <algorithm>

#include "platform/ui/control_text.h"
#include "platform/ui/input.h"

namespace platform {

using control_text::Q;
using control_text::TextArg;

EditControl::EditControl(UiWindow* parent, int id, bool multiline) : Control(parent, id) {
  SetKind(ControlKind::Edit);
  QWidget* pw = parent ? parent->Widget() : nullptr;
  if (multiline) {
    multi_ = new QPlainTextEdit(pw);
    multi_->setTabChangesFocus(true);
    AttachWidget(multi_);
    // The widget is the connection's context, so the slot goes away with the widget.
    QObject::connect(multi_, &QPlainTextEdit::textChanged, multi_, [this] { NotifyParent(EN_CHANGE); });
  } else {
    line_ = new QLineEdit(pw);
    AttachWidget(line_);
    QObject::connect(line_, &QLineEdit::textChanged, line_, [this] { NotifyParent(EN_CHANGE); });
  }
}

std::wstring EditControl::GetWindowText() const {
  if (line_) return line_->text().toStdWString();
  if (multi_) return multi_->toPlainText().toStdWString();
  return {};
}

void EditControl::SetWindowText(const std::wstring& text) {
  if (line_) {
    if (line_->text() == Q(text)) {
      NotifyParent(EN_CHANGE);  // windows reports a set text even when it is the same
      return;
    }
    // The character filter is for what a person puts in; a text set by the program stands.
    const QValidator* filter = line_->validator();
    line_->setValidator(nullptr);
    line_->setText(Q(text));
    // The same filter is put back, so later typing and pasting are still checked by it.
    line_->setValidator(filter);
  } else if (multi_) {
    multi_->setPlainText(Q(text));
  }
}

void EditControl::SetSel(int start, int end) {
  const int length = static_cast<int>(GetWindowText().size());
  if (start < 0) {
    if (line_) line_->deselect();
    if (multi_) {
      QTextCursor c = multi_->textCursor();
      c.clearSelection();
      multi_->setTextCursor(c);
    }
    return;
  }
  // Positions are clamped to the text: with a 5-character text, SetSel(7, 9) gives end 5 and start
  // min(7, 5) = 5, an empty selection at the end.
  if (end < 0 || end > length) end = length;
  start = std::min(start, length);
  if (line_) {
    // QLineEdit takes a start and a length, hence end - start.
    line_->setSelection(start, end - start);
  } else if (multi_) {
    QTextCursor c = multi_->textCursor();
    // Setting the anchor at start and then moving to end with KeepAnchor selects the range between
    // them.
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    multi_->setTextCursor(c);
  }
}

void EditControl::GetSel(int* start, int* end) const {
  int s = 0, e = 0;
  if (line_) {
    if (line_->hasSelectedText()) {
      s = line_->selectionStart();
      e = line_->selectionEnd();
    } else {
      // With nothing selected, both positions report the caret, so start equals end.
      s = e = line_->cursorPosition();
    }
  } else if (multi_) {
    const QTextCursor c = multi_->textCursor();
    s = c.selectionStart();
    e = c.selectionEnd();
  }
  if (start) *start = s;
  if (end) *end = e;
}

void EditControl::ReplaceSel(const std::wstring& text) {
  if (line_) line_->insert(Q(text));
  if (multi_) multi_->insertPlainText(Q(text));
}

void EditControl::SetReadOnly(bool on) {
  if (line_) line_->setReadOnly(on);
  if (multi_) multi_->setReadOnly(on);
}
bool EditControl::IsReadOnly() const {
  return line_ ? line_->isReadOnly() : multi_ && multi_->isReadOnly();
}
void EditControl::LimitText(int characters) {
  // Zero or a negative count sets the largest limit, 32767 characters; a multi-line edit gets no
  // limit here.
  if (line_) line_->setMaxLength(characters > 0 ? characters : 32767);
}
void EditControl::ScrollCaret() {
  // A line edit keeps its caret in view by itself.
  if (multi_) multi_->ensureCursorVisible();
}
void EditControl::SetAlignment(bool center, bool right) {
  const Qt::Alignment h = center ? Qt::AlignHCenter : right ? Qt::AlignRight : Qt::AlignLeft;
  if (line_) line_->setAlignment(h | Qt::AlignVCenter);
}
void EditControl::SetPassword(bool on) {
  if (line_) line_->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal);
}

// Runs what is inserted through the edit's character filter, dropping what it refuses.
class EditControl::CharacterFilter : public QValidator {
 public:
  CharacterFilter(EditControl* owner, QObject* parent) : QValidator(parent), owner_(owner) {}
  // Each character is put through OnChar, and every refused one before the caret moves the caret
  // back one place. For example, "a1b" with position 3 and digits refused gives "ab" with position
  // 2. The result is always Acceptable because the refused characters are already gone.
  State validate(QString& text, int& position) const override {
    QString kept;
    int keptBefore = position;
    for (int i = 0; i < text.size(); ++i) {
      if (owner_->OnChar(static_cast<wchar_t>(text.at(i).unicode())))
        kept += text.at(i);
      else if (i < position)
        --keptBefore;
    }
    text = kept;
    position = keptBefore;
    return Acceptable;
  }

 private:
  EditControl* owner_;
};

void EditControl::FilterInsertedText() {
  if (!line_) return;
  line_->setValidator(new CharacterFilter(this, line_));
  // The widget may outlive the control until Qt deletes it; the filter goes with the control.
  OnDestroyed([line = QPointer<QLineEdit>(line_)](Handle) {
    if (line) line->setValidator(nullptr);
  });
}

bool EditControl::OnChar(wchar_t) {
  return true;
}
void EditControl::OnKeyDown(int) {}

bool EditControl::OnWidgetEvent(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      OnKeyDown(VirtualKeyFromQt(key->key()));
      // OnKeyDown may destroy the control; after that no member may be touched, so the key is
      // consumed.
      if (IsDestroyed()) return true;
      const int k = key->key();
      // Returning false lets the widget and the dialog handle these keys as usual, without OnChar
      // seeing them.
      if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape || k == Qt::Key_Tab ||
          k == Qt::Key_Backtab || k == Qt::Key_Delete)
        return false;
      // Control with a letter types the letter's control character (3 copy, 22 paste, 24 cut).
      std::wstring chars;
      // Control together with Alt is not turned into a control character; the key's own text is
      // used instead.
      if ((key->modifiers() & Qt::ControlModifier) && !(key->modifiers() & Qt::AltModifier) && k >= Qt::Key_A &&
          k <= Qt::Key_Z)
        chars.push_back(static_cast<wchar_t>(k - Qt::Key_A + 1));
      else if (k == Qt::Key_Backspace)
        chars.push_back(L'\b');
      else
        chars = key->text().toStdWString();
      // 0x7F is passed on without asking OnChar; a single refused character consumes the whole key
      // press, otherwise the widget handles it.
      for (wchar_t ch : chars)
        if (ch != 0x7F && !OnChar(ch)) return true;
      return false;
    }
    case QEvent::FocusIn:
      // Only focus changes on the edit's own widget are reported to the parent.
      if (watched == Widget()) NotifyParent(EN_SETFOCUS);
      return false;
    case QEvent::FocusOut:
      if (watched == Widget()) NotifyParent(EN_KILLFOCUS);
      return false;
    default:
      return false;
  }
}

LResult EditControl::WindowProc(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case EM_SETSEL:
      // wParam is the start and lParam the end; a start of -1 survives the signed casts and
      // removes the selection.
      SetSel(static_cast<int>(static_cast<std::intptr_t>(wParam)), static_cast<int>(lParam));
      return 0;
    case EM_GETSEL: {
      int s = 0, e = 0;
      GetSel(&s, &e);
      // Either out-pointer may be null; the two positions are also returned combined.
      if (wParam) *reinterpret_cast<unsigned*>(wParam) = static_cast<unsigned>(s);
      if (lParam) *reinterpret_cast<unsigned*>(lParam) = static_cast<unsigned>(e);
      return static_cast<LResult>(MakeWParam(static_cast<unsigned>(s), static_cast<unsigned>(e)));
    }
    case EM_REPLACESEL:
      ReplaceSel(TextArg(lParam));
      return 0;
    case EM_SETREADONLY:
      SetReadOnly(wParam != 0);
      return 1;
    case EM_LIMITTEXT:
      LimitText(static_cast<int>(wParam));
      return 0;
    case EM_SCROLLCARET:
      ScrollCaret();
      return 1;
    default:
      return Control::WindowProc(message, wParam, lParam);
  }
}

}  // namespace platform
