#pragma once
// Folder entries on the local disk: CFileFindEx, the enumerator the server's store scan and the
// client's check of its local copies stand on, with its look-ahead loop; the reading of one
// folder's names; and the two folder operations of the chunk transfers.
//
// Local paths are UTF-8 with "/" between names. Entries are never followed through a symbolic
// link: a link is reported as itself (FILE_ATTRIBUTE_REPARSE_POINT), not as what it points at.
// Sizes are 64-bit, times are kept as file times (100 ns since 1601, UTC) as well as seconds.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/unique_fd.h"

// The attribute bits MatchesMask tests.
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr std::uint32_t FILE_ATTRIBUTE_REPARSE_POINT = 0x400;

struct FolderEntry {
  std::string name;
  mode_t kind = 0;  // S_IFREG, S_IFDIR, S_IFLNK, ...
  std::uint32_t attributes = 0;
  std::int64_t size = 0;
  std::time_t creationTime = 0;  // the birth time where the file system keeps one, else the last write
  std::time_t lastAccessTime = 0;
  std::time_t lastWriteTime = 0;
  std::int64_t creationFileTime = 0;
  std::int64_t lastAccessFileTime = 0;
  std::int64_t lastWriteFileTime = 0;

  bool IsRegular() const;
  bool IsFolder() const;
};

// Looks one entry up in an open folder (AT_FDCWD for a path) without following a link.
bool StatEntry(int folderFd, const std::string& name, FolderEntry& entry);

// The names in an open folder, "." and ".." left out, sorted bytewise. False when the folder
// cannot be read or holds more than `maxNames` names; `names` then holds the first ones read.
bool ReadFolderNames(int folderFd, std::size_t maxNames, std::vector<std::string>& names);

class CFileFindEx {
 public:
  CFileFindEx() = default;
  ~CFileFindEx();
  CFileFindEx(const CFileFindEx&) = delete;
  CFileFindEx& operator=(const CFileFindEx&) = delete;

  // Starts an enumeration. A last name holding "*" or "?" lists the matching entries of the folder
  // before it ("." and ".." included; "*.*" matches every name); any other pattern looks up that
  // one entry. No pattern lists the file system's root. True when something was found; there is
  // no current entry until FindNextFile.
  bool FindFile(const std::string& pattern = std::string());
  // Makes the entry found one step ahead the current one; true when yet another follows (the
  // current entry is valid also after the call that returned false).
  bool FindNextFile();
  void Close();

  std::string GetRoot() const { return root_; }
  std::string GetFileName() const;
  // The root, "/" unless it already ends in one (or is empty), and the name.
  std::string GetFilePath() const;
  std::int64_t GetLength() const;
  bool IsDirectory() const;
  bool IsDots() const;
  bool MatchesMask(std::uint32_t mask) const;
  // Times as seconds or as raw file times; false (the output untouched) without a current entry.
  bool GetCreationTime(std::time_t& time) const;
  bool GetCreationTime(std::int64_t* fileTime) const;
  bool GetLastAccessTime(std::time_t& time) const;
  bool GetLastAccessTime(std::int64_t* fileTime) const;
  bool GetLastWriteTime(std::time_t& time) const;
  bool GetLastWriteTime(std::int64_t* fileTime) const;

 private:
  bool LoadNext();

  std::unique_ptr<FolderEntry> current_;
  std::unique_ptr<FolderEntry> next_;
  std::string root_;
  platform::UniqueFd folder_;  // open while a folder is enumerated
  std::vector<std::string> names_;
  std::size_t nextName_ = 0;
  bool open_ = false;
};

// Whether the path (one trailing "/" dropped) is a folder.
bool DirectoryExists(const std::string& path);
// Makes the folder and every missing folder above it; true when the whole path exists as a folder
// in the end.
bool CreateDirectoryPath(const std::string& path);
