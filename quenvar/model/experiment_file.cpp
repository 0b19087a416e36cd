/*
 * Reads and writes the experiment file: the XML body printed by TinyXML with CR LF line ends,
 * followed by the guidance tail. Writing rejects guidance holding angle brackets, prints the
 * document, builds the tail and passes both to an atomic file that is committed only after every
 * write succeeds. Reading checks the size, parses a padded copy of the bytes, and recovers the
 * guidance by counting its stored length back from the end of the original bytes.
 */
#include "quenvar/model/experiment_file.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/text_file.h"
#include "platform/core/xml_guard.h"
#include "quenvar/model/text_conversion.h"

namespace {

constexpr char kGuidanceOpen[] = "<GuidanceRTF>";

// %12d pads any int to 12 characters, so the field is always 59 characters long (14 + 16 + 12 +
// 17) whatever the count; ParseExperimentFile depends on that fixed length.
std::string LengthField(int count) {
  char field[100];
  std::snprintf(field, sizeof field, "</GuidanceRTF><GuidanceLength>%12d</GuidanceLength>", count);
  return field;
}

// With no NUL, find returns npos and substr keeps the whole view.
std::string_view UpToNul(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::string PrintExperimentXml(const TiXmlDocument& xml) {
  TiXmlPrinter printer;  // prints as TiXmlDocument::Print does: four blanks per level, LF after each line
  xml.Accept(&printer);
  return platform::ToCrLf(printer.Str());
}

// The count is taken after LF becomes CR LF: guidance "a\nb" is stored as "a\r\nb" with a count of
// 4.
std::string GuidanceTail(std::string_view guidance) {
  const std::string stored = platform::ToTextStreamBytes(UpToNul(guidance));
  std::string tail = "\r\n";
  tail += kGuidanceOpen;
  tail += stored;
  tail += LengthField(static_cast<int>(stored.size()));
  return tail;
}

bool WriteExperimentFile(const std::string& path, const TiXmlDocument& xml, std::string_view guidance) {
  const std::string_view text = UpToNul(guidance);
  // Only the part before the first NUL is checked, the same part that GuidanceTail stores.
  if (text.find_first_of("<>") != std::string_view::npos) return false;
  if (text.size() > kMaxExperimentFileSize) return false;
  const std::string body = PrintExperimentXml(xml);
  const std::string tail = GuidanceTail(text);
  // The && chain stops at the first failed step, so Commit is reached only after both writes
  // succeed.
  platform::AtomicFile file(path);
  return file.Open() && file.Write(body.data(), body.size()) && file.Write(tail.data(), tail.size()) && file.Commit();
}

bool ParseExperimentFile(const std::string& bytes, TiXmlDocument& xml, std::string& guidance) {
  xml.Clear();
  xml.ClearError();
  guidance.clear();
  if (bytes.size() > kMaxExperimentFileSize) return false;
  // TinyXML recurses once per open element: refuse what would nest deeper than any file we write.
  if (platform::XmlNestingDepth(bytes) < 0) return false;
  // Reserving the full size first means appending the padding does not reallocate.
  std::string padded;
  padded.reserve(bytes.size() + platform::kXmlParsePadding);
  padded.assign(bytes);
  padded.append(platform::kXmlParsePadding, '\0');
  xml.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
  // The partial tree is cleared so a refused file leaves nothing behind in xml.
  if (xml.Error() || !xml.FirstChildElement()) {
    xml.Clear();
    return false;
  }
  // The last length field counts, as a later element replaces an earlier one.
  int count = 0;
  for (const TiXmlElement* e = xml.FirstChildElement("GuidanceLength"); e; e = e->NextSiblingElement("GuidanceLength"))
    count = TextToInt(e->GetText() ? e->GetText() : "");
  // Example: with count 4, the guidance is the 4 bytes just before the final 59; the bounds test
  // stops size - fixed - n from wrapping. A count of 0 or below, or one too large, leaves the
  // guidance empty but still returns true.
  if (count > 0) {
    const std::size_t fixed = LengthField(count).size();
    const auto n = static_cast<std::size_t>(count);
    if (n <= bytes.size() && fixed <= bytes.size() - n) {
      guidance = platform::FromTextStreamBytes(std::string_view(bytes).substr(bytes.size() - fixed - n, n));
    }
  }
  return true;
}

bool ReadExperimentFile(const std::string& path, TiXmlDocument& xml, std::string& guidance) {
  xml.Clear();
  guidance.clear();
  std::error_code error;
  // The size is checked before reading, so an oversized file is never loaded; ParseExperimentFile
  // checks it again for bytes passed in directly.
  const auto size = std::filesystem::file_size(path, error);
  if (error || size > kMaxExperimentFileSize) return false;
  std::string bytes;
  if (!platform::ReadFile(path, bytes)) return false;
  return ParseExperimentFile(bytes, xml, guidance);
}
