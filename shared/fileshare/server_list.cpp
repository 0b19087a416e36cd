/*
 * Stores TServer descriptions as "server" XML elements: ToXml writes each field as a text child,
 * FromXml reads known children back by tag, and LoadServerList and SaveServerList apply these to
 * each top-level element of a list file, which is read within a size cap and written atomically.
 */
#include "shared/fileshare/server_list.h"

#include "platform/core/narrow_text.h"
#include "platform/core/text_file.h"
#include "platform/core/xml_form.h"

namespace {

// A list file beyond 16 MB is refused before any parsing.
constexpr std::size_t kMaxListFileBytes = 16 << 20;

}  // namespace

pugi::xml_node TServer::ToXml(pugi::xml_node parent) const {
  pugi::xml_node element = parent.append_child("server");
  platform::AppendTextChild(element, "label", WideToUtf8(label));
  platform::AppendTextChild(element, "name", WideToUtf8(name));
  platform::AppendTextChild(element, "ipaddr", WideToUtf8(ipaddr));
  platform::AppendTextChild(element, "port", IntToText(port));
  platform::AppendTextChild(element, "rootpath", WideToUtf8(rootpath));
  platform::AppendTextChild(element, "comment", WideToUtf8(comment));
  return element;
}

bool TServer::FromXml(const pugi::xml_node& element) {
  // Unknown children are ignored and an absent child leaves its field as it was, so a freshly
  // constructed TServer keeps its defaults, port 0 included.
  if (std::string_view(element.name()) != "server") return false;
  platform::ForEachTextChild(element, [this](std::string_view tag, const char* text) {
    if (tag == "label") {
      label = Utf8ToWide(text);
    } else if (tag == "name") {
      name = Utf8ToWide(text);
    } else if (tag == "ipaddr") {
      ipaddr = Utf8ToWide(text);
    } else if (tag == "port") {
      // The port is taken as TextToInt gives it; it is not checked against IsServerPort here.
      port = TextToInt(text);
    } else if (tag == "rootpath") {
      rootpath = Utf8ToWide(text);
    } else if (tag == "comment") {
      comment = Utf8ToWide(text);
    }
  });
  return true;
}

bool LoadServerList(std::vector<TServer>& list, const std::wstring& path, bool append) {
  // The list is cleared before reading, so a failed load without `append` leaves it empty.
  if (!append) list.clear();
  std::string bytes;
  if (platform::ReadFileWithin(WideToAnsi(path), kMaxListFileBytes, bytes) != platform::FileRead::kRead) return false;
  // A UTF-8 byte-order mark at the start is dropped before parsing.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  pugi::xml_document doc;
  // A list is flat; its elements are at most two deep.
  if (!platform::ParseXml(doc, bytes, {8, 1000000})) return false;
  for (pugi::xml_node element = doc.first_child(); element; element = element.next_sibling()) {
    if (element.type() != pugi::node_element || std::string_view(element.name()) != "server") continue;
    list.emplace_back();
    // FromXml's result can be ignored: the element's name was already checked to be "server".
    list.back().FromXml(element);
  }
  return true;
}

bool SaveServerList(const std::vector<TServer>& list, const std::wstring& path) {
  pugi::xml_document doc;
  for (const TServer& server : list) server.ToXml(doc);
  return platform::WriteFileAtomic(WideToAnsi(path), platform::ToTextStreamBytes(platform::PrintXml(doc)));
}
