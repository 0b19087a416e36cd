#pragma once
// The one road from a path that came over the network to the disk.
//
// A store folder (Pellune's storage folder, or the folder below "recvfiles" where Quenvar keeps a
// server's files) is opened once; every wire path is checked by the name validator and then
// opened name by name relative to it, never following a symbolic link, so nothing a peer sends
// can reach outside the folder, whatever the folder holds. Files are read only when they are
// regular files, and written through a temporary file beside the target that is renamed over it
// when complete, so a reader of the old file keeps reading the old content.
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/unique_fd.h"

class TStoreFolder {
 public:
  // Opens the folder itself; the folder's own path is the owner's setting and may pass through
  // links. False when it is no folder.
  bool Open(const std::string& path);
  void Close();
  bool IsOpen() const { return fd_.Valid(); }
  const std::string& Path() const { return path_; }
  int Fd() const { return fd_.Get(); }

  // The folder of the file a wire path names, opened below the store, and the file's own name.
  // With `create`, missing folders are made (the client's downloads); a server never creates any.
  // Invalid when the path is not a valid wire path or a folder on it is missing or no folder.
  platform::UniqueFd OpenParent(const std::wstring& wirePath, std::string& leaf, bool create) const;
  // A regular file at a wire path, opened for reading; invalid for anything else (missing, a
  // folder, a link, a device or a pipe).
  platform::UniqueFd OpenForReading(const std::wstring& wirePath) const;
  // What the file at a wire path is, when it is a regular file.
  bool StatFile(const std::wstring& wirePath, struct stat& st) const;

  // The course operations, answered with the protocol's error codes. A course is one valid name
  // directly below the store.
  // 0; 2 bad name; 3 too long; 4 a file of that name; 5 a folder of that name, also in another
  // case (a Windows store could not hold both); 6 any other failure.
  int CreateCourse(const std::wstring& name) const;
  // 0; 8 no such folder (also a file or a link of that name); 9 not empty; 10 removing failed.
  int RemoveCourse(const std::wstring& name) const;
  // 0; 11 no such file; 12 not a regular file, or deleting failed.
  int DeleteFile(const std::wstring& wirePath) const;

 private:
  std::string path_;
  platform::UniqueFd fd_;
};

// A new temporary file beside `leaf` in an open folder, hidden by its name ("." + leaf + ".part-"
// + 8 random letters and digits) and never listed by a scan; invalid on failure.
platform::UniqueFd CreateTempFile(int folderFd, const std::string& leaf, std::string& tempName);
// Whether a name has the form CreateTempFile gives: what a transfer cut short by the end of its
// process leaves behind.
bool IsTempFileName(std::string_view name);
