#pragma once
// The experiment file (.ruva) as bytes, apart from what its elements hold.
//
// The file is TinyXML's print of the document (a declaration, then the top-level elements side
// by side, no root) with CR LF line ends, then the guidance tail:
//   CR LF "<GuidanceRTF>" guidance "</GuidanceRTF><GuidanceLength>" %12d "</GuidanceLength>"
// The guidance is stored as a text stream stores bytes (every LF as CR LF) and found again by
// its length field, counted back from the end of the file. Saving replaces the file atomically;
// loading treats the file as hostile.
#include <cstddef>
#include <string>
#include <string_view>

class TiXmlDocument;

// "</GuidanceRTF>", the length field and its tags: the fixed end of every file.
constexpr std::size_t kGuidanceTailLength = 59;
// Larger files are refused rather than read into memory.
constexpr std::size_t kMaxExperimentFileSize = std::size_t{1} << 30;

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

// The document as TinyXML's file printer writes it, with CR LF line ends.
std::string PrintExperimentXml(const TiXmlDocument& xml);
// The tail for a guidance text: up to its first NUL, stored with every LF as CR LF.
std::string GuidanceTail(std::string_view guidance);

// Writes the file beside the target and renames it over the target. False, with the old file
// whole, when anything could not be written, and when the guidance holds "<" or ">", which
// would make the file unreadable.
bool WriteExperimentFile(const std::string& path, const TiXmlDocument& xml, std::string_view guidance);

// Parses a file's bytes into `xml` (emptied first) and `guidance` (the text as it was saved).
// False when the XML cannot be parsed, nests too deep or holds no element. A file that ends in
// the tail as written has its guidance taken by the length field and only the part before it
// parsed, so no guidance byte can make it unreadable; any other file is parsed whole and its
// guidance found by its last GuidanceLength element, none when that points outside the file.
// `refusal`, when given, says why it returned false.
bool ParseExperimentFile(const std::string& bytes, TiXmlDocument& xml, std::string& guidance,
                         LoadRefusal* refusal = nullptr);
// The same for a file on disk; false too when it cannot be read or is too large.
bool ReadExperimentFile(const std::string& path, TiXmlDocument& xml, std::string& guidance,
                        LoadRefusal* refusal = nullptr);
