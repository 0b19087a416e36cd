#pragma once
// Reads rich text (RTF) into a QTextDocument: text in its code pages, character and paragraph
// formats, lists as their bullet text, tables, field results and pictures. Words it does not
// know are skipped. Input is outside data: damaged or hostile text yields what can be read, in
// time and memory bounded by its size.
#include <string_view>

class QTextDocument;

namespace platform::rtf {

// What a reading found and what it had to drop, so tests and callers can see faults.
struct ReadStats {
  int characters = 0;           // characters and pictures placed; 0 means nothing was read
  int pictures = 0;             // pictures decoded and shown
  int placeholders = 0;         // pictures shown as a grey box
  int skippedDestinations = 0;  // groups skipped as unknown or unwanted
  int badHexDigits = 0;         // characters in picture data that are no hex digit
  int undecodableBytes = 0;     // bytes no code page could decode
  int unclosedGroups = 0;       // groups still open at the end of the input
  int tooDeepGroups = 0;        // groups beyond the nesting limit (skipped)
  bool isRtf = false;           // false: the input was read as plain text
};

// Replaces the document's content with `bytes`. Input that does not start with "{\rtf" is read
// as plain text (UTF-8 when valid, else Windows-1252).
ReadStats ReadRtf(std::string_view bytes, QTextDocument& document);

// Groups nested deeper than this are skipped whole.
inline constexpr int kMaxGroupDepth = 200;

}  // namespace platform::rtf
