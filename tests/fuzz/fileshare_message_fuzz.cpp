// A frame from the network is outside input: any bytes must give a name or none, a message object
// or none, and every reader of a parsed element must pass without a crash or a hang. Whatever
// parses must print as text that parses again, and from the second round on reading and printing
// must be a fixed point (the first round may condense blanks that came in as references).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/server_list.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::abort();
}

TFileBlock ReadBack(const TFileBlock& block) {
  pugi::xml_document doc;
  TFileBlock read;
  read.FromXml(ParseXmlElement(doc, BlockMsgText(kMsgDownloadAck, block)));
  return read;
}

std::string Reprint(std::string_view text) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text);
  Check(static_cast<bool>(element), "printed text parses again");
  return platform::PrintXml(doc);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = FrameText(data, size);
  const std::string name = GetMsgName(text);
  Check(name.size() <= 64, "names are short");
  CreateMsgFromText(text);

  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text, {16, 100000});
  if (!element) return 0;
  TFileBlock block;
  block.FromXml(element);
  TDirReq dir;
  dir.FromXml(element);
  TStdMsg msg;
  msg.FromXml(element);
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    TServer server;
    server.FromXml(child);
    server.ToXml(doc);
  }
  // What was read prints as a message that reads back the same.
  msg.msgName = kMsgUploadPub;
  const auto again = CreateMsgFromText(msg.ToString());
  Check(again && static_cast<TStdMsg*>(again.get())->valueStr == msg.valueStr, "valueStr round trip");
  const TFileBlock second = ReadBack(block);
  const TFileBlock third = ReadBack(second);
  Check(third.filename == second.filename && third.index == block.index && third.csize == block.csize,
        "block round trip");

  const std::string printed = Reprint(platform::PrintXml(doc));
  Check(Reprint(printed) == printed, "printing and reading is a fixed point");
  return 0;
}
