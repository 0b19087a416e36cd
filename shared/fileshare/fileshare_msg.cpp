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
  if (!ScanInt32(text, range[0], end) || end >= text.size() || text[end] != ',') return;
  ScanInt32(text.substr(end + 1), range[1], end);
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}

bool IsBlank(char c) {
  return platform::IsAsciiSpace(static_cast<unsigned char>(c));
}

}  // namespace

void TMsg::ToString(std::string& text) const {
  pugi::xml_document doc;
  text.clear();
  XmlNodeToString(ToXml(doc), text);
}

std::string TMsg::ToString() const {
  std::string text;
  ToString(text);
  return text;
}

pugi::xml_node TMsg::ToXml(pugi::xml_node parent) const {
  return parent.append_child(msgName.c_str());
}

TStdMsg::TStdMsg(std::string name, int errorcode_, int value1_, int value2_, std::wstring valueStr_)
    : TMsg(std::move(name)), errorcode(errorcode_), value1(value1_), value2(value2_), valueStr(std::move(valueStr_)) {}

pugi::xml_node TStdMsg::ToXml(pugi::xml_node parent) const {
  pugi::xml_node element = TMsg::ToXml(parent);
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
  valueStr = Utf8ToWide(element.attribute("valueStr").value());
  return true;
}

pugi::xml_node TDirReq::ToXml(pugi::xml_node parent) const {
  pugi::xml_node element = parent.append_child(kMsgDirReq);
  element.append_attribute("name") = WideToUtf8(name).c_str();
  std::string optionText;
  if (option & kDirOptionFile) optionText += "file";
  if (option & kDirOptionPath) optionText += "path";
  element.append_attribute("option") = optionText.c_str();
  element.append_attribute("time") = WideToUtf8(time).c_str();
  element.append_attribute("range") = (IntToText(range[0]) + "," + IntToText(range[1])).c_str();
  return element;
}

bool TDirReq::FromXml(const pugi::xml_node& element) {
  msgName = element.name();
  name = Utf8ToWide(element.attribute("name").value());
  time = Utf8ToWide(element.attribute("time").value());
  const std::string_view optionText = element.attribute("option").value();
  option = 0;
  if (optionText.find("file") != std::string_view::npos) option |= kDirOptionFile;
  if (optionText.find("path") != std::string_view::npos) option |= kDirOptionPath;
  ScanRange(element.attribute("range").value(), range);
  return true;
}

void TFileBlock::ToXml(pugi::xml_node element) const {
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
  pugi::xml_document doc;
  pugi::xml_node element = doc.append_child(name);
  if (srcfile != nullptr) platform::AppendTextChild(element, "srcfile", WideToUtf8(*srcfile));
  block.ToXml(element);
  return platform::PrintXml(element);
}

void XmlNodeToString(const pugi::xml_node& node, std::string& text) {
  platform::PrintXml(node, text);
}

pugi::xml_node ParseXmlElement(pugi::xml_document& doc, std::string_view text, const platform::XmlReadLimits& limits) {
  if (!platform::ParseXml(doc, text, limits)) return {};
  return doc.document_element();
}

std::string GetMsgName(std::string_view text) {
  constexpr std::size_t kMaxName = 64;
  text = FrameText(text.data(), text.size());
  if (text.size() < 4 || text[0] != '<' || text.find('>') == std::string_view::npos) return {};
  std::size_t p = 1;
  while (p < text.size() && IsBlank(text[p])) ++p;
  const std::size_t start = p;
  if (p == text.size() || !IsNameStart(text[p])) return {};
  while (p < text.size() && IsNameChar(text[p])) ++p;
  if (p - start > kMaxName || p == text.size()) return {};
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
  const pugi::xml_node element = ParseXmlElement(doc, text);
  if (!element) return nullptr;
  const std::string_view name = element.name();
  for (const char* plain : kPlain) {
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
  return nullptr;
}

std::string_view FrameText(const void* data, std::size_t size) {
  if (data == nullptr) return {};
  const char* text = static_cast<const char*>(data);
  const void* nul = std::memchr(text, '\0', size);
  return std::string_view(text, nul != nullptr ? static_cast<const char*>(nul) - text : size);
}
