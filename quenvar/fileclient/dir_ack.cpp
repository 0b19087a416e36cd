#include "quenvar/fileclient/dir_ack.h"

#include <algorithm>
#include <cstring>
#include <utility>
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
// The reply, its node and the folders a wire path can name.
constexpr int kMaxReplyDepth = static_cast<int>(kMaxWirePathNames) + 4;

bool IsTagSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool StartsWith(const char* at, const char* end, std::string_view start) {
  return static_cast<std::size_t>(end - at) >= start.size() && std::memcmp(at, start.data(), start.size()) == 0;
}

// Just past the first `mark` at or after `at`; null when there is none.
const char* Past(const char* at, const char* end, std::string_view mark) {
  const char* found = std::search(at, end, mark.begin(), mark.end());
  return found == end ? nullptr : found + mark.size();
}

// The '>' that ends a tag whose name ends at `at`, passing over quoted values; null when none.
const char* TagEnd(const char* at, const char* end) {
  for (char quote = 0; at < end; ++at) {
    if (quote != 0) {
      if (*at == quote) quote = 0;
    } else if (*at == '"' || *at == '\'') {
      quote = *at;
    } else if (*at == '>') {
      return at;
    }
  }
  return nullptr;
}

// Whether the processing instruction whose target begins at `at` is named as a declaration is
// ("xml", in any case).
bool IsDeclaration(const char* at, const char* end) {
  return end - at >= 3 && (at[0] | ' ') == 'x' && (at[1] | ' ') == 'm' && (at[2] | ' ') == 'l';
}

// Past what a parser passes over that begins at `at`, just after a '<': a comment, a CDATA
// section or a processing instruction; `at` itself when none begins there; null when one never
// ends.
const char* PassOver(const char* at, const char* end) {
  static constexpr std::pair<std::string_view, std::string_view> kPassed[] = {
      {"!--", "-->"}, {"![CDATA[", "]]>"}, {"?", "?>"}};
  for (const auto& [opening, closing] : kPassed) {
    if (!StartsWith(at, end, opening)) continue;
    const char* const past = Past(at + opening.size(), end, closing);
    // The parser reads a declaration as a tag, passing over quoted values: one that a '>' ends
    // before its "?>", or whose "?>" lies in a value, would hold what follows as its content,
    // unseen here. No server writes such a one.
    if (past != nullptr && opening == "?" && IsDeclaration(at + 1, end) && TagEnd(at + 1, end) != past - 1) {
      return nullptr;
    }
    return past;
  }
  return at;
}

// Writes the end tags of `open`, innermost first, at `out`; where they end.
char* WriteEndTags(const std::vector<std::string_view>& open, char* out) {
  for (auto element = open.rbegin(); element != open.rend(); ++element) {
    *out++ = '<';
    *out++ = '/';
    out = std::copy(element->begin(), element->end(), out);
    *out++ = '>';
  }
  return out;
}

}  // namespace

std::size_t EndBeforeEntry(char* text, std::size_t size, std::size_t count, int maxDepth) {
  const char* const end = text + size;
  // Every path and file is a tag of its own: a text of no more tags holds no more of them.
  if (static_cast<std::size_t>(std::count(text, text + size, '<')) <= count) return size;
  std::vector<std::string_view> open;
  std::size_t entries = 0;
  const char* at = text;
  while (const auto* tag = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)))) {
    at = PassOver(tag + 1, end);
    if (at == nullptr) return 0;
    if (at != tag + 1) continue;
    // A document type, which no server writes, is not passed over.
    if (at == end || *at == '!') return 0;
    const bool closing = *at == '/';
    const char* const name = closing ? at + 1 : at;
    const char* nameEnd = name;
    while (nameEnd < end && !IsTagSpace(*nameEnd) && *nameEnd != '/' && *nameEnd != '>') ++nameEnd;
    const std::string_view tagName(name, static_cast<std::size_t>(nameEnd - name));
    const char* const close = TagEnd(nameEnd, end);
    if (tagName.empty() || close == nullptr) return 0;
    at = close + 1;
    if (closing) {
      if (open.empty() || open.back() != tagName) return 0;
      open.pop_back();
      continue;
    }
    if (tagName == "path" || tagName == "file") {
      if (entries == count) {
        // The end tags of what is open fit where the rest lay: in a whole text they follow in it.
        std::size_t ends = 0;
        for (const std::string_view& element : open) ends += element.size() + 3;
        if (ends > static_cast<std::size_t>(end - tag)) return 0;
        return static_cast<std::size_t>(WriteEndTags(open, text + (tag - text)) - text);
      }
      ++entries;
    }
    if (close[-1] != '/') {
      open.push_back(tagName);
      if (open.size() > static_cast<std::size_t>(maxDepth)) return 0;
    }
  }
  return size;
}

std::unique_ptr<TReceivedDir> ReadDirAck(char* text, std::size_t size, const std::string& localFolder,
                                         std::size_t room) {
  size = FrameText(text, size).size();
  // The reply's own node is one more path.
  size = EndBeforeEntry(text, size, std::max(room, room + 1), kMaxReplyDepth);
  if (size == 0) return nullptr;
  const std::size_t maxNodes = kSpareNodes + kNodesPerEntry * room;
  const auto marks = static_cast<std::size_t>(std::count(text, text + size, '<') + std::count(text, text + size, '='));
  if (marks > maxNodes) return nullptr;
  pugi::xml_document doc;
  if (!platform::ParseXmlInPlace(doc, text, size, {kMaxReplyDepth, maxNodes})) return nullptr;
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
