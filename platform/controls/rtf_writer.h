#pragma once
// Writes a QTextDocument as rich text (RTF): text as \u escapes, character runs, paragraphs,
// lists, tables and PNG or JPEG pictures. The output never holds a raw '<' or '>' byte, so it
// can live inside the experiment file's XML, and no NUL byte.
#include <string>

class QTextDocument;

namespace platform::rtf {

std::string WriteRtf(const QTextDocument& document);

}  // namespace platform::rtf
