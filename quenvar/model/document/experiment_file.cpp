#include "quenvar/model/document/experiment_file.h"

#include <cstdint>
#include <cstdio>

#include "platform/core/text_file.h"
#include "quenvar/model/text/text_conversion.h"

namespace {

constexpr char kGuidanceOpen[] = "<GuidanceRTF>";

std::size_t g_saveLimit = kMaxExperimentFileSize;

std::string LengthField(int count) {
  char field[100];
  std::snprintf(field, sizeof field, "</GuidanceRTF><GuidanceLength>%12d</GuidanceLength>", count);
  return field;
}

std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::string GuidanceTail(std::string_view guidance) {
  const std::string stored = platform::ToTextStreamBytes(UpToNul(guidance));
  std::string tail = "\r\n";
  tail += kGuidanceOpen;
  tail += stored;
  tail += LengthField(static_cast<int>(stored.size()));
  return tail;
}

ScopedExperimentSaveLimit::ScopedExperimentSaveLimit(std::size_t bytes) : previous_(g_saveLimit) {
  g_saveLimit = bytes;
}

ScopedExperimentSaveLimit::~ScopedExperimentSaveLimit() {
  g_saveLimit = previous_;
}

bool WriteExperimentFile(const std::string& path, const std::function<void(platform::XmlWriter&)>& writeXml,
                         std::string_view guidance, SaveRefusal* refusal) {
  const auto refuse = [refusal](SaveRefusal why) {
    if (refusal) *refusal = why;
    return false;
  };
  const std::string_view text = UpToNul(guidance);
  if (text.find_first_of("<>") != std::string_view::npos) return refuse(SaveRefusal::AngleBrackets);
  // The stored guidance is no shorter than the text, so a text beyond the limit needs no tail.
  if (text.size() > g_saveLimit) return refuse(SaveRefusal::TooLarge);
  const std::string tail = GuidanceTail(text);
  if (tail.size() > g_saveLimit) return refuse(SaveRefusal::TooLarge);
  platform::AtomicFile file(path);
  if (!file.Open()) return refuse(SaveRefusal::Unwritable);
  // A load refuses a file beyond the limit, so a save must not write one: the XML part is counted
  // as it is made and the file given up as soon as the count passes what the tail leaves.
  const std::size_t xmlLimit = g_saveLimit - tail.size();
  std::size_t written = 0;
  platform::XmlWriter xml = ExperimentXmlWriter([&](std::string_view chunk) {
    written += chunk.size();
    if (written <= xmlLimit) {
      file.Write(chunk.data(), chunk.size());
    } else if (file.IsOpen()) {
      file.Discard();
    }
  });
  writeXml(xml);
  xml.Flush();
  if (written > xmlLimit) return refuse(SaveRefusal::TooLarge);
  if (!file.Write(tail.data(), tail.size()) || !file.Commit()) return refuse(SaveRefusal::Unwritable);
  if (refusal) *refusal = SaveRefusal::None;
  return true;
}

namespace {

// The tail as the writer leaves it: "<GuidanceRTF>", N bytes, "</GuidanceRTF>", the length field
// (blanks and the digits of N) and "</GuidanceLength>" at the very end. Found, `xmlEnd` is where
// the tail begins and `stored` holds the N bytes.
bool FindTail(std::string_view bytes, std::size_t& xmlEnd, std::string_view& stored) {
  constexpr std::string_view kFieldStart = "</GuidanceRTF><GuidanceLength>";
  constexpr std::string_view kFieldEnd = "</GuidanceLength>";
  constexpr std::size_t kOpen = sizeof kGuidanceOpen - 1;
  if (bytes.size() < kGuidanceTailLength + kOpen) return false;
  const std::string_view tail = bytes.substr(bytes.size() - kGuidanceTailLength);
  if (tail.substr(0, kFieldStart.size()) != kFieldStart || tail.substr(tail.size() - kFieldEnd.size()) != kFieldEnd)
    return false;
  const std::string_view field = tail.substr(kFieldStart.size(), 12);
  const std::size_t digits = field.find_first_not_of(' ');
  if (digits == std::string_view::npos || field.find_first_not_of("0123456789", digits) != std::string_view::npos)
    return false;
  std::size_t count = 0;
  for (const char c : field.substr(digits)) count = count * 10 + static_cast<std::size_t>(c - '0');
  if (count > bytes.size() - kGuidanceTailLength - kOpen) return false;
  xmlEnd = bytes.size() - kGuidanceTailLength - count - kOpen;
  if (bytes.substr(xmlEnd, kOpen) != kGuidanceOpen) return false;
  stored = bytes.substr(xmlEnd + kOpen, count);
  return true;
}

// pugixml parses without recursion; the depth is the README's promise, the size the file limit.
constexpr platform::XmlReadLimits kLimits{kMaxExperimentXmlDepth, SIZE_MAX};

}  // namespace

bool ParseExperimentFile(std::string& bytes, pugi::xml_document& xml, std::string& guidance, LoadRefusal* refusal,
                         platform::XmlRowRuns* rows) {
  xml.reset();
  guidance.clear();
  if (rows) rows->Clear();
  const auto refuse = [&](LoadRefusal why) {
    xml.reset();
    if (rows) rows->Clear();
    if (refusal) *refusal = why;
    return false;
  };
  if (bytes.size() > kMaxExperimentFileSize) return refuse(LoadRefusal::TooLarge);

  // The guidance is found by its length field first and kept out of the parse, so no byte of it
  // (a character cut short, an entity without its ';') can make the experiment unreadable.
  std::size_t xmlEnd = 0;
  std::string_view stored;
  if (FindTail(bytes, xmlEnd, stored)) {
    guidance = platform::FromTextStreamBytes(stored);
    if (!platform::ParseXmlInPlace(xml, bytes.data(), xmlEnd, kLimits, rows)) {
      guidance.clear();
      return refuse(LoadRefusal::NotXml);
    }
    return true;
  }

  // Otherwise the file is read as the format describes it: the whole of it as XML, the guidance
  // by the last GuidanceLength element, counted back from the end.
  if (!platform::ParseXml(xml, bytes, kLimits)) return refuse(LoadRefusal::NotXml);
  int count = 0;
  for (pugi::xml_node e = xml.child("GuidanceLength"); e; e = e.next_sibling("GuidanceLength")) {
    const char* text = platform::ElementText(e);
    count = TextToInt(text ? text : "");
  }
  if (count > 0) {
    const std::size_t fixed = LengthField(count).size();
    const auto n = static_cast<std::size_t>(count);
    if (n <= bytes.size() && fixed <= bytes.size() - n) {
      guidance = platform::FromTextStreamBytes(std::string_view(bytes).substr(bytes.size() - fixed - n, n));
    }
  }
  return true;
}

bool ReadExperimentFile(const std::string& path, std::string& bytes, pugi::xml_document& xml, std::string& guidance,
                        LoadRefusal* refusal, platform::XmlRowRuns* rows) {
  xml.reset();
  guidance.clear();
  const auto refuse = [&](LoadRefusal why) {
    if (refusal) *refusal = why;
    return false;
  };
  switch (platform::ReadFileWithin(path, kMaxExperimentFileSize, bytes)) {
    case platform::FileRead::kRead:
      break;
    case platform::FileRead::kCannotRead:
      return refuse(LoadRefusal::Unreadable);
    case platform::FileRead::kTooLarge:
      return refuse(LoadRefusal::TooLarge);
  }
  return ParseExperimentFile(bytes, xml, guidance, refusal, rows);
}
