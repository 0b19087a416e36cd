#pragma once
// The experiment file (.ruva) as bytes, apart from what its elements hold.
//
// The file is the document in TinyXML's printed form (a declaration, then the top-level elements
// side by side, no root) with CR LF line ends, then the guidance tail:
//   CR LF "<GuidanceRTF>" guidance "</GuidanceRTF><GuidanceLength>" %12d "</GuidanceLength>"
// The guidance is stored as a text stream stores bytes (every LF as CR LF) and found again by
// its length field, counted back from the end of the file. Saving replaces the file atomically;
// loading treats the file as hostile.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/xml_form.h"

// "</GuidanceRTF>", the length field and its tags: the fixed end of every file.
constexpr std::size_t kGuidanceTailLength = 59;
// Larger files are refused rather than read into memory.
constexpr std::size_t kMaxExperimentFileSize = std::size_t{1} << 30;
// Deeper nesting is refused: no saved file comes near it.
constexpr int kMaxExperimentXmlDepth = 64;

// Why a file was not loaded, for the message the shell shows.
enum class LoadRefusal {
  None,
  Unreadable,    // missing, a folder, or its bytes could not be read
  TooLarge,      // above kMaxExperimentFileSize
  NotXml,        // not XML, nested deeper than any saved file, or without an element
  BadObjectIds,  // an object id named twice, the document's own (1), or beyond 2^31 - 1
  NoPage,
  NoDataSet,
  Inconsistent,  // its objects did not each end up registered under their own id
};

// A writer for the XML part: every line ends in CR LF.
inline platform::XmlWriter ExperimentXmlWriter(platform::XmlWriter::Sink sink = nullptr) {
  return platform::XmlWriter("\r\n", std::move(sink));
}
// The tail for a guidance text: up to its first NUL, stored with every LF as CR LF.
std::string GuidanceTail(std::string_view guidance);

// Why a file was not saved, for the message the shell shows.
enum class SaveRefusal {
  None,
  Unwritable,     // the folder or the disk would not take it
  AngleBrackets,  // the guidance holds "<" or ">", which would make the file unreadable
  TooLarge,       // larger than a load accepts: saved, the experiment could not be opened again
};

// Writes the file beside the target and renames it over the target: the XML that `writeXml`
// writes, handed to the file as it is made, then the guidance tail. False, with the old file
// whole, for each refusal above (`refusal`, when given, says which); a file growing too large is
// given up as soon as it passes the limit, never written out.
bool WriteExperimentFile(const std::string& path, const std::function<void(platform::XmlWriter&)>& writeXml,
                         std::string_view guidance, SaveRefusal* refusal = nullptr);
// The largest file a save writes is the load limit, kMaxExperimentFileSize. While one of these
// lives it is `bytes` instead, so a test tries the refusal without writing a gigabyte.
class ScopedExperimentSaveLimit {
 public:
  explicit ScopedExperimentSaveLimit(std::size_t bytes);
  ~ScopedExperimentSaveLimit();
  ScopedExperimentSaveLimit(const ScopedExperimentSaveLimit&) = delete;
  ScopedExperimentSaveLimit& operator=(const ScopedExperimentSaveLimit&) = delete;

 private:
  std::size_t previous_;
};

// Parses a file's bytes into `xml` and `guidance` (the text as it was saved). False when the XML
// cannot be parsed, nests too deep or holds no element. A file that ends in the tail as written
// has its guidance taken by the length field and only the part before it parsed, where it lies
// (`xml` then points into `bytes` and changed them: keep them while `xml` is used); any other
// file is parsed whole from a copy and its guidance found by its last GuidanceLength element,
// none when that points outside the file. `refusal`, when given, says why it returned false.
// With `rows`, runs of rows of their form in the part parsed where it lies are read beside the
// tree, pointing into `bytes`.
bool ParseExperimentFile(std::string& bytes, pugi::xml_document& xml, std::string& guidance,
                         LoadRefusal* refusal = nullptr, platform::XmlRowRuns* rows = nullptr);
// The same for a file on disk, read into `bytes`; false too when it cannot be read or is too
// large.
bool ReadExperimentFile(const std::string& path, std::string& bytes, pugi::xml_document& xml, std::string& guidance,
                        LoadRefusal* refusal = nullptr, platform::XmlRowRuns* rows = nullptr);
