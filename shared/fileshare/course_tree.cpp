/*
 * Builds and serves the server's course tree: a bounded scan of the storage folder, look-up,
 * addition and removal of entries by "\"-separated paths, and the newer-than filter written as
 * XML. The scan walks open folder descriptors depth-first. Each folder's names are read within the
 * entries still left, and each child node is filled before it is appended to its parent. FindFile,
 * RemoveNode and AddFile split a path at its last separator and find the folder part through
 * FindNode. LoadCourseTree clears the root and stamps it before ScanCourseDir fills it.
 */
#include "shared/fileshare/course_tree.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/core/narrow_text.h"
#include "platform/core/unique_fd.h"
#include "shared/fileshare/file_find.h"
#include "shared/fileshare/fileshare_text.h"
#include "shared/fileshare/safe_name.h"
#include "shared/fileshare/store_folder.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool EndsWith(const std::string& name, std::string_view end) {
  return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
}

// Experiments are ".ruva" files; stores made before keep their ".zov" ones.
bool IsExperimentFileName(const std::string& name) {
  return EndsWith(name, ".ruva") || EndsWith(name, ".zov");
}

// The scan walks by open folders, so nothing it reaches can be swapped for a link on the way.
class Scanner {
 public:
  Scanner(const ScanLimits& limits, ScanCounts& counts) : limits_(limits), counts_(counts) {}

  void Scan(TDirNode& node, int folderFd, int depth, std::size_t pathBytes) {
    // Entries still allowed in the whole scan; the min keeps the subtraction from wrapping once
    // entries_ has reached the limit, so the budget is then 0 (maxEntries 100000, entries_ 99990:
    // budget 10).
    const std::size_t budget = limits_.maxEntries - std::min(entries_, limits_.maxEntries);
    std::vector<std::string> names;
    if (!ReadFolderNames(folderFd, budget, names)) {
      // A read that failed with the budget filled was cut short by the limit; any other failure
      // counts the folder as unreadable. The names already read are still walked below.
      if (names.size() >= budget) {
        counts_.truncated = true;
      } else {
        ++counts_.unreadable;
      }
    }
    for (const std::string& name : names) {
      // Every name read counts toward the limit, including links, temporary files and bad names
      // that are then skipped.
      ++entries_;
      FolderEntry entry;
      if (!StatEntry(folderFd, name, entry)) continue;
      if (S_ISLNK(entry.kind)) {
        ++counts_.links;
        continue;
      }
      // Temporary files are never listed, whether or not their removal succeeded, and are checked
      // before the name rules.
      if (entry.IsRegular() && IsTempFileName(name)) {
        if (limits_.removeTempFiles && ::unlinkat(folderFd, name.c_str(), 0) == 0) ++counts_.tempFilesRemoved;
        continue;
      }
      if (!IsValidName(name)) {
        ++counts_.badNames;
        continue;
      }
      // The wire path's byte length, with one separator before each name: "Optics" below the root
      // gives 0 + 1 + 6 = 7 for "\Optics", and "lens.zov" in it gives 7 + 1 + 8 = 16.
      const std::size_t bytes = pathBytes + 1 + name.size();
      if (entry.IsFolder()) {
        // A folder is kept only if a file inside it would still fit the wire: one name deeper
        // (depth + 2 names) and at least a separator and one character longer (bytes + 2).
        if (depth + 1 > limits_.maxDepth || depth + 2 > static_cast<int>(kMaxWirePathNames) ||
            bytes + 2 > kMaxWirePathBytes) {
          ++counts_.tooDeep;
          continue;
        }
        // Opening relative to the open parent with O_NOFOLLOW makes a link put in place after the
        // stat fail here instead of being followed.
        const platform::UniqueFd sub(::openat(folderFd, name.c_str(), kFolderFlags));
        if (!sub) {
          ++counts_.unreadable;
          continue;
        }
        auto child = std::make_unique<TDirNode>();
        child->name = Utf8ToWide(name);
        child->time = LocalTimeText(entry.lastWriteTime);
        child->parent = &node;
        ++counts_.folders;
        Scan(*child, sub.Get(), depth + 1, bytes);
        node.nodes.push_back(std::move(child));
      } else if (entry.IsRegular() && IsExperimentFileName(name)) {
        if (bytes > kMaxWirePathBytes) {
          ++counts_.tooDeep;
        } else if (entry.size >= limits_.maxFileSize) {
          ++counts_.tooLarge;
        } else {
          auto item = std::make_unique<TFileItem>();
          item->name = Utf8ToWide(name);
          item->size = entry.size;
          item->auth = kFileAuth;
          item->time = LocalTimeText(entry.lastWriteTime);
          item->parent = &node;
          node.files.push_back(std::move(item));
          ++counts_.files;
        }
      }
    }
  }

 private:
  const ScanLimits& limits_;
  ScanCounts& counts_;
  std::size_t entries_ = 0;
};

template <class T>
auto FindByName(std::vector<std::unique_ptr<T>>& list, std::wstring_view name) {
  return std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<T>& item) { return item->name == name; });
}

}  // namespace

pugi::xml_node TFileItem::ToXml(pugi::xml_node parent) const {
  pugi::xml_node element = parent.append_child("file");
  element.append_attribute("name") = WideToUtf8(name).c_str();
  element.append_attribute("size") = Int64ToText(size).c_str();
  element.append_attribute("auth") = WideToUtf8(auth).c_str();
  element.append_attribute("time") = WideToUtf8(time).c_str();
  return element;
}

TDirNode::~TDirNode() {
  Clear();
}

// Each step matches the leading name against the current node and then descends to the child named
// by the next part. On a root named "", "\Optics\Lenses" matches "" and descends to Optics, which
// matches and descends to Lenses, where no separator is left. A trailing "\" asks for a child
// named "" and yields null.
TDirNode* TDirNode::FindNode(const std::wstring& path) {
  TDirNode* node = this;
  std::wstring_view rest = path;
  for (;;) {
    const std::size_t separator = rest.find(L'\\');
    if (separator == std::wstring_view::npos) return rest == node->name ? node : nullptr;
    if (rest.substr(0, separator) != node->name) return nullptr;
    rest.remove_prefix(separator + 1);
    const auto child = FindByName(node->nodes, rest.substr(0, rest.find(L'\\')));
    if (child == node->nodes.end()) return nullptr;
    node = child->get();
  }
}

// Only "\" splits here; a path without one is looked up among this node's own files, since
// substr(0) is the whole path.
TFileItem* TDirNode::FindFile(const std::wstring& path) {
  const int separator = LastPathSeparator(path, 1);
  TDirNode* folder = separator < 0 ? this : FindNode(path.substr(0, separator));
  if (folder == nullptr) return nullptr;
  const auto file = FindByName(folder->files, std::wstring_view(path).substr(separator + 1));
  return file == folder->files.end() ? nullptr : file->get();
}

bool TDirNode::RemoveNode(const std::wstring& path) {
  // Both "\" and "/" split the last name off, while FindNode still walks the folder part by "\"
  // alone.
  const int separator = LastPathSeparator(path, 2);
  TDirNode* folder = separator < 0 ? this : FindNode(path.substr(0, separator));
  if (folder == nullptr) return false;
  const auto node = FindByName(folder->nodes, std::wstring_view(path).substr(separator + 1));
  if (node == folder->nodes.end()) return false;
  // Erasing the owning pointer deletes the whole sub-tree.
  folder->nodes.erase(node);
  return true;
}

bool TDirNode::RemoveFile(const std::wstring& path) {
  TFileItem* item = FindFile(path);
  if (item == nullptr) return false;
  auto& list = item->parent->files;
  list.erase(
      std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<TFileItem>& f) { return f.get() == item; }));
  return true;
}

void TDirNode::Clear() {
  nodes.clear();
  files.clear();
  parent = nullptr;
}

pugi::xml_node TDirNode::ToXml(pugi::xml_node parentElement, const std::wstring& since) const {
  // An empty `since` is below every non-empty time. Sub-nodes filter themselves the same way, so
  // only branches changed after `since` are written, and files are filtered one by one.
  if (!(since < time)) return {};
  pugi::xml_node element = parentElement.append_child("path");
  element.append_attribute("name") = WideToUtf8(name).c_str();
  element.append_attribute("time") = WideToUtf8(time).c_str();
  for (const auto& node : nodes) node->ToXml(element, since);
  for (const auto& file : files) {
    if (since < file->time) file->ToXml(element);
  }
  return element;
}

TDirNode* TDirNode::AddChildNode(const std::wstring& childName) {
  auto child = std::make_unique<TDirNode>();
  child->name = childName;
  child->time = LocalTimeText(std::time(nullptr));
  child->parent = this;
  // Only this node is raised; its ancestors keep their times.
  if (time < child->time) time = child->time;
  nodes.push_back(std::move(child));
  return nodes.back().get();
}

TFileItem* TDirNode::AddFile(const std::wstring& path, const TStoreFolder& store) {
  const int separator = LastPathSeparator(path, 1);
  TDirNode* folder = separator < 0 ? this : FindNode(path.substr(0, separator));
  if (folder == nullptr) return nullptr;
  const std::wstring fileName = path.substr(separator + 1);
  if (FindByName(folder->files, fileName) != folder->files.end()) return nullptr;
  auto item = std::make_unique<TFileItem>();
  item->name = fileName;
  item->parent = folder;
  struct stat st {};
  if (store.StatFile(path, st)) {
    item->time = LocalTimeText(st.st_mtime);
    item->size = st.st_size;
    item->auth = kFileAuth;
  } else {
    // A missing file keeps an empty time and size 0, so the loop below raises no ancestor, as no
    // time is below "".
    item->auth = kMissingFileAuth;
  }
  for (TDirNode* node = folder; node != nullptr; node = node->parent) {
    if (node->time < item->time) node->time = item->time;
  }
  folder->files.push_back(std::move(item));
  return folder->files.back().get();
}

int LastPathSeparator(const std::wstring& text, int count) {
  if (count <= 0) return -1;
  // A count of 1 searches for "\" only; any larger count searches for "\" and "/".
  const std::size_t found = text.find_last_of(count == 1 ? L"\\" : L"\\/");
  return found == std::wstring::npos ? -1 : static_cast<int>(found);
}

std::wstring LocalTimeText(std::time_t time) {
  std::tm local{};
  char text[32] = {};
  // A failed conversion gives an empty text, which compares older than any time.
  if (::localtime_r(&time, &local) == nullptr) return {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return Utf8ToWide(text);
}

bool ScanCourseDir(TDirNode& node, const std::string& folder, const ScanLimits& limits, ScanCounts* counts) {
  const platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return false;
  ScanCounts ignored;
  Scanner(limits, counts != nullptr ? *counts : ignored).Scan(node, fd.Get(), 0, 0);
  return true;
}

bool LoadCourseTree(TDirNode& root, const std::string& folder, const ScanLimits& limits, ScanCounts* counts) {
  root.Clear();
  root.name.clear();
  root.time.clear();
  struct stat st {};
  // The storage folder itself is reached through stat, which follows links; only the names below
  // it are guarded against links.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  root.time = LocalTimeText(st.st_mtime);
  return ScanCourseDir(root, folder, limits, counts);
}
