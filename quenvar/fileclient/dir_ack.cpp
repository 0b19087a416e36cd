#include "quenvar/fileclient/dir_ack.h"

#include <algorithm>

#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/xml_form.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/safe_name.h"

namespace {

// A folder and a file are an element and four attributes each, and XML costs nodes for little
// text: counting the marks that open nodes bounds the tree before it is built.
constexpr std::size_t kNodesPerEntry = 6;
constexpr std::size_t kSpareNodes = 64;

int Depth(const TDirNode& node) {
  int depth = 0;
  for (const TDirNode* n = node.parent; n != nullptr; n = n->parent) ++depth;
  return depth;
}

}  // namespace

DirAckResult MergeDirAck(TDirNode& root, std::string_view text, const std::string& localFolder, std::size_t room) {
  text = FrameText(text.data(), text.size());
  const std::size_t maxNodes = kSpareNodes + kNodesPerEntry * room;
  const auto marks =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '<') + std::count(text.begin(), text.end(), '='));
  if (marks > maxNodes) return DirAckResult::Nothing;
  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text, {kMaxWirePathNames + 4, maxNodes});
  const pugi::xml_node answered = element ? platform::FirstChildElement(element) : pugi::xml_node();
  if (!answered || std::string_view(answered.name()) != "path") return DirAckResult::Nothing;
  TDirReq req;
  req.FromXml(element);
  TDirNode* node = root.FindNode(req.name);
  if (node == nullptr) return DirAckResult::UnknownNode;
  TreeReadLimits limits;
  limits.maxDepth = std::max(0, static_cast<int>(kMaxWirePathNames) - 1 - Depth(*node));
  limits.maxEntries = room;
  TDirNode received;
  if (!received.FromXml(answered, limits)) return DirAckResult::Nothing;
  if (!localFolder.empty()) {
    // The received node lies where the node it is merged into lies.
    std::string folder = localFolder;
    if (node->parent != nullptr) folder = platform::JoinPath(folder, WideToUtf8(node->parent->FullPath()));
    received.CheckLocalFiles(folder);
  }
  return node->Merge(received) ? DirAckResult::Merged : DirAckResult::Nothing;
}
