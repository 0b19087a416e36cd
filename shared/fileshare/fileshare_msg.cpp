/*
 * Builds, prints and reads the protocol's XML messages on top of pugixml and small text helpers.
 * The message classes append their element to a throwaway document in ToXml and read it back in
 * FromXml. CreateMsgFromText parses a frame and picks the class from the element's name, while
 * GetMsgName reads only the first tag. Chunk-record messages are printed directly by BlockMsgText
 * and read back by ReadPrintedBlockMsg, which accepts only that exact layout and leaves every
 * other text to the tree. FrameText cuts each frame at its first NUL before anything reads it.
 */
#include "shared/fileshare/fileshare_msg.h"

#include <cstring>

#include "platform/core/narrow_text.h"
#include "platform/core/number_scan.h"

namespace {

// TinyXML's integer query: the attribute's leading number, when there is one that fits.
void QueryInt(const pugi::xml_node& element, const char* name, int& field) {
  std::size_t end = 0;
  ScanInt32(element.attribute(name).value(), field, end);
}

// "%d,%d" as scanf reads it: as many numbers as the text holds are taken.
void ScanRange(std::string_view text, int range[2]) {
  std::size_t end = 0;
  // The second number is read only when a comma directly follows the first: "3,7" sets both, while
  // "3" or "3;7" leave range[1] as it was.
  if (!ScanInt32(text, range[0], end) || end >= text.size() || text[end] != ',') return;
  ScanInt32(text.substr(end + 1), range[1], end);
}

bool IsNameStart(char c) {
  // ASCII only, so a byte above 0x7F never starts or continues a name and GetMsgName refuses
  // non-ASCII names.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool IsBlank(char c) {
  return platform::IsAsciiSpace(static_cast<unsigned char>(c));
}

// <tag>text</tag> on a line of its own, one level deep. The tree keeps a text up to a NUL.
void AppendTextLine(std::string& out, const char* tag, const std::string& text) {
  out += "    <";
  out += tag;
  out += '>';
  // The view stops at the first NUL, so the printed text matches what the tree keeps of a value
  // holding a NUL.
  platform::EscapeXml(std::string_view(text.c_str()), out);
  out += "</";
  out += tag;
  out += ">\n";
}

bool Take(std::string_view& text, std::string_view expected) {
  // On a mismatch the text is left as it was, and the caller gives up on the whole message.
  if (text.substr(0, expected.size()) != expected) return false;
  text.remove_prefix(expected.size());
  return true;
}

// A text up to the next '<' that the XML reader keeps byte for byte: nothing it decodes (a
// reference), condenses or trims (white space other than single blanks between other bytes), and
// no control character.
bool TakePlainText(std::string_view& text, std::string_view& plain) {
  std::size_t i = 0;
  for (; i < text.size() && text[i] != '<'; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // '&' would start a reference the reader decodes, and control bytes such as a tab or line feed
    // would be condensed, so either sends the message to the tree.
    if (c < 0x20 || c == 0x7F || c == '&') return false;
    // A blank is allowed only after a non-blank: "a b" passes, while " a" and "a  b" do not.
    if (c == ' ' && (i == 0 || text[i - 1] == ' ')) return false;
  }
  // A text with no '<' after it, or one ending in a blank, is refused; an empty name followed at
  // once by '<' is accepted.
  if (i == text.size() || (i > 0 && text[i - 1] == ' ')) return false;
  plain = text.substr(0, i);
  text.remove_prefix(i);
  return true;
}

// An optional minus and one to nine digits: a number that fits 32 bits and reads alike everywhere.
bool TakeDecimal(std::string_view& text, int& value) {
  const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  std::size_t end = first;
  while (end < text.size() && end - first <= 9 && text[end] >= '0' && text[end] <= '9') ++end;
  // A lone "-" or a text without digits fails; "-0" reads as 0, and leading zeros are accepted,
  // "007" giving 7.
  if (end == first || end - first > 9) return false;
  int magnitude = 0;
  for (std::size_t i = first; i < end; ++i) magnitude = magnitude * 10 + (text[i] - '0');
  value = first == 1 ? -magnitude : magnitude;
  text.remove_prefix(end);
  return true;
}

}  // namespace

void TMsg::ToString(std::string& text) const {
  pugi::xml_document doc;
  // The element is printed while doc still owns it; text is cleared first so a reused string holds
  // only this message.
  text.clear();
  XmlNodeToString(ToXml(doc), text);
}

std::string TMsg::ToString() const {
  std::string text;
  ToString(text);
  return text;
}

pugi::xml_node TMsg::ToXml(pugi::xml_node parent) const {
  // The element carries only the name; subclasses add their attributes or children to it.
  return parent.append_child(msgName.c_str());
}

TStdMsg::TStdMsg(std::string name, int errorcode_, int value1_, int value2_, std::wstring valueStr_)
    : TMsg(std::move(name)), errorcode(errorcode_), value1(value1_), value2(value2_), valueStr(std::move(valueStr_)) {}

pugi::xml_node TStdMsg::ToXml(pugi::xml_node parent) const {
  pugi::xml_node element = TMsg::ToXml(parent);
  // All four attributes are written even when zero or empty, so a reader always finds them.
  element.append_attribute("errorcode") = IntToText(errorcode).c_str();
  element.append_attribute("value1") = IntToText(value1).c_str();
  element.append_attribute("value2") = IntToText(value2).c_str();
  element.append_attribute("valueStr") = WideToUtf8(valueStr).c_str();
  return element;
}

bool TStdMsg::FromXml(const pugi::xml_node& element) {
  msgName = element.name();
  QueryInt(element, "errorcode", errorcode);
  QueryInt(element, "value1", value1);
  QueryInt(element, "value2", value2);
  // A missing valueStr reads as an empty string, unlike the integers, which can keep their old
  // values.
  valueStr = Utf8ToWide(element.attribute("valueStr").value());
  return true;
}

pugi::xml_node TDirReq::ToXml(pugi::xml_node parent) const {
  pugi::xml_node element = parent.append_child(kMsgDirReq);
  element.append_attribute("name") = WideToUtf8(name).c_str();
  std::string optionText;
  if (option & kDirOptionFile) optionText += "file";
  if (option & kDirOptionPath) optionText += "path";
  // Both bits print as "filepath" and neither as an empty value; FromXml searches for each word
  // anywhere, so the text reads back to the same bits.
  element.append_attribute("option") = optionText.c_str();
  element.append_attribute("time") = WideToUtf8(time).c_str();
  // Printed as two numbers joined by a comma, such as "0,50", the form ScanRange reads back.
  element.append_attribute("range") = (IntToText(range[0]) + "," + IntToText(range[1])).c_str();
  return element;
}

bool TDirReq::FromXml(const pugi::xml_node& element) {
  msgName = element.name();
  name = Utf8ToWide(element.attribute("name").value());
  time = Utf8ToWide(element.attribute("time").value());
  const std::string_view optionText = element.attribute("option").value();
  // option is rebuilt from the text each time, while range keeps its old values for any part
  // ScanRange cannot read.
  option = 0;
  if (optionText.find("file") != std::string_view::npos) option |= kDirOptionFile;
  if (optionText.find("path") != std::string_view::npos) option |= kDirOptionPath;
  ScanRange(element.attribute("range").value(), range);
  return true;
}

void TFileBlock::ToXml(pugi::xml_node element) const {
  // This child order is the one BlockMsgText prints and ReadPrintedBlockMsg requires.
  platform::AppendTextChild(element, "filename", WideToUtf8(filename));
  platform::AppendTextChild(element, "index", IntToText(index));
  platform::AppendTextChild(element, "bsize", IntToText(bsize));
  platform::AppendTextChild(element, "csize", IntToText(csize));
}

bool TFileBlock::FromXml(const pugi::xml_node& element) {
  platform::ForEachTextChild(element, [this](std::string_view tag, const char* text) {
    if (tag == "filename") {
      filename = Utf8ToWide(text);
    } else if (tag == "index") {
      index = TextToInt(text);
    } else if (tag == "bsize") {
      bsize = TextToInt(text);
    } else if (tag == "csize") {
      csize = TextToInt(text);
    }
  });
  return true;
}

std::string BlockMsgText(const char* name, const TFileBlock& block, const std::wstring* srcfile) {
  // Printed straight, as the tree would print it: one line per child, four blanks deep.
  std::string text;
  text.reserve(128 + 2 * block.filename.size());
  text += '<';
  text += name;
  text += ">\n";
  // srcfile, when given, comes first, a form ReadPrintedBlockMsg does not accept, so such texts
  // are read through the tree.
  if (srcfile != nullptr) AppendTextLine(text, "srcfile", WideToUtf8(*srcfile));
  AppendTextLine(text, "filename", WideToUtf8(block.filename));
  AppendTextLine(text, "index", IntToText(block.index));
  AppendTextLine(text, "bsize", IntToText(block.bsize));
  AppendTextLine(text, "csize", IntToText(block.csize));
  // For "download_req" with index 3, the text is "<download_req>", four child lines such as "
  // <index>3</index>", then "</download_req>", each line ending in a line feed.
  text += "</";
  text += name;
  text += ">\n";
  return text;
}

bool ReadPrintedBlockMsg(std::string_view text, std::string_view name, TFileBlock& block) {
  std::string_view filename;
  int index = 0;
  int bsize = 0;
  int csize = 0;
  // Each step consumes its part in order; both the opening and the closing tag must equal name,
  // and any byte after the last line feed refuses the text.
  if (!(Take(text, "<") && Take(text, name) && Take(text, ">\n    <filename>") && TakePlainText(text, filename) &&
        Take(text, "</filename>\n    <index>") && TakeDecimal(text, index) && Take(text, "</index>\n    <bsize>") &&
        TakeDecimal(text, bsize) && Take(text, "</bsize>\n    <csize>") && TakeDecimal(text, csize) &&
        Take(text, "</csize>\n</") && Take(text, name) && Take(text, ">\n") && text.empty())) {
    return false;
  }
  // An empty text is no text to the XML reader: the field keeps its value.
  if (!filename.empty()) block.filename = Utf8ToWide(std::string(filename));
  // block changes only after the whole text has matched, so a refused text leaves it as it was for
  // the XML path.
  block.index = index;
  block.bsize = bsize;
  block.csize = csize;
  return true;
}

void XmlNodeToString(const pugi::xml_node& node, std::string& text) {
  platform::PrintXml(node, text);
}

pugi::xml_node ParseXmlElement(pugi::xml_document& doc, std::string_view text, const platform::XmlReadLimits& limits) {
  // The returned node belongs to doc and stays usable only while doc lives.
  if (!platform::ParseXml(doc, text, limits)) return {};
  return doc.document_element();
}

std::string GetMsgName(std::string_view text) {
  constexpr std::size_t kMaxName = 64;
  // Only the bytes before the first NUL count, the same text the parser sees.
  text = FrameText(text.data(), text.size());
  if (text.size() < 4 || text[0] != '<' || text.find('>') == std::string_view::npos) return {};
  std::size_t p = 1;
  while (p < text.size() && IsBlank(text[p])) ++p;
  const std::size_t start = p;
  if (p == text.size() || !IsNameStart(text[p])) return {};
  while (p < text.size() && IsNameChar(text[p])) ++p;
  // A name running to the end of the text has no ending byte and is refused, as is one longer than
  // 64 bytes.
  if (p - start > kMaxName || p == text.size()) return {};
  // In "<dir_req name="x">" the name ends at the blank and gives "dir_req"; in "<dir_req>" and
  // "<STOP_REQ/>" it ends at '>' and at '/'.
  if (!IsBlank(text[p]) && text[p] != '/' && text[p] != '>') return {};
  return std::string(text.substr(start, p - start));
}

std::unique_ptr<TMsg> CreateMsgFromText(std::string_view text) {
  static const char* const kPlain[] = {kMsgStartReq,  kMsgStartAck,    kMsgStopReq,     kMsgStopAck,
                                       kMsgStartNack, kMsgTransferAck, kMsgTransferNack};
  static const char* const kStd[] = {kMsgAddCourseReq,    kMsgAddCourseAck, kMsgAddCoursePub,   kMsgDelCourseReq,
                                     kMsgDelCourseAck,    kMsgDelCoursePub, kMsgAddDownloadReq, kMsgAddDownloadAck,
                                     kMsgConnectStateNty, kMsgUploadPub,    kMsgDeleteFileReq,  kMsgDeleteFileAck,
                                     kMsgDeleteFilePub};
  pugi::xml_document doc;
  // Parsed with the default limits; a text that is not XML or that exceeds them gives null.
  const pugi::xml_node element = ParseXmlElement(doc, text);
  if (!element) return nullptr;
  const std::string_view name = element.name();
  for (const char* plain : kPlain) {
    // These messages are built from the name alone, so any attributes they carry are not read.
    if (name == plain) return std::make_unique<TMsg>(std::string(name));
  }
  if (name == kMsgDirReq) {
    auto msg = std::make_unique<TDirReq>();
    msg->FromXml(element);
    return msg;
  }
  for (const char* std : kStd) {
    if (name == std) {
      auto msg = std::make_unique<TStdMsg>();
      msg->FromXml(element);
      return msg;
    }
  }
  // Names with child elements, such as download_req, and unknown names end here.
  return nullptr;
}

std::string_view FrameText(const void* data, std::size_t size) {
  // A null pointer gives an empty view whatever size says.
  if (data == nullptr) return {};
  const char* text = static_cast<const char*>(data);
  // memchr looks only within size bytes, so a frame without a NUL is taken whole.
  const void* nul = std::memchr(text, '\0', size);
  return std::string_view(text, nul != nullptr ? static_cast<const char*>(nul) - text : size);
}
