#include "platform/core/xml_form.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/core/text.h"

namespace platform {
namespace {

// TinyXML's white space: the classic locale's, which includes LF and CR.
bool IsXmlSpace(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// Decodes the reference at text[i] ('&') into out and returns the length it took, or 0 when it
// is no reference to a character (the '&' then stands for itself).
std::size_t DecodeReference(std::string_view text, std::size_t i, std::string& out) {
  static const struct {
    const char* name;
    char c;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  for (const auto& e : kNamed) {
    const std::size_t n = std::strlen(e.name);
    if (text.compare(i, n, e.name) == 0) {
      out += e.c;
      return n;
    }
  }
  if (text.compare(i, 2, "&#") != 0) return 0;
  std::size_t p = i + 2;
  const bool hex = p < text.size() && text[p] == 'x';
  if (hex) ++p;
  std::uint32_t value = 0;
  const std::size_t digitsStart = p;
  for (; p < text.size() && text[p] != ';'; ++p) {
    const char c = text[p];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
    if (value > 0x10FFFF) return 0;
  }
  if (p == text.size() || p == digitsStart) return 0;
  if (value == 0 || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  out += ToUtf8(std::wstring(1, static_cast<wchar_t>(value)));
  return p + 1 - i;
}

// A raw value as TinyXML reads it: references decoded; for texts, blanks condensed first.
std::string DecodeValue(std::string_view raw, bool condense) {
  std::string out;
  out.reserve(raw.size());
  bool pendingBlank = false;
  std::size_t i = 0;
  if (condense) {
    while (i < raw.size() && IsXmlSpace(static_cast<unsigned char>(raw[i]))) ++i;
  }
  while (i < raw.size()) {
    const char c = raw[i];
    if (condense && IsXmlSpace(static_cast<unsigned char>(c))) {
      pendingBlank = true;
      ++i;
      continue;
    }
    if (pendingBlank) {
      out += ' ';
      pendingBlank = false;
    }
    if (c == '&') {
      const std::size_t used = DecodeReference(raw, i, out);
      if (used > 0) {
        i += used;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

// Whether a text read as it stands differs from its raw form: it holds a reference or white
// space (pugixml keeps none that is only white space).
bool NeedsDecoding(const char* text) {
  for (const char* p = text; *p; ++p) {
    if (*p == '&' || IsXmlSpace(static_cast<unsigned char>(*p))) return true;
  }
  return false;
}

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    if (!IsXmlSpace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Decodes every value below the document and checks the limits, walking without recursion. A
// text that holds no '&' (`references` false) has no attribute to decode, and with no node limit
// the attributes need no visit at all. `onElement(element, depth, nodes)` sees each element in
// document order and may add to the nodes counted; false refuses the document.
template <class OnElement>
bool DecodeTree(pugi::xml_document& doc, const XmlReadLimits& limits, bool references, OnElement onElement) {
  const bool visitAttributes = references || limits.maxNodes != SIZE_MAX;
  std::vector<pugi::xml_node> blanks;  // TinyXML keeps no text that is only white space
  std::size_t nodes = 0;
  int depth = 1;  // elements directly in the document are at depth 1
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (++nodes > limits.maxNodes) return false;
    const pugi::xml_node_type type = node.type();
    if (type == pugi::node_element) {
      if (depth > limits.maxDepth || !onElement(node, depth, nodes)) return false;
      if (visitAttributes) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
          if (++nodes > limits.maxNodes) return false;
          if (references && std::strchr(a.value(), '&') != nullptr) a.set_value(DecodeValue(a.value(), false).c_str());
        }
      }
      const pugi::xml_node child = node.first_child();
      if (child) {
        node = child;
        ++depth;
        continue;
      }
    } else if (type == pugi::node_pcdata && NeedsDecoding(node.value())) {
      const std::string decoded = DecodeValue(node.value(), true);
      if (IsBlank(decoded)) {
        blanks.push_back(node);
      } else {
        node.set_value(decoded.c_str());
      }
    }
    pugi::xml_node next = node.next_sibling();
    while (!next) {
      node = node.parent();
      --depth;
      if (node == doc) {
        for (pugi::xml_node blank : blanks) blank.parent().remove_child(blank);
        return true;
      }
      next = node.next_sibling();
    }
    node = next;
  }
  return true;
}

// Gathered text is handed to the sink in chunks of about this size.
constexpr std::size_t kWriterChunk = 256 * 1024;

// A node that is not an element, as the writer writes it.
void WriteLeaf(const pugi::xml_node& node, XmlWriter& out) {
  switch (node.type()) {
    case pugi::node_pcdata:
      out.Text(node.value());
      break;
    case pugi::node_cdata:
      out.CData(node.value());
      break;
    case pugi::node_comment:
      out.Comment(node.value());
      break;
    case pugi::node_declaration: {
      std::vector<std::pair<std::string_view, std::string_view>> attributes;
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        attributes.emplace_back(a.name(), a.value());
      out.Declaration(attributes);
      break;
    }
    default:
      break;
  }
}

// Writes `top` and what it holds, walking without recursion.
void WriteTree(const pugi::xml_node& top, XmlWriter& out) {
  pugi::xml_node node = top;
  for (;;) {
    bool descend = false;
    if (node.type() != pugi::node_element) {
      WriteLeaf(node, out);
    } else {
      out.StartElement(node.name());
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
        out.Attribute(a.name(), a.value());
      const pugi::xml_node first = node.first_child();
      if (!first) {
        out.EndElement();
      } else if (first.type() == pugi::node_pcdata && !first.next_sibling()) {
        out.EndElementWithText(first.value());
      } else {
        descend = true;
      }
    }
    if (descend) {
      node = node.first_child();
      continue;
    }
    // End every element whose last child this was, up to the node we started from.
    while (node != top && !node.next_sibling()) {
      node = node.parent();
      out.EndElement();
    }
    if (node == top) return;
    node = node.next_sibling();
  }
}

// No escapes and no line-end changes: values are decoded afterwards as TinyXML decodes them.
constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_declaration;

template <class OnElement>
bool Decoded(pugi::xml_document& doc, const pugi::xml_parse_result& result, const XmlReadLimits& limits,
             bool references, OnElement onElement) {
  if (!result || !doc.document_element() || !DecodeTree(doc, limits, references, onElement)) {
    doc.reset();
    return false;
  }
  return true;
}

bool Decoded(pugi::xml_document& doc, const pugi::xml_parse_result& result, const XmlReadLimits& limits,
             bool references) {
  return Decoded(doc, result, limits, references, [](const pugi::xml_node&, int, std::size_t&) { return true; });
}

// The white space pugixml passes over between elements.
bool IsParsedSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Rows are scanned eight bytes at a time: a byte-by-byte loop costs more than the rest of reading
// them. Word(p) holds p[0] in its lowest byte.
std::uint64_t Word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
constexpr std::uint64_t kHighBits = ~kLowBits;

// The high bit of each byte of `word` that equals `c`, and no other bit.
std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
  const std::uint64_t x = word ^ (0x0101010101010101ull * c);
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

// The first byte in [p, end) that is no white space to pugixml, else end.
[[gnu::always_inline]] inline const char* SkipParsedSpace(const char* p, const char* end) {
  for (; end - p >= 8; p += 8) {
    const std::uint64_t w = Word(p);
    const std::uint64_t other =
        ~(BytesEqual(w, ' ') | BytesEqual(w, '\t') | BytesEqual(w, '\r') | BytesEqual(w, '\n')) & kHighBits;
    if (other) return p + (__builtin_ctzll(other) >> 3);
  }
  while (p != end && IsParsedSpace(*p)) ++p;
  return p;
}

// The end of a value: the first '"', '&' or NUL in [p, end), else end.
[[gnu::always_inline]] inline const char* FindValueEnd(const char* p, const char* end) {
  for (; end - p >= 8; p += 8) {
    const std::uint64_t w = Word(p);
    const std::uint64_t found = BytesEqual(w, '"') | BytesEqual(w, '&') | BytesEqual(w, '\0');
    if (found) return p + (__builtin_ctzll(found) >> 3);
  }
  while (p != end && *p != '"' && *p != '&' && *p != '\0') ++p;
  return p;
}

// Whether [p, end) starts with the `size` bytes at `bytes`, compared eight at a time.
[[gnu::always_inline]] inline bool SameBytes(const char* p, const char* end, const char* bytes, std::size_t size) {
  if (static_cast<std::size_t>(end - p) < size) return false;
  if (size < 8) return std::memcmp(p, bytes, size) == 0;
  for (std::size_t i = 0; i + 8 < size; i += 8)
    if (Word(p + i) != Word(bytes + i)) return false;
  return Word(p + size - 8) == Word(bytes + size - 8);
}

bool StartsWith(const char* p, const char* end, std::string_view prefix) {
  return static_cast<std::size_t>(end - p) >= prefix.size() && std::memcmp(p, prefix.data(), prefix.size()) == 0;
}

}  // namespace

bool ParseXml(pugi::xml_document& doc, std::string_view text, const XmlReadLimits& limits) {
  doc.reset();
  text = text.substr(0, text.find('\0'));
  const bool references = text.find('&') != std::string_view::npos;
  return Decoded(doc, doc.load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8), limits, references);
}

bool ParseXmlInPlace(pugi::xml_document& doc, char* text, std::size_t size, const XmlReadLimits& limits,
                     XmlRowRuns* rows) {
  doc.reset();
  if (rows) {
    rows->FindRuns(text, size);
    size = rows->UpToNul(text, size);
    if (!rows->runs_.empty() && rows->ParseBeside(doc, text, size, limits)) return true;
    rows->Clear();
  } else if (const void* nul = std::memchr(text, '\0', size)) {
    size = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  }
  const bool references = std::memchr(text, '&', size) != nullptr;
  return Decoded(doc, doc.load_buffer_inplace(text, size, kParseFlags, pugi::encoding_utf8), limits, references);
}

bool XmlRowRun::Cursor::Next(std::string_view& value) {
  if (left_ == 0) return false;
  --left_;
  __builtin_prefetch(at_ + 1024);
  // The run was read whole before, so each row is white space, the row's start, the value up to a
  // quote, and " />" or "/>".
  const char* start = run_.sameStart_ != 0 ? at_ + run_.sameStart_ : SkipParsedSpace(at_, run_.end_) + run_.rowStart_;
  at_ = FindValueEnd(start, run_.end_);
  value = std::string_view(start, static_cast<std::size_t>(at_ - start));
  at_ += 1 + (run_.sameEnd_ != 0 ? run_.sameEnd_ : at_[1] == ' ' ? 3 : 2);
  return true;
}

XmlRowRuns::XmlRowRuns(std::string_view container, std::string_view row, std::string_view attribute) {
  startTag_.append("<").append(container).append(">");
  endTag_.append("</").append(container).append(">");
  rowStart_.append("<").append(row).append(" ").append(attribute).append("=\"");
  if (rowStart_.size() <= 8) {
    char padded[8] = {};
    std::memcpy(padded, rowStart_.data(), rowStart_.size());
    rowWord_ = Word(padded);
    rowMask_ = rowStart_.size() == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * rowStart_.size())) - 1;
  }
}

const XmlRowRun* XmlRowRuns::Find(const pugi::xml_node& container) const {
  const char* name = container.name();
  // Found in document order, the containers' names lie in ascending order in the parsed copy.
  const auto at = std::lower_bound(runs_.begin(), runs_.end(), name, [](const XmlRowRun& run, const char* key) {
    return std::less<const char*>()(run.container_, key);
  });
  return at != runs_.end() && at->container_ == name ? &*at : nullptr;
}

std::size_t XmlRowRuns::UpToNul(const char* text, std::size_t size) {
  const char* from = text;
  for (std::size_t k = 0; k <= runs_.size(); ++k) {
    const char* to = k < runs_.size() ? runs_[k].begin_ : text + size;
    if (const void* nul = std::memchr(from, '\0', static_cast<std::size_t>(to - from))) {
      runs_.resize(k);
      return static_cast<std::size_t>(static_cast<const char*>(nul) - text);
    }
    if (k < runs_.size()) from = runs_[k].end_;
  }
  return size;
}

bool XmlRowRuns::ParseBeside(pugi::xml_document& doc, const char* text, std::size_t size, const XmlReadLimits& limits) {
  // The text without the runs is parsed from a copy, which the document owns; the text stays
  // whole, for the values and for a parse of all of it should the copy not read as it would.
  std::size_t rest = size;
  for (const XmlRowRun& run : runs_) rest -= static_cast<std::size_t>(run.end_ - run.begin_);
  auto* copy = static_cast<char*>(pugi::get_memory_allocation_function()(rest));
  if (!copy) return false;
  std::vector<const char*> names;  // where each container's name lies in the copy
  names.reserve(runs_.size());
  char* to = copy;
  const char* from = text;
  for (const XmlRowRun& run : runs_) {
    to = std::copy(from, run.begin_, to);
    names.push_back(to - startTag_.size() + 1);
    from = run.end_;
  }
  std::copy(from, text + size, to);
  // No run holds a reference, so the copy holds one when the text does.
  const bool references = std::memchr(copy, '&', rest) != nullptr;
  // Each run's container must turn up in the tree where its start tag lies in the copy: then the
  // parser was among elements there, as it would have been in the whole text, and the tree is the
  // whole text's tree without the rows. Otherwise the start tag lay in a comment, a CDATA section
  // or an attribute value, and the whole text is parsed after all.
  std::size_t found = 0;
  const auto findRun = [&](const pugi::xml_node& element, int depth, std::size_t& nodes) {
    if (found == runs_.size() || element.name() != names[found]) return true;
    XmlRowRun& run = runs_[found++];
    run.container_ = element.name();
    nodes += 2 * run.rows_;  // an element and an attribute each
    return depth < limits.maxDepth && nodes <= limits.maxNodes;
  };
  if (Decoded(doc, doc.load_buffer_inplace_own(copy, rest, kParseFlags, pugi::encoding_utf8), limits, references,
              findRun) &&
      found == runs_.size())
    return true;
  doc.reset();
  return false;
}

void XmlRowRuns::FindRuns(const char* text, std::size_t size) {
  runs_.clear();
  if (startTag_.empty()) return;
  const std::string_view all(text, size);
  for (std::size_t at = all.find(startTag_); at != std::string_view::npos; at = all.find(startTag_, at)) {
    XmlRowRun run;
    run.begin_ = text + at + startTag_.size();
    if (ReadRun(run, text + size)) {
      runs_.push_back(run);
      at = static_cast<std::size_t>(run.end_ - text) + endTag_.size();
    } else {
      at += startTag_.size();
    }
  }
}

bool XmlRowRuns::ReadRun(XmlRowRun& run, const char* end) const {
  const std::size_t startSize = rowStart_.size();
  std::size_t rows = 0;
  // The bytes before the last row's value: most rows begin with the same ones, which are then
  // compared in a few steps instead of read.
  const char* lastStart = nullptr;
  std::size_t lastStartSize = 0;
  bool same = true;
  std::size_t endSize = 0;
  for (const char* p = run.begin_;;) {
    const char* row = p;
    __builtin_prefetch(p + 1024);
    if (lastStartSize != 0 && SameBytes(p, end, lastStart, lastStartSize)) {
      p += lastStartSize;
    } else {
      p = SkipParsedSpace(p, end);
      const bool isRow =
          rowMask_ != 0 && end - p >= 8 ? (Word(p) & rowMask_) == rowWord_ : StartsWith(p, end, rowStart_);
      if (!isRow) {
        if (rows == 0 || !StartsWith(p, end, endTag_)) return false;
        run.end_ = p;
        run.rows_ = rows;
        run.rowStart_ = startSize;
        run.sameStart_ = same ? lastStartSize : 0;
        run.sameEnd_ = same ? endSize : 0;
        return true;
      }
      p += startSize;
      same = same && lastStart == nullptr;
      lastStart = row;
      lastStartSize = static_cast<std::size_t>(p - row);
    }
    p = FindValueEnd(p, end);
    // A value with a reference is decoded in the tree; a NUL ends the text.
    if (p == end || *p != '"') return false;
    ++p;
    // Told apart by branches, not by arithmetic on the bytes, so that finding the next row need
    // not wait for them.
    std::size_t rowEnd;
    if (end - p >= 3 && p[0] == ' ' && p[1] == '/' && p[2] == '>') {
      rowEnd = 3;
    } else if (end - p >= 2 && p[0] == '/' && p[1] == '>') {
      rowEnd = 2;
    } else {
      return false;
    }
    p += rowEnd;
    same = same && (endSize == 0 || endSize == rowEnd);
    endSize = rowEnd;
    ++rows;
  }
}

pugi::xml_node FirstChildElement(const pugi::xml_node& node) {
  pugi::xml_node child = node.first_child();
  while (child && child.type() != pugi::node_element) child = child.next_sibling();
  return child;
}

pugi::xml_node NextSiblingElement(const pugi::xml_node& node) {
  pugi::xml_node sibling = node.next_sibling();
  while (sibling && sibling.type() != pugi::node_element) sibling = sibling.next_sibling();
  return sibling;
}

void EscapeXml(std::string_view text, std::string& out) {
  static const char kHex[] = "0123456789ABCDEF";
  std::size_t run = 0;  // the start of the bytes not yet copied, which need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 32 && c != '&' && c != '<' && c != '>' && c != '"' && c != '\'') continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += "&#x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
        out += ';';
    }
  }
  out.append(text.data() + run, text.size() - run);
}

XmlWriter::XmlWriter(std::string_view lineBreak, Sink sink) : lineBreak_(lineBreak), sink_(std::move(sink)) {}

void XmlWriter::Indent() {
  buffer_.append(open_.size() * 4, ' ');
}

void XmlWriter::LineBreak() {
  buffer_ += lineBreak_;
  if (sink_ && buffer_.size() >= kWriterChunk) Flush();
}

void XmlWriter::BeginChild() {
  if (!startTagOpen_) return;
  buffer_ += '>';
  LineBreak();
  startTagOpen_ = false;
}

void XmlWriter::Declaration(const std::vector<std::pair<std::string_view, std::string_view>>& attributes) {
  BeginChild();
  Indent();
  buffer_ += "<?xml ";
  for (const auto& [name, value] : attributes) {
    buffer_ += name;
    buffer_ += "=\"";
    EscapeXml(value, buffer_);
    buffer_ += "\" ";
  }
  buffer_ += "?>";
  LineBreak();
}

void XmlWriter::StartElement(std::string_view name) {
  BeginChild();
  Indent();
  buffer_ += '<';
  buffer_ += name;
  open_.emplace_back(name);
  startTagOpen_ = true;
}

void XmlWriter::Attribute(std::string_view name, std::string_view value) {
  buffer_ += ' ';
  EscapeXml(name, buffer_);
  // TinyXML quotes a value holding a double quote with single quotes.
  const char quote = value.find('"') == std::string_view::npos ? '"' : '\'';
  buffer_ += '=';
  buffer_ += quote;
  EscapeXml(value, buffer_);
  buffer_ += quote;
}

void XmlWriter::EndElement() {
  if (open_.empty()) return;
  if (startTagOpen_) {
    buffer_ += " />";
    startTagOpen_ = false;
    open_.pop_back();
  } else {
    const std::string name = std::move(open_.back());
    open_.pop_back();
    Indent();
    buffer_ += "</";
    buffer_ += name;
    buffer_ += '>';
  }
  LineBreak();
}

void XmlWriter::EndElementWithText(std::string_view text) {
  if (open_.empty()) return;
  buffer_ += '>';
  EscapeXml(text, buffer_);
  buffer_ += "</";
  buffer_ += open_.back();
  buffer_ += '>';
  open_.pop_back();
  startTagOpen_ = false;
  LineBreak();
}

void XmlWriter::TextElement(std::string_view name, std::string_view text) {
  StartElement(name);
  EndElementWithText(text);
}

void XmlWriter::EmptyElement(std::string_view name, std::string_view attribute, std::string_view value) {
  BeginChild();
  Indent();
  buffer_ += '<';
  buffer_ += name;
  Attribute(attribute, value);
  buffer_ += " />";
  LineBreak();
}

XmlRowWriter::XmlRowWriter(XmlWriter& out, std::string_view name, std::string_view attribute)
    : out_(out), name_(name), attribute_(attribute), tail_("\" />" + out.lineBreak_) {}

std::string& XmlRowWriter::Begin() {
  out_.BeginChild();
  if (head_.empty()) {
    head_.assign(out_.open_.size() * 4, ' ');
    head_ += '<';
    head_ += name_;
    head_ += ' ';
    head_ += attribute_;
    head_ += "=\"";
  }
  out_.buffer_ += head_;
  return out_.buffer_;
}

void XmlRowWriter::End() {
  out_.buffer_ += tail_;
  if (out_.sink_ && out_.buffer_.size() >= kWriterChunk) out_.Flush();
}

void XmlWriter::Text(std::string_view text) {
  BeginChild();
  Indent();
  EscapeXml(text, buffer_);
  LineBreak();
}

void XmlWriter::CData(std::string_view text) {
  RawLine("<![CDATA[", text, "]]>");
}

void XmlWriter::Comment(std::string_view text) {
  RawLine("<!--", text, "-->");
}

void XmlWriter::RawLine(const char* open, std::string_view text, const char* close) {
  BeginChild();
  Indent();
  buffer_ += open;
  buffer_ += text;
  buffer_ += close;
  LineBreak();
}

void XmlWriter::Flush() {
  if (!sink_ || buffer_.empty()) return;
  sink_(buffer_);
  buffer_.clear();
}

void PrintXml(const pugi::xml_node& top, std::string& out) {
  XmlWriter writer;
  if (top.type() == pugi::node_document) {
    for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) WriteTree(child, writer);
  } else {
    WriteTree(top, writer);
  }
  out += writer.Written();
}

std::string PrintXml(const pugi::xml_node& node) {
  std::string out;
  PrintXml(node, out);
  return out;
}

pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* name, std::string_view text) {
  pugi::xml_node element = parent.append_child(name);
  element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
  return element;
}

const char* ElementText(const pugi::xml_node& element) {
  const pugi::xml_node first = element.first_child();
  if (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata) return nullptr;
  return first.value();
}

}  // namespace platform
