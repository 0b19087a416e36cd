#include "platform/core/xml_form.h"

#include <cstdint>
#include <cstring>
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

bool IsBlank(std::string_view text) {
  for (const char c : text) {
    if (!IsXmlSpace(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Decodes every value below the document and checks the limits, walking without recursion.
bool DecodeTree(pugi::xml_document& doc, const XmlReadLimits& limits) {
  std::vector<pugi::xml_node> blanks;  // TinyXML keeps no text that is only white space
  std::size_t nodes = 0;
  int depth = 1;  // elements directly in the document are at depth 1
  pugi::xml_node node = doc.first_child();
  while (node) {
    if (++nodes > limits.maxNodes) return false;
    if (node.type() == pugi::node_element) {
      if (depth > limits.maxDepth) return false;
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (++nodes > limits.maxNodes) return false;
        if (std::strchr(a.value(), '&') != nullptr) a.set_value(DecodeValue(a.value(), false).c_str());
      }
      if (node.first_child()) {
        node = node.first_child();
        ++depth;
        continue;
      }
    } else if (node.type() == pugi::node_pcdata) {
      const std::string decoded = DecodeValue(node.value(), true);
      if (IsBlank(decoded)) {
        blanks.push_back(node);
      } else {
        node.set_value(decoded.c_str());
      }
    }
    while (!node.next_sibling()) {
      node = node.parent();
      --depth;
      if (node == doc) {
        for (pugi::xml_node blank : blanks) blank.parent().remove_child(blank);
        return true;
      }
    }
    node = node.next_sibling();
  }
  return true;
}

void Indent(int depth, std::string& out) {
  out.append(static_cast<std::size_t>(depth) * 4, ' ');
}

void OpenTag(const pugi::xml_node& element, std::string& out) {
  out += '<';
  out += element.name();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    out += ' ';
    EscapeXml(a.name(), out);
    // TinyXML quotes a value holding a double quote with single quotes.
    const char quote = std::strchr(a.value(), '"') == nullptr ? '"' : '\'';
    out += '=';
    out += quote;
    EscapeXml(a.value(), out);
    out += quote;
  }
}

// Everything but an element's children and closing tag.
void PrintLeaf(const pugi::xml_node& node, int depth, std::string& out) {
  switch (node.type()) {
    case pugi::node_pcdata:
      Indent(depth, out);
      EscapeXml(node.value(), out);
      out += '\n';
      break;
    case pugi::node_cdata:
      Indent(depth, out);
      out += "<![CDATA[";
      out += node.value();
      out += "]]>\n";
      break;
    case pugi::node_comment:
      Indent(depth, out);
      out += "<!--";
      out += node.value();
      out += "-->\n";
      break;
    case pugi::node_declaration:
      Indent(depth, out);
      out += "<?xml ";
      for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out += a.name();
        out += "=\"";
        EscapeXml(a.value(), out);
        out += "\" ";
      }
      out += "?>\n";
      break;
    default:
      break;
  }
}

}  // namespace

bool ParseXml(pugi::xml_document& doc, std::string_view text, const XmlReadLimits& limits) {
  doc.reset();
  const std::size_t end = text.find('\0');
  if (end != std::string_view::npos) text = text.substr(0, end);
  // No escapes and no line-end changes: values are decoded afterwards as TinyXML decodes them.
  const unsigned flags = pugi::parse_cdata | pugi::parse_declaration;
  const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
  if (!result || !doc.document_element() || !DecodeTree(doc, limits)) {
    doc.reset();
    return false;
  }
  return true;
}

void EscapeXml(std::string_view text, std::string& out) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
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
        if (c < 32) {
          static const char kHex[] = "0123456789ABCDEF";
          out += "&#x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
          out += ';';
        } else {
          out += ch;
        }
    }
  }
}

void PrintXml(const pugi::xml_node& top, std::string& out) {
  if (top.type() == pugi::node_document) {
    for (pugi::xml_node child = top.first_child(); child; child = child.next_sibling()) PrintXml(child, out);
    return;
  }
  // Walks without recursion; `depth` is the indentation of `node`.
  int depth = 0;
  pugi::xml_node node = top;
  for (;;) {
    bool descend = false;
    if (node.type() != pugi::node_element) {
      PrintLeaf(node, depth, out);
    } else {
      Indent(depth, out);
      OpenTag(node, out);
      const pugi::xml_node first = node.first_child();
      if (!first) {
        out += " />\n";
      } else if (first.type() == pugi::node_pcdata && !first.next_sibling()) {
        out += '>';
        EscapeXml(first.value(), out);
        out += "</";
        out += node.name();
        out += ">\n";
      } else {
        out += ">\n";
        descend = true;
      }
    }
    if (descend) {
      node = node.first_child();
      ++depth;
      continue;
    }
    // Close every element whose last child this was, up to the node we started from.
    while (node != top && !node.next_sibling()) {
      node = node.parent();
      --depth;
      Indent(depth, out);
      out += "</";
      out += node.name();
      out += ">\n";
    }
    if (node == top) return;
    node = node.next_sibling();
  }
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
