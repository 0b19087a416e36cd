/*
 * Turns a QTextDocument into RTF text. WriteRtf builds a Writer, and Run walks the root frame
 * recursively: Frame sends tables to Table and paragraphs to Block, and Block sends each fragment
 * to CharRun or Picture. All of them append to body_, and on the way FontIndex and ColourIndex
 * fill the font and colour tables. Run writes the header only after the walk, because those tables
 * are complete only then. pendingPar_ delays each \par until another paragraph or a table follows,
 * so the last paragraph and the last one in a cell get none.
 */
#include "platform/controls/rtf_writer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QVariant>

#include <cmath>
#include <vector>

#include "platform/controls/rtf_document.h"

namespace platform::rtf {

namespace {

// Converts pixels to twips at 15 per pixel, rounded to the nearest whole twip; for example 2.5 px
// gives 37.5, which rounds to 38.
int Twips(qreal px) {
  return static_cast<int>(std::lround(px * 15.0));
}

// Writes a backslash, the word and a signed number with no delimiter, so ("fs", 24) gives \fs24;
// the caller must end it with a space or another control word.
void AppendNumber(std::string& out, const char* word, long long value) {
  out += '\\';
  out += word;
  out += std::to_string(value);
}

class Writer {
 public:
  // Font 0 is the document's default family, or "Sans Serif" when that is empty, and it matches
  // \deff0 in the header; runs with no family use index 0.
  explicit Writer(const QTextDocument& document) : doc_(document) {
    QString family = document.defaultFont().family();
    fonts_.push_back({family.isEmpty() ? QStringLiteral("Sans Serif") : family, false});
  }

  std::string Run();

 private:
  void Frame(QTextFrame::iterator it, bool inCell);
  void Table(QTextTable* table);
  void Block(const QTextBlock& block, bool inCell);
  void CharRun(const QTextFragment& fragment);
  void Picture(const QTextImageFormat& format);
  void Text(const QString& text, std::string& out);
  int FontIndex(const QString& family, bool symbol = false);
  int ColourIndex(const QColor& colour);

  const QTextDocument& doc_;
  struct FontEntry {
    QString family;
    bool symbol;
  };
  // The position in this vector is the \f number.
  std::vector<FontEntry> fonts_;
  // Entry i is written as colour-table index i+1, because Run opens the table with an empty entry
  // 0.
  std::vector<QColor> colours_;
  std::string body_;
  bool pendingPar_ = false;  // a paragraph ended and another one follows
};

// A linear search where the symbol flag is part of the key, so a user font named "Symbol" and the
// bullet font get separate entries.
int Writer::FontIndex(const QString& family, bool symbol) {
  for (size_t i = 0; i < fonts_.size(); ++i)
    if (fonts_[i].family == family && fonts_[i].symbol == symbol) return static_cast<int>(i);
  fonts_.push_back({family, symbol});
  return static_cast<int>(fonts_.size()) - 1;
}

// Compares rgb() values, which drop alpha, so colours that differ only in alpha share one entry.
// The index returned is 1-based.
int Writer::ColourIndex(const QColor& colour) {
  const QRgb rgb = colour.rgb();
  for (size_t i = 0; i < colours_.size(); ++i)
    if (colours_[i].rgb() == rgb) return static_cast<int>(i) + 1;
  colours_.push_back(colour);
  return static_cast<int>(colours_.size());
}

void Writer::Text(const QString& text, std::string& out) {
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (u == '<') {
      out += "\\'3c";
    } else if (u == '>') {
      out += "\\'3e";
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u == 0x2028) {
      out += "\\line ";
    } else if (u == 0x00A0) {
      out += "\\~";
    } else if (u >= 0x20 && u < 0x7F) {
      out += static_cast<char>(u);
    } else if (u < 0x20 || u == 0xFFFC || u == 0x2029) {
      // Control characters and object marks carry no text.
    } else {
      AppendNumber(out, "u", u > 0x7FFF ? static_cast<int>(u) - 65536 : static_cast<int>(u));
      out += '?';
    }
  }
}

// Uses the bytes stored on the format when present and reads the pixel size from them. Otherwise
// it encodes the document's image resource as PNG, and if there is no image, nothing is written.
// The goal size is the format's width or height when set, else the pixel size: a 200x100 image set
// 100 px wide gives picwgoal1500 and pichgoal1500.
void Writer::Picture(const QTextImageFormat& format) {
  QByteArray bytes = format.property(kPictureBytesProperty).toByteArray();
  bool jpeg = format.property(kPictureIsJpegProperty).toBool();
  QSize pixels;
  if (bytes.isEmpty()) {
    const QVariant resource = doc_.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull()) return;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    jpeg = false;
    pixels = image.size();
  } else {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    pixels = QImageReader(&buffer).size();
  }
  if (!pixels.isValid()) pixels = QSize(1, 1);
  const qreal width = format.width() > 0 ? format.width() : pixels.width();
  const qreal height = format.height() > 0 ? format.height() : pixels.height();
  body_ += jpeg ? "{\\pict\\jpegblip" : "{\\pict\\pngblip";
  AppendNumber(body_, "picw", pixels.width());
  AppendNumber(body_, "pich", pixels.height());
  AppendNumber(body_, "picwgoal", Twips(width));
  AppendNumber(body_, "pichgoal", Twips(height));
  static const char kHex[] = "0123456789abcdef";
  // Two lowercase hex digits per byte, with a newline before every 64 bytes.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    if (i % 64 == 0) body_ += '\n';
    const auto b = static_cast<unsigned char>(bytes[i]);
    body_ += kHex[b >> 4];
    body_ += kHex[b & 15];
  }
  body_ += "}";
}

// Each fragment is its own group, so its formatting ends with the group. Font and size are always
// written, with the size in half-points: 10.5 pt gives \fs21. The size falls back to the document
// default, then to 12.
void Writer::CharRun(const QTextFragment& fragment) {
  const QTextCharFormat f = fragment.charFormat();
  if (f.isImageFormat()) {
    // One fragment may hold several pictures of the same format.
    for (int i = 0; i < fragment.length(); ++i) Picture(f.toImageFormat());
    return;
  }
  QString family;
  const QStringList families = f.fontFamilies().toStringList();
  if (!families.isEmpty()) family = families.first();
  const int font = family.isEmpty() ? 0 : FontIndex(family);
  qreal size = f.fontPointSize();
  if (size <= 0) size = doc_.defaultFont().pointSizeF();
  if (size <= 0) size = 12;
  body_ += '{';
  AppendNumber(body_, "f", font);
  AppendNumber(body_, "fs", std::lround(size * 2));
  // Only weights above Medium count as bold.
  if (f.fontWeight() > QFont::Medium) body_ += "\\b";
  if (f.fontItalic()) body_ += "\\i";
  if (f.fontUnderline()) body_ += "\\ul";
  if (f.fontStrikeOut()) body_ += "\\strike";
  // NoBrush means no colour was set, so no \cf or \highlight is written.
  if (f.foreground().style() != Qt::NoBrush) AppendNumber(body_, "cf", ColourIndex(f.foreground().color()));
  if (f.background().style() != Qt::NoBrush) AppendNumber(body_, "highlight", ColourIndex(f.background().color()));
  if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript) body_ += "\\super";
  if (f.verticalAlignment() == QTextCharFormat::AlignSubScript) body_ += "\\sub";
  // The space ends the last control word, so text that starts with a letter or digit is not read
  // as part of it.
  body_ += ' ';
  Text(fragment.text(), body_);
  body_ += '}';
}

// \pard resets every paragraph property, so each block restates its own. Left alignment is the
// reset value and needs no word.
void Writer::Block(const QTextBlock& block, bool inCell) {
  if (pendingPar_) body_ += "\\par\n";
  pendingPar_ = false;
  const QTextBlockFormat b = block.blockFormat();
  body_ += "\\pard";
  if (inCell) body_ += "\\intbl";
  const Qt::Alignment align = b.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter)
    body_ += "\\qc";
  else if (align & Qt::AlignRight)
    body_ += "\\qr";
  else if (align & Qt::AlignJustify)
    body_ += "\\qj";
  QTextList* list = block.textList();
  qreal left = b.leftMargin(), indent = b.textIndent();
  // A list item's left margin grows by the list level times the document's indentWidth, and its
  // first line hangs by 24 px. With level 1 and an indentWidth of 40, this gives \li600\fi-360.
  if (list) {
    left += list->format().indent() * doc_.indentWidth();
    indent = -24;
  }
  // Values that round to zero twips are left out, since \pard already made them zero.
  if (Twips(left)) AppendNumber(body_, "li", Twips(left));
  if (Twips(b.rightMargin())) AppendNumber(body_, "ri", Twips(b.rightMargin()));
  if (Twips(indent)) AppendNumber(body_, "fi", Twips(indent));
  if (Twips(b.topMargin())) AppendNumber(body_, "sb", Twips(b.topMargin()));
  if (Twips(b.bottomMargin())) AppendNumber(body_, "sa", Twips(b.bottomMargin()));
  // A proportional height is written in 240ths with \slmult1, so 150% gives \sl360, and 100% is
  // left out. A minimum height gives a positive \sl and a fixed height a negative one, both in
  // twips.
  switch (b.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
      if (b.lineHeight() > 0 && std::lround(b.lineHeight()) != 100) {
        AppendNumber(body_, "sl", std::lround(b.lineHeight() * 240.0 / 100.0));
        body_ += "\\slmult1";
      }
      break;
    case QTextBlockFormat::MinimumHeight:
      if (Twips(b.lineHeight()) > 0) AppendNumber(body_, "sl", Twips(b.lineHeight()));
      body_ += "\\slmult0";
      break;
    case QTextBlockFormat::FixedHeight:
      if (Twips(b.lineHeight()) > 0) AppendNumber(body_, "sl", -Twips(b.lineHeight()));
      body_ += "\\slmult0";
      break;
    default:
      break;
  }
  for (const QTextOption::Tab& tab : b.tabPositions()) {
    if (tab.type == QTextOption::CenterTab) body_ += "\\tqc";
    if (tab.type == QTextOption::RightTab) body_ += "\\tqr";
    if (tab.type == QTextOption::DelimiterTab) body_ += "\\tqdec";
    AppendNumber(body_, "tx", Twips(tab.position));
  }
  body_ += ' ';
  // The \*\pn definition written is the same for every numbered style, while the \pntext marker
  // carries the actual item text. Bullets use the byte \'b7 in the Symbol font entry.
  if (list) {
    // The old rich-edit form, which every reader knows: the marker as text, then its definition.
    const QTextListFormat::Style style = list->format().style();
    const bool numbered = style == QTextListFormat::ListDecimal || style == QTextListFormat::ListLowerAlpha ||
                          style == QTextListFormat::ListUpperAlpha || style == QTextListFormat::ListLowerRoman ||
                          style == QTextListFormat::ListUpperRoman;
    if (numbered) {
      body_ += "{\\pntext\\f0 ";
      Text(list->itemText(block), body_);
      body_ += "\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}";
    } else {
      const int symbol = FontIndex(QStringLiteral("Symbol"), true);
      body_ += "{\\pntext";
      AppendNumber(body_, "f", symbol);
      body_ += "\\'b7\\tab}{\\*\\pn\\pnlvlblt";
      AppendNumber(body_, "pnf", symbol);
      body_ += "\\pnindent0{\\pntxtb\\'b7}}";
    }
  }
  for (auto it = block.begin(); !it.atEnd(); ++it) {
    const QTextFragment fragment = it.fragment();
    if (fragment.isValid()) CharRun(fragment);
  }
  // Set here so that the next block or table writes the \par for this paragraph.
  pendingPar_ = true;
}

// Each row writes \trowd with four single borders and a cumulative \cellx right edge per cell,
// then each cell's content ended by \cell, then \row. Widths: a fixed length in px converts to
// twips; a percentage is taken of 600 px, so 50% gives 4500; anything else gets 1440. Every column
// counts at least 15 twips, and a spanning cell adds all its columns into one \cellx.
void Writer::Table(QTextTable* table) {
  if (pendingPar_) body_ += "\\par\n";
  pendingPar_ = false;
  const QTextTableFormat format = table->format();
  const QList<QTextLength> widths = format.columnWidthConstraints();
  for (int r = 0; r < table->rows(); ++r) {
    body_ += "\\trowd\\trgaph45";
    int right = 0;
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      // For a column covered from the left, cellAt returns the spanning cell, whose column is
      // smaller.
      if (cell.column() != c) continue;  // covered by a cell spanning from the left
      for (int k = 0; k < cell.columnSpan(); ++k) {
        const int column = c + k;
        int twips = 1440;
        if (column < widths.size() && widths[column].type() == QTextLength::FixedLength)
          twips = Twips(widths[column].rawValue());
        if (column < widths.size() && widths[column].type() == QTextLength::PercentageLength)
          twips = Twips(widths[column].rawValue() * 6.0);
        right += std::max(15, twips);
      }
      body_ += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10";
      AppendNumber(body_, "cellx", right);
    }
    body_ += '\n';
    for (int c = 0; c < table->columns(); ++c) {
      const QTextTableCell cell = table->cellAt(r, c);
      if (cell.column() != c) continue;
      if (cell.row() == r) {
        Frame(cell.begin(), true);
      } else {
        body_ += "\\pard\\intbl ";  // covered by a cell spanning from above
      }
      // The cell's last paragraph is ended by \cell, not \par, so the next cell must not prepend
      // one.
      pendingPar_ = false;
      body_ += "\\cell\n";
    }
    body_ += "\\row\n";
  }
  // The block after the table starts with \pard, which ends the table for every reader.
  pendingPar_ = false;
}

// inCell is passed down through nested frames so that their blocks get \intbl, and a table found
// inside a cell is flattened.
void Writer::Frame(QTextFrame::iterator it, bool inCell) {
  for (; !it.atEnd(); ++it) {
    if (QTextFrame* child = it.currentFrame()) {
      if (auto* table = qobject_cast<QTextTable*>(child); table && !inCell)
        Table(table);
      else
        Frame(child->begin(), inCell);  // nested tables and plain frames flatten into paragraphs
    } else {
      Block(it.currentBlock(), inCell);
    }
  }
}

std::string Writer::Run() {
  Frame(doc_.rootFrame()->begin(), false);
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (size_t i = 0; i < fonts_.size(); ++i) {
    out += "{\\f" + std::to_string(i);
    out += fonts_[i].symbol ? "\\ftech\\fcharset2 " : "\\fnil\\fcharset0 ";
    Text(fonts_[i].family, out);
    out += ";}";
  }
  out += "}\n";
  if (!colours_.empty()) {
    out += "{\\colortbl ;";
    for (const QColor& c : colours_) {
      AppendNumber(out, "red", c.red());
      AppendNumber(out, "green", c.green());
      AppendNumber(out, "blue", c.blue());
      out += ';';
    }
    out += "}\n";
  }
  out += "\\viewkind4\\uc1\n";
  out += body_;
  out += "\n}\n";
  return out;
}

}  // namespace

// Each call uses a new Writer, so no font, colour or paragraph state carries over between
// documents.
std::string WriteRtf(const QTextDocument& document) {
  return Writer(document).Run();
}

}  // namespace platform::rtf
