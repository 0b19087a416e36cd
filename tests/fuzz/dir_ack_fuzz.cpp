// A dir_ack is outside input: any two of them, merged one after the other into a connection's
// tree, must leave a tree that holds only what a store could hold (valid names, paths a request
// can carry, no deeper and no larger than its bounds, every parent right) without a crash or a
// hang, and a deep copy of it must be the same tree. A text ended before its entries past a
// count parses, when it does, to no more of them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/core/xml_form.h"
#include "quenvar/fileclient/dir_ack.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/safe_name.h"

namespace {

constexpr std::size_t kRoom = 2000;
constexpr std::size_t kCut = 3;

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::abort();
}

void CheckNode(const TDirNode& node, const TDirNode* parent, int depth) {
  Check(node.parent == parent, "parents are right");
  Check(depth <= 7, "no deeper than a path can reach");
  if (parent != nullptr) {
    Check(IsValidName(node.name), "folder names are valid");
    Check(IsValidWirePath(node.FullPath()), "folder paths can be asked for");
  }
  for (const auto& file : node.files) {
    Check(file->parent == &node, "files know their folder");
    Check(IsValidWirePath(file->FullPath()), "file paths can be asked for");
    Check(file->size >= 0, "sizes are not negative");
  }
  for (const auto& sub : node.nodes) CheckNode(*sub, &node, depth + 1);
}

// The tree as text, to compare two trees.
void Dump(const TDirNode& node, std::wstring& out) {
  out += L"<" + node.name + L"|" + node.time;
  for (const auto& file : node.files) {
    out += L"[" + file->name + L"|" + std::to_wstring(file->size) + L"|" + file->auth + L"|" + file->time + L"|" +
           std::to_wstring(file->state) + L"]";
  }
  for (const auto& sub : node.nodes) Dump(*sub, out);
  out += L">";
}

std::size_t CountEntryElements(const pugi::xml_node& node) {
  std::size_t count = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    const std::string_view tag = child.name();
    if (child.type() == pugi::node_element && (tag == "path" || tag == "file")) ++count;
    count += CountEntryElements(child);
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two replies, split at the first NUL: the first fills a fresh tree, the second is merged in.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view first = input.substr(0, split);
  const std::string_view second = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  std::string text(first);
  const std::size_t cut = EndBeforeEntry(text.data(), text.size(), kCut, 12);
  pugi::xml_document doc;
  if (cut != 0 && platform::ParseXmlInPlace(doc, text.data(), cut, {12, 100000})) {
    Check(CountEntryElements(doc) <= kCut, "no more entries parsed than the text was ended at");
  }

  TDirNode root;
  MergeDirAck(root, first, "/nonexistent-fuzz-folder", kRoom);
  const std::size_t before = root.CountEntries();
  MergeDirAck(root, second, "", kRoom > before ? kRoom - before : 0);
  Check(root.CountEntries() <= kRoom, "no larger than its room");
  Check(root.name.empty(), "the root stays the root");
  CheckNode(root, nullptr, 0);

  TDirNode copy;
  copy.CopyFrom(root);
  std::wstring a;
  std::wstring b;
  Dump(root, a);
  Dump(copy, b);
  Check(a == b, "a deep copy is the same tree");
  CheckNode(copy, nullptr, 0);
  return 0;
}
