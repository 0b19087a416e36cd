/*
 * Resolves wire paths to files under one opened store folder with descriptor-relative calls: Open
 * keeps a descriptor to the store, OpenParent walks each folder name with openat and O_NOFOLLOW,
 * creating missing ones only when asked, and the reading, stat, course and delete operations all
 * start from that walk or the store descriptor and map system errors to protocol codes.
 * CreateTempFile and IsTempFileName share one naming pattern for partial transfers.
 */
#include "shared/fileshare/store_folder.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/narrow_text.h"
#include "platform/core/text.h"
#include "shared/fileshare/file_find.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/safe_name.h"

namespace {

// O_NOFOLLOW makes a symbolic link at any step fail to open, and O_DIRECTORY refuses anything that
// is not a folder.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

constexpr char kTempMarker[] = ".part-";
constexpr char kTempDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t kTempTail = 8;

// A store holds courses and files, not millions of names; a folder beyond this is not searched.
constexpr std::size_t kMaxCourseNames = 100000;

}  // namespace

bool TStoreFolder::Open(const std::string& path) {
  path_ = path;
  // The store itself is opened without O_NOFOLLOW, so its own path may pass through links.
  fd_.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd_.Valid();
}

void TStoreFolder::Close() {
  fd_.Reset();
  path_.clear();
}

platform::UniqueFd TStoreFolder::OpenParent(const std::wstring& wirePath, std::string& leaf, bool create) const {
  std::vector<std::string> names;
  if (!fd_ || !SplitWirePath(wirePath, names)) return {};
  // SplitWirePath succeeds only with at least one name, so the last name always exists; it is the
  // file, and the names before it are folders.
  leaf = names.back();
  names.pop_back();
  // The walk starts from a new descriptor to the store, so each step can replace it without
  // touching fd_.
  platform::UniqueFd folder(::openat(fd_.Get(), ".", kFolderFlags));
  for (const std::string& name : names) {
    int next = ::openat(folder.Get(), name.c_str(), kFolderFlags);
    // Only a missing name is created, and it is reopened with the same flags, so a link or file
    // put there in between still fails.
    if (next < 0 && errno == ENOENT && create && ::mkdirat(folder.Get(), name.c_str(), 0755) == 0) {
      next = ::openat(folder.Get(), name.c_str(), kFolderFlags);
    }
    folder.Reset(next);
    // A failed openat resets `folder` to an invalid descriptor, which ends the walk.
    if (!folder) return {};
  }
  return folder;
}

platform::UniqueFd TStoreFolder::OpenForReading(const std::wstring& wirePath) const {
  std::string leaf;
  const platform::UniqueFd folder = OpenParent(wirePath, leaf, false);
  if (!folder) return {};
  // Non-blocking, so a pipe placed in the store cannot hold the opener up.
  platform::UniqueFd file(::openat(folder.Get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  ::fcntl(file.Get(), F_SETFL, 0);
  return file;
}

bool TStoreFolder::StatFile(const std::wstring& wirePath, struct stat& st) const {
  std::string leaf;
  const platform::UniqueFd folder = OpenParent(wirePath, leaf, false);
  // AT_SYMLINK_NOFOLLOW reports a link as itself, which then fails the S_ISREG test.
  return folder && ::fstatat(folder.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

int TStoreFolder::CreateCourse(const std::wstring& name) const {
  const std::string utf8 = WideToUtf8(name);
  // A NUL would cut the name short in the C-string calls, so it counts as a bad name before
  // CheckName sees the converted text.
  switch (name.find(L'\0') != std::wstring::npos ? NameCheck::BadCharacters : CheckName(utf8)) {
    case NameCheck::TooLong:
      return FS_ERR_NAME_TOO_LONG;
    case NameCheck::BadCharacters:
      return FS_ERR_BAD_NAME;
    case NameCheck::Ok:
      break;
  }
  if (!fd_) return FS_ERR_CANCELLED;
  std::vector<std::string> names;
  // The existing names are compared without letter case: with "Math" present, creating "MATH"
  // answers FS_ERR_COURSE_EXISTS, or FS_ERR_FILE_EXISTS when "Math" is not a folder.
  ReadFolderNames(fd_.Get(), kMaxCourseNames, names);
  const std::wstring folded = platform::FoldCase(name);
  for (const std::string& existing : names) {
    if (platform::FoldCase(Utf8ToWide(existing)) != folded) continue;
    FolderEntry entry;
    const bool folder = StatEntry(fd_.Get(), existing, entry) && entry.IsFolder();
    return folder ? FS_ERR_COURSE_EXISTS : FS_ERR_FILE_EXISTS;
  }
  if (::mkdirat(fd_.Get(), utf8.c_str(), 0755) == 0) return FS_OK;
  // mkdirat can still meet EEXIST when the name appears after the scan above.
  if (errno == EEXIST) return FS_ERR_COURSE_EXISTS;
  if (errno == ENAMETOOLONG) return FS_ERR_NAME_TOO_LONG;
  return FS_ERR_CANCELLED;
}

int TStoreFolder::RemoveCourse(const std::wstring& name) const {
  if (!fd_ || !IsValidName(name)) return FS_ERR_COURSE_NOT_FOUND;
  const std::string utf8 = WideToUtf8(name);
  // O_NOFOLLOW and O_DIRECTORY make a file or link of that name answer FS_ERR_COURSE_NOT_FOUND.
  const platform::UniqueFd course(::openat(fd_.Get(), utf8.c_str(), kFolderFlags));
  if (!course) return FS_ERR_COURSE_NOT_FOUND;
  std::vector<std::string> names;
  // A limit of one name is enough to tell empty from not empty; a folder that cannot be listed
  // counts as not empty.
  if (!ReadFolderNames(course.Get(), 1, names) || !names.empty()) return FS_ERR_COURSE_NOT_EMPTY;
  if (::unlinkat(fd_.Get(), utf8.c_str(), AT_REMOVEDIR) == 0) return FS_OK;
  // An entry made after the emptiness check makes unlinkat report ENOTEMPTY or EEXIST.
  return errno == ENOTEMPTY || errno == EEXIST ? FS_ERR_COURSE_NOT_EMPTY : FS_ERR_COURSE_IN_USE;
}

int TStoreFolder::DeleteFile(const std::wstring& wirePath) const {
  std::string leaf;
  const platform::UniqueFd folder = OpenParent(wirePath, leaf, false);
  struct stat st {};
  // A missing leaf or an unreachable folder is FS_ERR_FILE_NOT_FOUND, while a folder, link or
  // device of that name is FS_ERR_FILE_IN_USE.
  if (!folder || ::fstatat(folder.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FS_ERR_FILE_NOT_FOUND;
  if (!S_ISREG(st.st_mode)) return FS_ERR_FILE_IN_USE;
  if (::unlinkat(folder.Get(), leaf.c_str(), 0) == 0) return FS_OK;
  return errno == ENOENT ? FS_ERR_FILE_NOT_FOUND : FS_ERR_FILE_IN_USE;
}

platform::UniqueFd CreateTempFile(int folderFd, const std::string& leaf, std::string& tempName) {
  // Keep the whole name within the file system's limit however long the target's is.
  const std::string base = "." + leaf.substr(0, 240) + kTempMarker;
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[8];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return {};
    tempName = base;
    for (const unsigned char r : random) tempName += kTempDigits[r % 36];
    const int fd = ::openat(folderFd, tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) return platform::UniqueFd(fd);
    // EEXIST means a clash with an existing name and another try; any other error ends the
    // attempts at once, and 100 clashes end them too.
    if (errno != EEXIST) return {};
  }
  return {};
}

bool IsTempFileName(std::string_view name) {
  const std::size_t marker = sizeof kTempMarker - 1;
  // The shortest matching name is a dot, one leaf byte, the marker and the tail: 1 + 1 + 6 + 8 =
  // 16 bytes.
  if (name.size() < 2 + marker + kTempTail || name[0] != '.') return false;
  const std::string_view tail = name.substr(name.size() - kTempTail);
  // The marker must sit directly before the tail, and the tail may hold only the lowercase letters
  // and digits CreateTempFile writes.
  return name.substr(name.size() - kTempTail - marker, marker) == kTempMarker &&
         tail.find_first_not_of(kTempDigits) == std::string_view::npos;
}
