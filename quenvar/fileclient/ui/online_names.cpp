#include "quenvar/fileclient/ui/online_names.h"

#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "quenvar/string_ids.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/store_folder.h"

namespace {

constexpr int kMaxNumberedCopies = 99;

bool IsForbiddenInName(wchar_t c) {
  return c < 0x20 || c == 0x7F || std::wstring_view(L"\\/:*?\"<>|").find(c) != std::wstring_view::npos;
}

}  // namespace

std::wstring SafeUserName(const std::wstring& name) {
  std::wstring safe = name;
  for (wchar_t& c : safe)
    if (IsForbiddenInName(c)) c = L'_';
  return safe;
}

std::wstring CopyBaseName(const std::wstring& fileName) {
  const std::size_t dot = fileName.rfind(L'.');
  return dot == std::wstring::npos || dot == 0 ? fileName : fileName.substr(0, dot);
}

std::string ChooseCopyPath(const std::string& folder, const std::wstring& fileName, const std::wstring& user) {
  // Only the file's own name is looked at: a folder above that holds "_<user>" changes nothing.
  std::wstring base = CopyBaseName(fileName);
  const std::wstring mark = L"_" + SafeUserName(user);
  if (base.find(mark) == std::wstring::npos) base += mark;
  const std::string name = platform::JoinPath(folder, platform::ToUtf8(base));
  for (int n = 0; n <= kMaxNumberedCopies; ++n) {
    const std::string candidate = name + (n == 0 ? std::string() : "(" + std::to_string(n) + ")") + ".ruva";
    if (!platform::FileExists(candidate) && !platform::FolderExists(candidate)) return candidate;
  }
  return name;
}

unsigned CheckCourseName(const std::wstring& typed, const std::string& localFolder, std::wstring* name) {
  if (typed.empty()) return kStringCourseNameEmpty;
  const std::wstring trimmed = platform::TrimBlanks(typed);
  if (trimmed.empty()) return kStringCourseNameBlank;
  if (trimmed.find_first_of(L"\\/:") != std::wstring::npos) return kStringCourseNameSeparators;
  // The probe is the server's own course creation on the local copy of its store, so a name is
  // refused here as the server would refuse it, characters or names a Windows peer cannot hold
  // and a course that differs only in case included.
  TStoreFolder store;
  if (!platform::MakeFolders(localFolder) || !store.Open(localFolder)) return kStringCourseCancelled;
  switch (store.CreateCourse(trimmed)) {
    case FS_OK:
      store.RemoveCourse(trimmed);
      *name = trimmed;
      return 0;
    case FS_ERR_BAD_NAME:
      return kStringCourseNameIllegal;
    case FS_ERR_NAME_TOO_LONG:
      return kStringCourseNameTooLong;
    case FS_ERR_FILE_EXISTS:
    case FS_ERR_COURSE_EXISTS:
      return kStringCourseExists;
    default:
      return kStringCourseCancelled;
  }
}
