#pragma once
// XML as TinyXML 2.6 prints and reads it, on pugixml.
//
// Files and peers know the system's XML in the form TinyXML gives it: four blanks of indentation
// per level and a line feed after every line, " />" for an element without children, an element
// whose only child is a text on one line, no declaration unless the document holds one. On
// reading, a text loses its leading and trailing white space and each inner run becomes one blank
// (before entities are decoded, so an encoded blank survives); attribute values keep theirs.
// pugixml parses without recursion, so deep input costs memory, never the stack; the limits
// bound what a caller walks afterwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace platform {

struct XmlReadLimits {
  int maxDepth = 32;               // nested elements
  std::size_t maxNodes = 1000000;  // elements, texts and attributes together
};

class XmlRowRuns;

// Parses UTF-8 text, up to its first NUL, into `doc`. False when the text is not XML, holds no
// element, or goes past the limits (`doc` is then empty).
bool ParseXml(pugi::xml_document& doc, std::string_view text, const XmlReadLimits& limits = {});
// The same without a copy of the text: `doc` reads it where it lies and may change it, so it must
// outlive `doc`. With `rows`, the runs of rows of their form are read beside the tree.
bool ParseXmlInPlace(pugi::xml_document& doc, char* text, std::size_t size, const XmlReadLimits& limits = {},
                     XmlRowRuns* rows = nullptr);

// The values of one container's rows read beside the tree, in order, pointing into the text.
class XmlRowRun {
 public:
  std::size_t size() const { return rows_; }

  // Gives each value in turn.
  class Cursor {
   public:
    // False after the last value.
    bool Next(std::string_view& value);

   private:
    friend class XmlRowRun;
    explicit Cursor(const XmlRowRun& run) : run_(run), at_(run.begin_), left_(run.rows_) {}
    const XmlRowRun& run_;
    const char* at_;
    std::size_t left_;
  };
  Cursor Rows() const { return Cursor(*this); }

 private:
  friend class XmlRowRuns;
  const char* begin_ = nullptr;  // the first byte after the container's start tag
  const char* end_ = nullptr;    // its end tag
  std::size_t rows_ = 0;
  std::size_t rowStart_ = 0;  // the length of "<row attribute=\""
  // When every row has the same bytes before its value and the same end, their lengths (the
  // bytes after the closing quote for `end`), so rows are passed over without a look; else 0.
  std::size_t sameStart_ = 0;
  std::size_t sameEnd_ = 0;
  const char* container_ = nullptr;  // the container's name in the tree, once found there
};

// Rows read beside the tree. Most of the bytes of some files are long runs of one empty element
// with one attribute in a container, the rows of a table:
//   <ColumnCells>
//       <v v="20.5" />
//       <v v="" />
//   </ColumnCells>
// In a tree each row costs two nodes (about a hundred bytes) and most of the reading time. An
// in-place parse given their form reads every run of exactly that form (white space between
// rows, values without references, rows ending in " />" or "/>") beside the tree, with no node
// per row: the container stays in the tree, without children, and its values are found here.
// Other runs are read into the tree. Either way the tree and the rows beside it hold what the
// tree alone would hold, and the limits count the rows as nodes.
class XmlRowRuns {
 public:
  XmlRowRuns() = default;  // reads every row into the tree
  XmlRowRuns(std::string_view container, std::string_view row, std::string_view attribute);

  // The rows of `container` when they were read beside the tree, else null.
  const XmlRowRun* Find(const pugi::xml_node& container) const;
  std::size_t size() const { return runs_.size(); }
  // Forgets the runs of the last parse.
  void Clear() { runs_.clear(); }

 private:
  friend bool ParseXmlInPlace(pugi::xml_document&, char*, std::size_t, const XmlReadLimits&, XmlRowRuns*);
  // Finds the runs of the form in text[0, size): the rows between each "<container>" and its end
  // tag, when they are all of the form. A run holds no NUL.
  void FindRuns(const char* text, std::size_t size);
  // The text's size up to its first NUL, looked for between the runs only; the runs after it go.
  std::size_t UpToNul(const char* text, std::size_t size);
  // Parses the text without the runs into `doc`; false, with `doc` empty, unless that gives the
  // text's tree without their rows.
  bool ParseBeside(pugi::xml_document& doc, const char* text, std::size_t size, const XmlReadLimits& limits);
  // Reads the rows from `run.begin_` on: true, with the run filled in, when every one is of the
  // form up to the container's end tag before `end`.
  bool ReadRun(XmlRowRun& run, const char* end) const;

  std::string startTag_;  // "<container>"
  std::string endTag_;    // "</container>"
  std::string rowStart_;  // "<row attribute=\""
  // A short row start as eight bytes and the mask of the bytes it fills, to compare in one step;
  // the mask is 0 for a longer one.
  std::uint64_t rowWord_ = 0;
  std::uint64_t rowMask_ = 0;
  std::vector<XmlRowRun> runs_;
};

// The first child that is an element, and the next sibling that is one; texts, CDATA sections and
// declarations between are passed over. Empty nodes when there is none.
pugi::xml_node FirstChildElement(const pugi::xml_node& node);
pugi::xml_node NextSiblingElement(const pugi::xml_node& node);

// Writes XML in that printed form as it goes, without a tree, so a document of any size costs
// only the chunk gathered so far. A start tag stays open until its first child or its end shows
// which form it takes. Names are written as they are given; values and texts are escaped.
class XmlWriter {
 public:
  using Sink = std::function<void(std::string_view)>;
  // Every line ends in `lineBreak`. With a sink, what is written goes to it whenever a chunk has
  // gathered and at Flush; without one it gathers in Written().
  explicit XmlWriter(std::string_view lineBreak = "\n", Sink sink = nullptr);

  // <?xml name="value" ... ?>
  void Declaration(const std::vector<std::pair<std::string_view, std::string_view>>& attributes);
  void StartElement(std::string_view name);
  // An attribute of the element just started.
  void Attribute(std::string_view name, std::string_view value);
  // Ends the innermost open element: " />" when nothing was written in it.
  void EndElement();
  // Ends the element just started, whose only child is `text`, on one line: <name>text</name>,
  // also for an empty text.
  void EndElementWithText(std::string_view text);
  // <name>text</name>.
  void TextElement(std::string_view name, std::string_view text);
  // <name attribute="value" />: an element with one attribute and nothing in it, in one call, as
  // the many rows of a column are written.
  void EmptyElement(std::string_view name, std::string_view attribute, std::string_view value);
  // A text, a CDATA section or a comment among other children, each on a line of its own.
  void Text(std::string_view text);
  void CData(std::string_view text);
  void Comment(std::string_view text);

  void Flush();
  const std::string& Written() const { return buffer_; }
  // Elements started and not yet ended.
  std::size_t Depth() const { return open_.size(); }

 private:
  friend class XmlRowWriter;
  void BeginChild();
  void Indent();
  void LineBreak();
  // A line of its own: `open`, the text unescaped, `close`.
  void RawLine(const char* open, std::string_view text, const char* close);

  std::string buffer_;
  std::string lineBreak_;
  Sink sink_;
  std::vector<std::string> open_;
  bool startTagOpen_ = false;
};

// Many <name attribute="value" /> children of the element being written, each as EmptyElement
// writes it, with the fixed parts of a line made once: the rows of a column, most of a file.
class XmlRowWriter {
 public:
  // `attribute` needs no escape.
  XmlRowWriter(XmlWriter& out, std::string_view name, std::string_view attribute);
  // A row whose value the caller appends to the text returned, unescaped: only for values that
  // need no escape (numbers). End finishes the row.
  std::string& Begin();
  void End();
  // A row whose value may need escaping.
  void Row(std::string_view value) { out_.EmptyElement(name_, attribute_, value); }

 private:
  XmlWriter& out_;
  std::string_view name_;
  std::string_view attribute_;
  std::string head_;  // the indentation and <name attribute=", made at the first row
  std::string tail_;  // " /> and the line break
};

// Appends `node` as TinyXML's printer prints it (a document: each of its children in turn).
void PrintXml(const pugi::xml_node& node, std::string& out);
std::string PrintXml(const pugi::xml_node& node);

// Appends TinyXML's escaped form of a value: the five entities, and "&#xNN;" for bytes below 32.
void EscapeXml(std::string_view text, std::string& out);

// Appends an element with one text child; an empty text is kept, so it prints as <name></name>.
pugi::xml_node AppendTextChild(pugi::xml_node parent, const char* name, std::string_view text);

// The element's text as TinyXML's GetText gives it: the value of its first child when that child is
// a text, else null (an element written <name></name> has no text once read).
const char* ElementText(const pugi::xml_node& element);

// Calls visit(tag, text) for each child element that has a text, in document order; the readers
// of records whose fields are child elements pass over the others.
template <class Visit>
void ForEachTextChild(const pugi::xml_node& element, Visit visit) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const char* text = child.type() == pugi::node_element ? ElementText(child) : nullptr;
    if (text != nullptr) visit(std::string_view(child.name()), text);
  }
}

}  // namespace platform
