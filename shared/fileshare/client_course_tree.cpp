// The client's side of the course tree: what it takes from a server's dir_ack, how it merges it
// into its copy, and how it finds its local copies.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/narrow_text.h"
#include "platform/core/unique_fd.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/fileshare_text.h"
#include "shared/fileshare/safe_name.h"

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool Fits(const char* text, std::size_t limit) {
  return std::char_traits<char>::length(text) <= limit;
}

// A time is a short text of printable ASCII (the server writes "%Y-%m-%d %H:%M:%S"); anything
// else could not be compared as the tree compares times.
bool IsTimeText(const char* text, std::size_t limit) {
  std::size_t n = 0;
  for (; text[n] != '\0'; ++n) {
    if (n == limit || text[n] < 0x20 || text[n] > 0x7E) return false;
  }
  return true;
}

class TreeReader {
 public:
  TreeReader(const TreeReadLimits& limits, TreeReadCounts& counts) : limits_(limits), counts_(counts) {}

  void Read(TDirNode& node, const pugi::xml_node& element, int depth) {
    // The names as the entries taken keep them.
    std::unordered_set<std::wstring_view> folders;
    std::unordered_set<std::wstring_view> files;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      const std::string_view tag = child.name();
      const bool folder = tag == "path";
      if (child.type() != pugi::node_element || (!folder && tag != "file")) continue;
      if (counts_.entries >= limits_.maxEntries) {
        counts_.truncated = true;
        return;
      }
      if (folder) {
        if (depth >= limits_.maxDepth) {
          ++counts_.tooDeep;
          continue;
        }
        auto sub = std::make_unique<TDirNode>();
        if (!ReadNodeAttributes(*sub, child) || sub->name.empty() || !folders.insert(sub->name).second) {
          ++counts_.badEntries;
          continue;
        }
        ++counts_.entries;
        sub->parent = &node;
        TDirNode& added = *node.nodes.emplace_back(std::move(sub));
        Read(added, child, depth + 1);
      } else {
        auto item = std::make_unique<TFileItem>();
        if (!item->FromXml(child, limits_) || !files.insert(item->name).second) {
          ++counts_.badEntries;
          continue;
        }
        ++counts_.entries;
        item->parent = &node;
        node.files.push_back(std::move(item));
      }
    }
  }

  // Name and time of a node; an empty name only for the root.
  bool ReadNodeAttributes(TDirNode& node, const pugi::xml_node& element) const {
    const char* name = element.attribute("name").value();
    const char* time = element.attribute("time").value();
    if ((*name != '\0' && !IsValidName(std::string_view(name))) || !IsTimeText(time, limits_.maxTimeBytes)) {
      return false;
    }
    node.name = Utf8ToWide(name);
    node.time = Utf8ToWide(time);
    return true;
  }

 private:
  const TreeReadLimits& limits_;
  TreeReadCounts& counts_;
};

// The children a node has before a merge, by name: a name is looked up once for each child of
// the other tree, so a list walked for each would make a wide folder's merge quadratic. The
// names stay where the children keep them.
template <class T>
class ChildIndex {
 public:
  explicit ChildIndex(const std::vector<std::unique_ptr<T>>& list) {
    byName_.reserve(list.size());
    for (const auto& item : list) byName_.emplace(item->name, item.get());
  }
  T* Find(const std::wstring& name) const {
    if (byName_.empty()) return nullptr;
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : found->second;
  }

 private:
  std::unordered_map<std::wstring_view, T*> byName_;
};

// Keeps no more than `room` folders and files below `node` (folders first, each with what lies
// below it) and lowers `room` by those kept.
void KeepWithin(TDirNode& node, std::size_t& room) {
  std::size_t kept = 0;
  for (; kept < node.nodes.size() && room > 0; ++kept) {
    --room;
    KeepWithin(*node.nodes[kept], room);
  }
  node.nodes.erase(node.nodes.begin() + static_cast<std::ptrdiff_t>(kept), node.nodes.end());
  const std::size_t files = std::min(room, node.files.size());
  node.files.erase(node.files.begin() + static_cast<std::ptrdiff_t>(files), node.files.end());
  room -= files;
}

void ClearLocalState(TDirNode& node) {
  for (const auto& file : node.files) {
    file->localSize = 0;
    file->state = 0;
  }
  for (const auto& sub : node.nodes) ClearLocalState(*sub);
}

// `folderFd` is this node's own folder, or invalid when there is none.
void CheckLocal(TDirNode& node, int folderFd) {
  for (const auto& file : node.files) {
    struct stat st {};
    const bool found = folderFd >= 0 &&
                       ::fstatat(folderFd, WideToUtf8(file->name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISREG(st.st_mode);
    file->localSize = found ? static_cast<std::int64_t>(st.st_size) : 0;
    file->state = found && file->localSize == file->size ? 3 : 0;
  }
  for (const auto& sub : node.nodes) {
    const platform::UniqueFd subFd(folderFd >= 0 ? ::openat(folderFd, WideToUtf8(sub->name).c_str(), kFolderFlags)
                                                 : -1);
    CheckLocal(*sub, subFd.Get());
  }
}

}  // namespace

bool TFileItem::FromXml(const pugi::xml_node& element, const TreeReadLimits& limits) {
  const char* itemName = element.attribute("name").value();
  const char* itemAuth = element.attribute("auth").value();
  const char* itemTime = element.attribute("time").value();
  const std::int64_t itemSize = TextToInt64(element.attribute("size").value());
  if (!IsValidName(std::string_view(itemName)) || itemSize < 0 || !Fits(itemAuth, limits.maxAuthBytes) ||
      !IsTimeText(itemTime, limits.maxTimeBytes)) {
    return false;
  }
  name = Utf8ToWide(itemName);
  size = itemSize;
  auth = Utf8ToWide(itemAuth);
  time = Utf8ToWide(itemTime);
  localSize = 0;
  state = 0;
  return true;
}

std::wstring TFileItem::FullPath() const {
  return (parent != nullptr ? parent->FullPath() : std::wstring()) + L"\\" + name;
}

bool TDirNode::FromXml(const pugi::xml_node& element, const TreeReadLimits& limits, TreeReadCounts* counts) {
  Clear();
  name.clear();
  time.clear();
  TreeReadCounts ignored;
  TreeReader reader(limits, counts != nullptr ? *counts : ignored);
  if (!reader.ReadNodeAttributes(*this, element)) return false;
  reader.Read(*this, element, 0);
  return true;
}

bool TDirNode::Merge(TDirNode&& other) {
  std::size_t room = std::numeric_limits<std::size_t>::max();
  return Merge(std::move(other), room);
}

bool TDirNode::Merge(TDirNode&& other, std::size_t& room) {
  if (name != other.name) return false;
  // Times are whole seconds: a node of the same time may hold what came within that second, so
  // it is walked too, but only for what the copy lacks.
  if (other.time < time) return true;
  time = other.time;
  if (!other.nodes.empty()) {
    const ChildIndex<TDirNode> mine(nodes);
    nodes.reserve(nodes.size() + std::min(room, other.nodes.size()));
    for (auto& sub : other.nodes) {
      if (TDirNode* same = mine.Find(sub->name)) {
        same->Merge(std::move(*sub), room);
      } else if (room > 0) {
        --room;
        KeepWithin(*sub, room);
        sub->parent = this;
        nodes.push_back(std::move(sub));
      }
    }
  }
  if (!other.files.empty()) {
    const ChildIndex<TFileItem> mine(files);
    files.reserve(files.size() + std::min(room, other.files.size()));
    for (auto& file : other.files) {
      TFileItem* same = mine.Find(file->name);
      if (same == nullptr) {
        if (room == 0) continue;
        --room;
        file->parent = this;
        files.push_back(std::move(file));
      } else if (same->time < file->time) {
        same->size = file->size;
        same->auth = std::move(file->auth);
        same->time = std::move(file->time);
        same->state = file->state;
        same->localSize = file->localSize;
      }
    }
  }
  return true;
}

void TDirNode::CopyFrom(const TDirNode& other) {
  if (&other == this) return;
  TDirNode* keptParent = parent;
  Clear();
  parent = keptParent;
  name = other.name;
  time = other.time;
  for (const auto& sub : other.nodes) {
    auto copy = std::make_unique<TDirNode>();
    copy->CopyFrom(*sub);
    copy->parent = this;
    nodes.push_back(std::move(copy));
  }
  for (const auto& file : other.files) {
    auto copy = std::make_unique<TFileItem>(*file);
    copy->parent = this;
    files.push_back(std::move(copy));
  }
}

void TDirNode::CheckLocalFiles(const std::string& folder) {
  const platform::UniqueFd base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!base) {
    ClearLocalState(*this);
    return;
  }
  if (name.empty()) {
    CheckLocal(*this, base.Get());
    return;
  }
  const platform::UniqueFd own(::openat(base.Get(), WideToUtf8(name).c_str(), kFolderFlags));
  CheckLocal(*this, own.Get());
}

std::wstring TDirNode::FullPath() const {
  return parent == nullptr ? name : parent->FullPath() + L"\\" + name;
}

std::wstring SecondBefore(const std::wstring& time) {
  std::tm t{};
  char rest = 0;
  if (std::sscanf(WideToUtf8(time).c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                  &t.tm_min, &t.tm_sec, &rest) != 6) {
    return time;
  }
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  const std::time_t earlier = ::timegm(&t) - 1;
  std::tm out{};
  char text[32] = {};
  if (::gmtime_r(&earlier, &out) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &out) == 0) {
    return time;
  }
  return Utf8ToWide(text);
}

std::size_t TDirNode::CountEntries() const {
  std::size_t count = files.size() + nodes.size();
  for (const auto& sub : nodes) count += sub->CountEntries();
  return count;
}
