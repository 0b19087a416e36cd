#include "quenvar/fileclient/dir_ack.h"

#include <algorithm>
#include <vector>

#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/xml_form.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/safe_name.h"

namespace {

// A folder and a file are an element and four attributes each, and XML costs nodes for little
// text: counting the marks that open nodes bounds the tree before it is built.
constexpr std::size_t kNodesPerEntry = 6;
constexpr std::size_t kSpareNodes = 64;

}  // namespace

std::unique_ptr<TReceivedDir> ReadDirAck(char* text, std::size_t size, const std::string& localFolder,
                                         std::size_t room) {
  size = FrameText(text, size).size();
  const std::size_t maxNodes = kSpareNodes + kNodesPerEntry * room;
  const auto marks = static_cast<std::size_t>(std::count(text, text + size, '<') + std::count(text, text + size, '='));
  if (marks > maxNodes) return nullptr;
  pugi::xml_document doc;
  if (!platform::ParseXmlInPlace(doc, text, size, {kMaxWirePathNames + 4, maxNodes})) return nullptr;
  const pugi::xml_node element = doc.document_element();
  const pugi::xml_node answered = platform::FirstChildElement(element);
  if (!answered || std::string_view(answered.name()) != "path") return nullptr;
  TDirReq req;
  req.FromXml(element);
  auto received = std::make_unique<TReceivedDir>();
  received->path = req.name;
  // A node no tree could hold is answered as unknown, unread.
  std::vector<std::string> names;
  if (!req.name.empty() && !SplitWirePath(req.name, names)) return received;
  TreeReadLimits limits;
  limits.maxDepth = std::max(0, static_cast<int>(kMaxWirePathNames) - 1 - static_cast<int>(names.size()));
  limits.maxEntries = room;
  if (!received->node.FromXml(answered, limits)) return nullptr;
  if (!localFolder.empty()) {
    // The node lies in the folder of the node above it.
    std::string folder = localFolder;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) folder = platform::JoinPath(folder, names[i]);
    received->node.CheckLocalFiles(folder);
  }
  return received;
}

DirAckResult MergeDirAck(TDirNode& root, TReceivedDir&& received, std::size_t& room) {
  TDirNode* node = root.FindNode(received.path);
  if (node == nullptr) return DirAckResult::UnknownNode;
  return node->Merge(std::move(received.node), room) ? DirAckResult::Merged : DirAckResult::Nothing;
}

DirAckResult MergeDirAck(TDirNode& root, std::string_view text, const std::string& localFolder, std::size_t room) {
  std::string copy(text);
  auto received = ReadDirAck(copy.data(), copy.size(), localFolder, room);
  return received ? MergeDirAck(root, std::move(*received), room) : DirAckResult::Nothing;
}
