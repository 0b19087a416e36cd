#pragma once
// Message boxes and the open and save file dialogs, in the current language. With the dialog
// hook on (tests) they show nothing: they take the queued answer and record what they would
// have shown.
#include <string>

#include "platform/core/dialog_hook.h"
#include "platform/core/messages.h"

namespace platform {

// Message-box flags with their usual numbers.
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONEXCLAMATION = 0x30,
  MB_ICONWARNING = 0x30,
  MB_ICONASTERISK = 0x40,
  MB_ICONINFORMATION = 0x40,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};

// The caption is the program's name when empty. Answers IDOK, IDCANCEL, IDYES, IDNO, ...; the
// hook's default answer is what Escape would give (IDOK for a lone OK, IDNO for Yes/No).
int MessageBox(Handle owner, const std::wstring& text, const std::wstring& caption, unsigned flags = MB_OK);
int AfxMessageBox(const std::wstring& text, unsigned flags = MB_OK);
int AfxMessageBox(unsigned stringId, unsigned flags = MB_OK);

// Open and save dialogs. The filter is the windows form "Description|*.ext;*.ext2|...||".
enum : unsigned {
  OFN_READONLY = 0x1,
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_PATHMUSTEXIST = 0x800,
  OFN_FILEMUSTEXIST = 0x1000,
};

class FileDialog {
 public:
  FileDialog(bool open, std::wstring defaultExtension = {}, std::wstring fileName = {}, unsigned flags = 0,
             std::wstring filter = {}, Handle owner = 0);
  void SetTitle(std::wstring title) { title_ = std::move(title); }
  void SetInitialFolder(std::wstring folder) { folder_ = std::move(folder); }
  // IDOK with a path, or IDCANCEL. A chosen name without an extension gets the default one. A
  // save name holding a character no file name may hold here is refused with a message saying
  // which, and the dialog asks again: nothing is ever saved under a name other than the typed one.
  int DoModal();
  std::wstring GetPathName() const { return path_; }
  std::wstring GetFileName() const;
  std::wstring GetFileExt() const;

  // "Text|*.txt|All|*.*||" as Qt's "Text (*.txt);;All (*)".
  static std::wstring QtFilter(const std::wstring& filter);
  // The first pattern's extension of filter entry `index` ("txt"), or empty.
  static std::wstring FilterExtension(const std::wstring& filter, int index);
  // Why a typed save name cannot be used as it stands (the message naming its first character
  // that cannot be used), or empty when it can. Folders are parted by '/'.
  static std::wstring RefusedNameReason(const std::wstring& typed);
  // Where a dialog without a folder of its own starts: the folder of the last file chosen in
  // one, else the user's documents folder (or home), never the folder the program was run from.
  static std::wstring StartFolder();

 private:
  bool open_;
  std::wstring defExt_, fileName_, filter_, title_, folder_, path_;
  unsigned flags_;
  Handle owner_;
};

// The standard button and label texts of message boxes and file dialogs in the current language.
enum class StandardText {
  Ok,
  Cancel,
  Yes,
  No,
  Abort,
  Retry,
  Ignore,
  Open,
  Save,
  FileName,
  FileType,
  LookIn,
  ReplaceQuestion,
  NameCharacter,
  NameLineBreak
};
std::wstring GetStandardText(StandardText which);

}  // namespace platform
