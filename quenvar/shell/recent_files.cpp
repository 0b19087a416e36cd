/*
 * Keeps up to ten recently used paths, newest first, in one process-wide list mirrored to profile
 * keys File1 to File10. Load reads those keys; Save writes them back and deletes the keys beyond
 * the list's length.
 */
#include "quenvar/shell/recent_files.h"

#include <algorithm>

#include "platform/core/profile.h"

namespace {
const wchar_t kSection[] = L"Recent File List";

// The keys are 1-based: index 0 is File1.
std::wstring Key(int i) {
  return L"File" + std::to_wstring(i + 1);
}
}  // namespace

RecentFileList& RecentFileList::Instance() {
  static RecentFileList list;
  return list;
}

void RecentFileList::Load() {
  files_.clear();
  for (int i = 0; i < kSize; ++i) {
    std::wstring path = platform::GetProfileString(kSection, Key(i));
    // Empty keys and repeated paths are skipped, so the loaded list holds each path once.
    if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end())
      files_.push_back(std::move(path));
  }
}

void RecentFileList::Save() const {
  for (int i = 0; i < kSize; ++i) {
    if (i < static_cast<int>(files_.size()))
      platform::WriteProfileString(kSection, Key(i), files_[static_cast<std::size_t>(i)]);
    else
      platform::DeleteProfileKey(kSection, Key(i));
  }
}

void RecentFileList::Add(const std::wstring& path) {
  if (path.empty()) return;
  // Removing first keeps each path once: adding again moves it to the front, and an eleventh entry
  // is dropped.
  Remove(path);
  files_.insert(files_.begin(), path);
  if (files_.size() > static_cast<std::size_t>(kSize)) files_.resize(kSize);
}

void RecentFileList::Remove(const std::wstring& path) {
  files_.erase(std::remove(files_.begin(), files_.end(), path), files_.end());
}
