/*
 * Shows message boxes and open and save file dialogs through Qt, or, with the dialog hook on,
 * records what would be shown and returns the queued answer. MessageBox reads the low four bits of
 * its flags as the button set and the next four as the icon, and labels every button with
 * GetStandardText in the current language. FileDialog turns a "Description|patterns|" filter into
 * Qt's form and runs a Qt widget dialog whose accept refuses bad save names. It remembers the
 * folder of each absolute path chosen so that the next dialog can start there, and it adds the
 * default extension to a bare name.
 */
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>

#include <cwchar>
#include <map>

#include "platform/core/number_format.h"
#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/ui/ui_window.h"

namespace platform {
namespace {

// A handle that names no UiWindow, such as the 0 the Afx forms pass, falls back to Qt's active
// window, which may itself be null.
QWidget* OwnerWidget(Handle owner) {
  if (UiWindow* w = UiWindowFromHandle(owner)) return w->Widget();
  return QApplication::activeWindow();
}

// The answer Escape gives for a button set, taken from the low four bits. MB_OK gives IDOK,
// MB_YESNO gives IDNO and MB_ABORTRETRYIGNORE gives IDABORT; every other set, known or not, gives
// IDCANCEL. MessageBox also uses it as the hook's default answer and as its result when no button
// is reported clicked.
int EscapeAnswer(unsigned type) {
  switch (type & 0xF) {
    case MB_OK:
      return IDOK;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDCANCEL;
  }
}

}  // namespace

// The table is built once, on the first call; every StandardText enumerator has an entry, so at()
// finds each one.
std::wstring GetStandardText(StandardText which) {
  using T = StandardText;
  static const std::map<T, TextsInLanguages> texts = {
      // English, Vietnamese, Chinese
      {T::Ok, {L"OK", L"OK", L"确定"}},
      {T::Cancel, {L"Cancel", L"Hủy", L"取消"}},
      {T::Yes, {L"Yes", L"Có", L"是"}},
      {T::No, {L"No", L"Không", L"否"}},
      {T::Abort, {L"Abort", L"Hủy bỏ", L"中止"}},
      {T::Retry, {L"Retry", L"Thử lại", L"重试"}},
      {T::Ignore, {L"Ignore", L"Bỏ qua", L"忽略"}},
      {T::Open, {L"Open", L"Mở", L"打开"}},
      {T::Save, {L"Save", L"Lưu", L"保存"}},
      {T::FileName, {L"File name:", L"Tên tệp:", L"文件名:"}},
      {T::FileType, {L"Files of type:", L"Loại tệp:", L"文件类型:"}},
      {T::LookIn, {L"Look in:", L"Tìm trong:", L"查找范围:"}},
      {T::ReplaceQuestion,
       {L"%s already exists.\nDo you want to replace it?", L"%s đã có.\nBạn có muốn thay thế không?",
        L"%s 已存在。\n要替换它吗?"}},
      {T::NameCharacter,
       {L"A file name cannot hold the character %s. Please type the name without it.",
        L"Tên tệp không được chứa ký tự %s. Hãy gõ lại tên không có ký tự này.",
        L"文件名不能包含字符 %s。请输入不含该字符的名称。"}},
      {T::NameLineBreak,
       {L"A file name cannot hold a line break or a tab. Please type the name on one line.",
        L"Tên tệp không được chứa dấu xuống dòng hay dấu tab. Hãy gõ tên trên một dòng.",
        L"文件名不能包含换行符或制表符。请在一行内输入名称。"}},
  };
  // InCurrentLanguage picks one of the three texts, given in the order the comment in the table
  // names.
  return InCurrentLanguage(texts.at(which));
}

// The caption is taken by value so that an empty one can be swapped for the application's name
// before either path uses it.
int MessageBox(Handle owner, const std::wstring& text, const std::wstring& captionIn, unsigned flags) {
  std::wstring caption = captionIn;
  if (caption.empty()) caption = QApplication::applicationName().toStdWString();
  // The hook gets the "message" kind with the caption, the text and the raw flags; when nothing is
  // queued, its default is what Escape would answer.
  if (dialoghook::Enabled())
    return dialoghook::Take(ShownDialog{"message", caption, text, flags, {}}, EscapeAnswer(flags)).result;

  QMessageBox box(OwnerWidget(owner));
  box.setWindowTitle(QString::fromStdWString(caption));
  box.setText(QString::fromStdWString(text));
  // 0xF0 isolates the icon value, so the aliases that share a number (MB_ICONERROR and MB_ICONSTOP
  // with MB_ICONHAND) land on the same case. Any other value shows no icon.
  switch (flags & 0xF0) {
    case MB_ICONHAND:
      box.setIcon(QMessageBox::Critical);
      break;
    case MB_ICONQUESTION:
      box.setIcon(QMessageBox::Question);
      break;
    case MB_ICONEXCLAMATION:
      box.setIcon(QMessageBox::Warning);
      break;
    case MB_ICONASTERISK:
      box.setIcon(QMessageBox::Information);
      break;
    default:
      break;
  }
  struct Choice {
    int result;
    StandardText text;
    QMessageBox::ButtonRole role;
  };
  // The buttons in the order they are added, each tying a result to its label and a Qt role; an
  // unknown button set falls back to a lone OK.
  const std::vector<Choice> choices = [flags]() -> std::vector<Choice> {
    switch (flags & 0xF) {
      case MB_OKCANCEL:
        return {{IDOK, StandardText::Ok, QMessageBox::AcceptRole},
                {IDCANCEL, StandardText::Cancel, QMessageBox::RejectRole}};
      case MB_ABORTRETRYIGNORE:
        return {{IDABORT, StandardText::Abort, QMessageBox::RejectRole},
                {IDRETRY, StandardText::Retry, QMessageBox::AcceptRole},
                {IDIGNORE, StandardText::Ignore, QMessageBox::AcceptRole}};
      case MB_YESNOCANCEL:
        return {{IDYES, StandardText::Yes, QMessageBox::YesRole},
                {IDNO, StandardText::No, QMessageBox::NoRole},
                {IDCANCEL, StandardText::Cancel, QMessageBox::RejectRole}};
      case MB_YESNO:
        return {{IDYES, StandardText::Yes, QMessageBox::YesRole}, {IDNO, StandardText::No, QMessageBox::NoRole}};
      case MB_RETRYCANCEL:
        return {{IDRETRY, StandardText::Retry, QMessageBox::AcceptRole},
                {IDCANCEL, StandardText::Cancel, QMessageBox::RejectRole}};
      default:
        return {{IDOK, StandardText::Ok, QMessageBox::AcceptRole}};
    }
  }();
  std::vector<QPushButton*> buttons;
  for (const Choice& c : choices)
    buttons.push_back(box.addButton(QString::fromStdWString(GetStandardText(c.text)), c.role));
  // MB_DEFBUTTON3 is tested first, so 0x300 picks the third button. For example
  // MB_YESNO|MB_DEFBUTTON2 (0x104) gives index 1, No.
  const std::size_t def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
  // An index past the list, such as MB_DEFBUTTON3 on a two-button box, leaves Qt's own default
  // choice in place.
  if (def < buttons.size()) box.setDefaultButton(buttons[def]);
  const int escape = EscapeAnswer(flags);
  // The Escape key presses whichever button carries the escape answer: No for Yes/No, Abort for
  // Abort/Retry/Ignore, and Cancel for the sets that have one.
  for (std::size_t i = 0; i < choices.size(); ++i)
    if (choices[i].result == escape) box.setEscapeButton(buttons[i]);
  box.exec();
  // The clicked button is matched by pointer against the added ones; when none matches, the escape
  // answer stands.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return choices[i].result;
  return escape;
}

// Owner 0 and an empty caption, so the box hangs on the active window and is titled with the
// program's name.
int AfxMessageBox(const std::wstring& text, unsigned flags) {
  return MessageBox(0, text, std::wstring(), flags);
}

int AfxMessageBox(unsigned stringId, unsigned flags) {
  return MessageBox(0, LoadString(stringId), std::wstring(), flags);
}

// ---------------------------------------------------------------------------------------------
FileDialog::FileDialog(bool open, std::wstring defaultExtension, std::wstring fileName, unsigned flags,
                       std::wstring filter, Handle owner)
    : open_(open),
      defExt_(std::move(defaultExtension)),
      fileName_(std::move(fileName)),
      filter_(std::move(filter)),
      flags_(flags),
      owner_(owner) {}

// Splits on '|' and reads the parts as description and pattern pairs, stopping at the first empty
// description, which is what the closing "||" gives. For "Text|*.txt;*.log|All|*.*||" the parts
// are Text, *.txt;*.log, All, *.* and an empty one, and the result is "Text (*.txt *.log);;All
// (*)". A last description that has no patterns is dropped.
std::wstring FileDialog::QtFilter(const std::wstring& filter) {
  std::vector<std::wstring> parts;
  std::wstring cur;
  for (wchar_t c : filter) {
    if (c == L'|') {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The empty part after the final '|' is never pushed, so a filter ending in "||" leaves one
  // empty part, which is enough to stop the loop.
  if (!cur.empty()) parts.push_back(cur);
  std::wstring out;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    std::wstring patterns = parts[i + 1];
    for (auto& c : patterns)
      if (c == L';') c = L' ';
    if (patterns == L"*.*") patterns = L"*";
    if (!out.empty()) out += L";;";
    out += parts[i] + L" (" + patterns + L")";
  }
  return out;
}

// Counts '|' separated fields; the patterns of entry `index` sit in field 2*index+1. The loop runs
// one step past the end, so a last field with no closing '|' is still examined. For
// "Text|*.txt;*.log|All|*.*||", index 0 reads "*.txt;*.log" and gives "txt", while index 1 reads
// "*.*" and gives empty. An index out of range, a negative one or a field without "*." also gives
// empty.
std::wstring FileDialog::FilterExtension(const std::wstring& filter, int index) {
  int field = 0;
  std::wstring cur;
  for (std::size_t i = 0; i <= filter.size(); ++i) {
    if (i == filter.size() || filter[i] == L'|') {
      if (field == index * 2 + 1) {
        const auto dot = cur.find(L"*.");
        if (dot == std::wstring::npos) return {};
        std::wstring ext = cur.substr(dot + 2);
        ext = ext.substr(0, ext.find(L';'));
        return ext == L"*" ? std::wstring() : ext;
      }
      ++field;
      cur.clear();
    } else {
      cur += filter[i];
    }
  }
  return {};
}

// Empty until a DoModal call has returned IDOK, because path_ is cleared at the start of each
// call.
std::wstring FileDialog::GetFileName() const {
  return QFileInfo(QString::fromStdWString(path_)).fileName().toStdWString();
}

// QFileInfo's suffix is the text after the last dot of the file name, so "a.tar.gz" gives "gz".
std::wstring FileDialog::GetFileExt() const {
  return QFileInfo(QString::fromStdWString(path_)).suffix().toStdWString();
}

namespace {

// The folder of the last file chosen in a file dialog, for the next one to start in.
std::wstring& LastChosenFolder() {
  // One folder for the whole process, shared by every FileDialog. Only DoModal sets it, and only
  // from an absolute chosen path.
  static std::wstring folder;
  return folder;
}

}  // namespace

// Control characters, below 32 or DEL, get the line-break message. The first character of the
// listed set gets the message that names it: "a*b?.txt" names '*'. '/' is allowed because it
// separates folders.
std::wstring FileDialog::RefusedNameReason(const std::wstring& typed) {
  // Qt's file dialog reads quotes as the bounds of several names and keeps only what stands
  // between them; the others have a meaning in a pattern or on another system's disks.
  for (const wchar_t c : typed) {
    if (c < 32 || c == 127) return GetStandardText(StandardText::NameLineBreak);
    if (std::wcschr(L"\"*?<>|\\", c))
      return FormatText(GetStandardText(StandardText::NameCharacter), {std::wstring(1, c)});
  }
  return {};
}

namespace {

// A save dialog that refuses a typed name it would otherwise turn into another one.
class CheckedFileDialog : public QFileDialog {
 public:
  using QFileDialog::QFileDialog;
  // The check applies only in save mode and only when Qt's internal name edit is found. Returning
  // without calling the base accept keeps the dialog open so the user can type again.
  void accept() override {
    const auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (acceptMode() == AcceptSave && edit) {
      const std::wstring why = FileDialog::RefusedNameReason(edit->text().toStdWString());
      if (!why.empty()) {
        MessageBox(0, why, std::wstring(), MB_OK | MB_ICONEXCLAMATION);
        return;
      }
    }
    QFileDialog::accept();
  }
};

}  // namespace

// The last folder is used only while it still exists as a directory. Otherwise the documents
// location is used when Qt reports one that exists, and failing that the home folder.
std::wstring FileDialog::StartFolder() {
  if (!LastChosenFolder().empty() && QFileInfo(QString::fromStdWString(LastChosenFolder())).isDir())
    return LastChosenFolder();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return (!documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath()).toStdWString();
}

// path_ is cleared first, so a cancelled run leaves GetPathName, GetFileName and GetFileExt empty.
int FileDialog::DoModal() {
  path_.clear();
  std::wstring chosen;
  int result = IDCANCEL;
  if (dialoghook::Enabled()) {
    // As the dialog does: a refused name leaves it open for the next answer.
    for (;;) {
      // Each pass records the dialog and takes one answer. The answer counts as a choice only when
      // it is IDOK with non-empty text, and open dialogs are never name-checked.
      const DialogAnswer a =
          dialoghook::Take(ShownDialog{open_ ? "open" : "save", title_, fileName_, flags_, {}}, IDCANCEL);
      result = a.result == IDOK && !a.text.empty() ? IDOK : IDCANCEL;
      chosen = a.text;
      if (result != IDOK || open_) break;
      // Only the text after the last '/' is checked; with no '/' at all, rfind's npos plus one
      // wraps to 0 and the whole text is checked. "dir/a|b" checks "a|b" and is refused, and the
      // refusal's message box itself takes a queued answer.
      const std::wstring why = RefusedNameReason(chosen.substr(chosen.rfind(L'/') + 1));
      if (why.empty()) break;
      MessageBox(0, why, std::wstring(), MB_OK | MB_ICONEXCLAMATION);
    }
  } else {
    // The Qt widget dialog rather than the platform's native one, so the accept override and the
    // label texts set below are in effect.
    CheckedFileDialog dlg(OwnerWidget(owner_));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(open_ ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Qt confirms overwrites by default, so the prompt is switched off unless OFN_OVERWRITEPROMPT
    // is set.
    if (!(flags_ & OFN_OVERWRITEPROMPT)) dlg.setOption(QFileDialog::DontConfirmOverwrite);
    if (!title_.empty())
      dlg.setWindowTitle(QString::fromStdWString(title_));
    else
      dlg.setWindowTitle(QString::fromStdWString(GetStandardText(open_ ? StandardText::Open : StandardText::Save)));
    dlg.setLabelText(QFileDialog::Accept,
                     QString::fromStdWString(GetStandardText(open_ ? StandardText::Open : StandardText::Save)));
    dlg.setLabelText(QFileDialog::Reject, QString::fromStdWString(GetStandardText(StandardText::Cancel)));
    dlg.setLabelText(QFileDialog::FileName, QString::fromStdWString(GetStandardText(StandardText::FileName)));
    dlg.setLabelText(QFileDialog::FileType, QString::fromStdWString(GetStandardText(StandardText::FileType)));
    dlg.setLabelText(QFileDialog::LookIn, QString::fromStdWString(GetStandardText(StandardText::LookIn)));
    if (!filter_.empty()) dlg.setNameFilter(QString::fromStdWString(QtFilter(filter_)));
    // A folder set with SetInitialFolder takes precedence over the remembered one.
    dlg.setDirectory(QString::fromStdWString(folder_.empty() ? StartFolder() : folder_));
    if (!fileName_.empty()) dlg.selectFile(QString::fromStdWString(fileName_));
    if (!defExt_.empty()) dlg.setDefaultSuffix(QString::fromStdWString(defExt_));
    // Only the first selected file is taken; the file modes used here select a single file.
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
      chosen = dlg.selectedFiles().front().toStdWString();
      result = IDOK;
    }
  }
  if (result != IDOK) return IDCANCEL;
  // A name typed without an extension takes the default one, matched without regard to case.
  QFileInfo info(QString::fromStdWString(chosen));
  // A relative answer, possible through the hook, leaves the remembered folder as it was.
  if (info.isAbsolute()) LastChosenFolder() = info.absolutePath().toStdWString();
  // The check looks only at whether a suffix exists: "report" with default "csv" becomes
  // "report.csv", while "report.txt" stays as it is.
  if (info.suffix().isEmpty() && !defExt_.empty()) chosen += L"." + defExt_;
  path_ = chosen;
  return IDOK;
}

}  // namespace platform
