/*
 * Enumerates local folder entries, turning each entry's statx result into a FolderEntry with
 * seconds, file times and attribute bits. FindFile splits a pattern into a root and a last name.
 * If the last name holds a wildcard, it lists, sorts and filters the folder's names once;
 * otherwise it keeps the single path. LoadNext then stats names in order, skipping failures, so
 * one found entry waits in next_. FindNextFile moves that entry to current_ and loads the
 * following one, so FindFile must succeed before the first FindNextFile, and the getters read only
 * current_.
 */
#include "shared/fileshare/file_find.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace {

// Upper bound on names FindFile reads from one folder; past it the listing is cut short and only
// the names already read are matched.
constexpr std::size_t kMaxFindNames = 1 << 20;

// Seconds and nanoseconds since 1970 as a file time: 100 ns since 1601.
std::int64_t ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds) {
  constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600LL;
  // 11644473600 seconds separate the two epochs; the sum is scaled to 100 ns units and the
  // nanoseconds are truncated to that unit, so ToFileTime(0, 0) is 116444736000000000 and
  // ToFileTime(0, 199) is one more.
  return (seconds + kSecondsFrom1601To1970) * 10000000LL + nanoseconds / 100;
}

// A time of the current entry, when there is one and somewhere to put it.
template <class T>
bool CopyField(const FolderEntry* entry, T FolderEntry::*field, T* out) {
  // Without an entry or an output, the output is left untouched and false is returned, which every
  // time getter passes on.
  if (entry == nullptr || out == nullptr) return false;
  *out = entry->*field;
  return true;
}

bool HasWildcard(const std::string& name) {
  // Only '*' and '?' switch FindFile to listing; a name holding '[' is looked up as a single
  // entry.
  return name.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool FolderEntry::IsRegular() const {
  return S_ISREG(kind);
}

bool FolderEntry::IsFolder() const {
  return S_ISDIR(kind);
}

bool StatEntry(int folderFd, const std::string& name, FolderEntry& entry) {
  struct statx st {};
  if (::statx(folderFd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return false;
  const std::size_t slash = name.rfind('/');
  // Only the part after the last '/' is kept, so "a/b/c" gives "c"; a name ending in '/', such as
  // "a/b/", is kept whole.
  entry.name = slash == std::string::npos || slash + 1 == name.size() ? name : name.substr(slash + 1);
  entry.kind = st.stx_mode & S_IFMT;
  entry.size = static_cast<std::int64_t>(st.stx_size);
  const bool hasBirth = (st.stx_mask & STATX_BTIME) != 0;
  // When the file system reports no birth time, the last write time stands in for creation in both
  // the seconds and the file-time fields.
  const statx_timestamp& birth = hasBirth ? st.stx_btime : st.stx_mtime;
  entry.creationTime = birth.tv_sec;
  entry.lastAccessTime = st.stx_atime.tv_sec;
  entry.lastWriteTime = st.stx_mtime.tv_sec;
  entry.creationFileTime = ToFileTime(birth.tv_sec, birth.tv_nsec);
  entry.lastAccessFileTime = ToFileTime(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
  entry.lastWriteFileTime = ToFileTime(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
  entry.attributes = 0;
  if (S_ISDIR(entry.kind)) entry.attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (S_ISLNK(entry.kind)) entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
  if ((st.stx_mode & S_IWUSR) == 0) entry.attributes |= FILE_ATTRIBUTE_READONLY;
  // Names starting with a dot count as hidden, except the "." and ".." entries FindFile adds.
  if (!entry.name.empty() && entry.name[0] == '.' && entry.name != "." && entry.name != "..") {
    entry.attributes |= FILE_ATTRIBUTE_HIDDEN;
  }
  // NORMAL is set only when no other bit is, so a plain writable file reports 0x80 alone.
  if (entry.attributes == 0) entry.attributes = FILE_ATTRIBUTE_NORMAL;
  return true;
}

bool ReadFolderNames(int folderFd, std::size_t maxNames, std::vector<std::string>& names) {
  names.clear();
  // The stream takes its own descriptor, so the caller's stays open.
  const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return false;
  }
  bool complete = true;
  // readdir returns null both at the end and on error and sets errno only on error, so errno is
  // cleared first to tell the two apart.
  errno = 0;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    // The check comes before the push, so at most maxNames names are kept and one more name marks
    // the result incomplete.
    if (names.size() == maxNames) {
      complete = false;
      break;
    }
    names.emplace_back(name);
  }
  if (errno != 0) complete = false;
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return complete;
}

CFileFindEx::~CFileFindEx() {
  Close();
}

bool CFileFindEx::FindFile(const std::string& pattern) {
  Close();
  const std::string path = pattern.empty() ? "/*" : pattern;
  const std::size_t slash = path.rfind('/');
  root_ = slash == std::string::npos ? std::string() : slash == 0 ? "/" : path.substr(0, slash);
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (HasWildcard(last)) {
    folder_.Reset(::open(root_.empty() ? "." : root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> all;
    // A listing that fails or is cut short is not an error here; the names that were read are
    // still matched.
    if (folder_) ReadFolderNames(folder_.Get(), kMaxFindNames, all);
    names_ = {".", ".."};
    // "*.*" is narrowed to "*" so names without a dot match too; with flags 0 a leading dot needs
    // no explicit match, so "*" keeps the dot entries.
    const char* mask = last == "*.*" ? "*" : last.c_str();
    for (std::string& name : all) {
      if (::fnmatch(mask, name.c_str(), 0) == 0) names_.push_back(std::move(name));
    }
    // Both dot entries are dropped together when the mask does not match ".".
    if (::fnmatch(mask, ".", 0) != 0) names_.erase(names_.begin(), names_.begin() + 2);
  } else {
    // Without a wildcard the whole path is stat'ed relative to the working folder, and StatEntry
    // reduces the stored name to its last part.
    names_ = {path};
  }
  open_ = true;
  // False means no name could be stat'ed, so the search is closed and FindFile reports nothing
  // found.
  if (!LoadNext()) {
    Close();
    return false;
  }
  return true;
}

bool CFileFindEx::LoadNext() {
  while (nextName_ < names_.size()) {
    auto entry = std::make_unique<FolderEntry>();
    const std::string& name = names_[nextName_++];
    // A name that fails to stat, for example one removed after the listing, is skipped and the
    // next one is tried.
    if (StatEntry(folder_ ? folder_.Get() : AT_FDCWD, name, *entry)) {
      if (folder_) entry->name = name;
      next_ = std::move(entry);
      return true;
    }
  }
  next_.reset();
  return false;
}

bool CFileFindEx::FindNextFile() {
  if (!open_ || !next_) return false;
  // The entry becomes current before the look-ahead, so it stays valid when LoadNext finds nothing
  // more.
  current_ = std::move(next_);
  return LoadNext();
}

void CFileFindEx::Close() {
  current_.reset();
  next_.reset();
  folder_.Reset();
  names_.clear();
  nextName_ = 0;
  open_ = false;
}

std::string CFileFindEx::GetFileName() const {
  return current_ ? current_->name : std::string();
}

std::string CFileFindEx::GetFilePath() const {
  // Root "/" with "etc" gives "/etc", root "docs" with "a.txt" gives "docs/a.txt", and an empty
  // root gives the name alone.
  if (root_.empty() || root_.back() == '/') return root_ + GetFileName();
  return root_ + "/" + GetFileName();
}

std::int64_t CFileFindEx::GetLength() const {
  return current_ ? current_->size : 0;
}

bool CFileFindEx::IsDirectory() const {
  return current_ && current_->IsFolder();
}

bool CFileFindEx::IsDots() const {
  return IsDirectory() && (current_->name == "." || current_->name == "..");
}

bool CFileFindEx::MatchesMask(std::uint32_t mask) const {
  // True when any bit of mask is set, so DIRECTORY | HIDDEN matches a folder or a hidden entry.
  return current_ && (current_->attributes & mask) != 0;
}

bool CFileFindEx::GetCreationTime(std::time_t& time) const {
  return CopyField(current_.get(), &FolderEntry::creationTime, &time);
}

bool CFileFindEx::GetCreationTime(std::int64_t* fileTime) const {
  return CopyField(current_.get(), &FolderEntry::creationFileTime, fileTime);
}

bool CFileFindEx::GetLastAccessTime(std::time_t& time) const {
  return CopyField(current_.get(), &FolderEntry::lastAccessTime, &time);
}

bool CFileFindEx::GetLastAccessTime(std::int64_t* fileTime) const {
  return CopyField(current_.get(), &FolderEntry::lastAccessFileTime, fileTime);
}

bool CFileFindEx::GetLastWriteTime(std::time_t& time) const {
  return CopyField(current_.get(), &FolderEntry::lastWriteTime, &time);
}

bool CFileFindEx::GetLastWriteTime(std::int64_t* fileTime) const {
  return CopyField(current_.get(), &FolderEntry::lastWriteFileTime, fileTime);
}

bool DirectoryExists(const std::string& path) {
  std::string p = path;
  // Only one trailing '/' is dropped and "/" itself stays; unlike StatEntry, stat follows links,
  // so a link to a folder counts.
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDirectoryPath(const std::string& path) {
  if (path.empty()) return false;
  // The search starts at 1 so an absolute path's leading '/' yields no empty prefix: "/a/b" tries
  // "/a" then "/a/b", while "a/b" tries "a" then "a/b".
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    // EEXIST is accepted, so a folder made elsewhere between the check and mkdir does not fail the
    // call.
    if (!prefix.empty() && !DirectoryExists(prefix) && ::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST) {
      return false;
    }
    if (slash == std::string::npos) break;
  }
  // The final check also catches a last part that exists but is not a folder.
  return DirectoryExists(path);
}
