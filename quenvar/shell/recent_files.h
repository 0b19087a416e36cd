#pragma once
// The recent-file list of the File menu: the last ten experiment files opened or saved, newest
// first, kept in the profile (section "Recent File List", File1 to File10). GUI thread only.
#include <string>
#include <vector>

class RecentFileList {
 public:
  static constexpr int kSize = 10;
  static RecentFileList& Instance();

  void Load();
  void Save() const;
  // Puts a file first (once).
  void Add(const std::wstring& path);
  void Remove(const std::wstring& path);
  const std::vector<std::wstring>& Files() const { return files_; }

 private:
  std::vector<std::wstring> files_;
};
