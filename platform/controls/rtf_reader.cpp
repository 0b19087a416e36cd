/*
 * Parses RTF bytes into a QTextDocument in one pass. Run splits the input into braces, control
 * words, control symbols and text bytes, and each brace pushes a copy of its parent's state. The
 * current group's destination decides where things go: text, the font or colour table, picture
 * hex, shape properties, or nowhere. Text bytes collect in a run that is decoded through the
 * current font's code page when page, format or table flag changes, and the decoded text merges
 * into runs inserted with one character format. Tables are built lazily: \cell and \row only mark
 * the next cell or row as pending, and EnsureContext opens it when content arrives.
 */
#include "platform/controls/rtf_reader.h"

#include <QColor>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/controls/rtf_codepage.h"
#include "platform/controls/rtf_document.h"
#include "platform/controls/rtf_pictures.h"

namespace platform::rtf {

namespace {

// Caps on what damaged input can make the reader build; past them extra items are dropped, or the
// table restarts as a new one.
constexpr int kMaxTableColumns = 64;
constexpr int kMaxTableRows = 1000;
// Qt re-indexes a table's cells after each added row, so a table's cost grows with rows times
// cells; longer tables continue as a new table.
constexpr int kMaxTableCells = 10000;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColours = 4096;
constexpr int kMaxTwips = 31680;  // 22 inches: anything wider is damage
// Once the decoded pictures of one document add up to this many pixels, later ones show as
// placeholders.
constexpr qint64 kMaxDocumentPicturePixels = 100'000'000;

// The kind of content a group is in; child groups inherit it, and it decides what text bytes and
// control words do.
enum class Dest {
  Text,  // shown
  Skip,  // read and dropped
  FontTable,
  ColourTable,
  Picture,
  ShapeInstance,  // shape properties: only a "pib" picture is shown
  ShapeName,
  ShapeValue,
};

// Character format carried by a group; a change of any field ends the current text run.
struct CharState {
  int font = -1;
  int halfPoints = 24;
  bool bold = false, italic = false, underline = false, strike = false, hidden = false;
  // Indices into the colour table; 0 applies no colour.
  int foreground = 0, background = 0;
  int vertical = 0;  // 1 superscript, 2 subscript
  bool operator==(const CharState& o) const {
    return font == o.font && halfPoints == o.halfPoints && bold == o.bold && italic == o.italic &&
           underline == o.underline && strike == o.strike && hidden == o.hidden && foreground == o.foreground &&
           background == o.background && vertical == o.vertical;
  }
  bool operator!=(const CharState& o) const { return !(*this == o); }
};

// Paragraph format carried by a group, in twips; BlockFormat turns it into pixels.
struct ParaState {
  int align = 0;  // 0 left, 1 centre, 2 right, 3 justified
  int left = 0, right = 0, first = 0, before = 0, after = 0, spacing = 0;
  bool spacingMultiple = false;
  bool inTable = false;
  // Set by the tab-kind words, used by the next \tx, then reset.
  int nextTabKind = 0;  // 0 left, 1 centre, 2 right, 3 decimal
  QList<QTextOption::Tab> tabs;
};

struct Group {
  Dest dest = Dest::Text;
  CharState chr;
  ParaState para;
  int uc = 1;
  bool ignorable = false;    // "\*" seen: an unknown destination word skips the group
  bool ownsPicture = false;  // this group's end completes a picture
};

// A font-table entry: its name, its code page (0 for the document's), and whether its bytes read
// as a symbol font.
struct Font {
  QString name;
  int codePage = 0;
  bool symbol = false;
};

// Parameters arrive as 64-bit values, so clamping happens before any narrowing.
int Clamp(std::int64_t v, int lo, int hi) {
  return static_cast<int>(std::clamp<std::int64_t>(v, lo, hi));
}

// -1 for anything not a hex digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Holds the whole parse state for one input and one document; Run is called once.
class Reader {
 public:
  Reader(std::string_view input, QTextDocument& document) : in_(input), doc_(document), cursor_(&document) {}

  ReadStats Run();

 private:
  Group& Cur() { return groups_.back(); }
  void OpenGroup();
  void CloseGroup();
  void ControlWord(const std::string& word, bool hasParam, int param);
  void ControlSymbol(char c);
  void TextByte(unsigned char c);
  bool DestinationWord(const std::string& word);
  void ConsumeSkip() {
    if (ucSkip_ > 0) --ucSkip_;
  }

  // Text and structure.
  int CodePage();
  void AppendBytes(char c);
  void AppendText(const QString& text) { AppendText(text, Cur().chr, Cur().para.inTable); }
  void AppendText(const QString& text, const CharState& chr, bool inTable);
  void FlushBytes();
  void FlushText();
  void EnsureContext() { EnsureContext(Cur().para.inTable); }
  void EnsureContext(bool wantTable);
  void EndParagraph();
  void EndCell();
  void EndRow();
  void OpenTable();
  void CloseTable();
  QTextCharFormat CharFormat(const CharState& s) const;
  QTextBlockFormat BlockFormat(const ParaState& p) const;
  void FinishPicture(Dest parent);
  void FinishFont();
  void FinishColour();

  std::string_view in_;
  size_t pos_ = 0;
  QTextDocument& doc_;
  QTextCursor cursor_;
  ReadStats stats_;
  QString placeholderName_;  // one image serves every picture that could not be decoded
  CodePageDecoder decoder_;
  std::vector<Group> groups_;
  // The paragraph state of the outermost group as it closed, used for the last paragraph.
  std::optional<ParaState> endPara_;
  // How many groups past the depth limit are open; while above 0, only braces are acted on.
  int overflowDepth_ = 0;
  int ucSkip_ = 0;

  int ansiCodePage_ = 1252;
  int defaultFont_ = -1;
  std::map<int, Font> fonts_;
  // The font-table entry being defined: number, name decoded so far, code page and symbol flag.
  int fontNumber_ = -1;
  std::string fontName_;
  int fontCodePage_ = 0;
  bool fontSymbol_ = false;
  std::vector<QColor> colours_;
  // Components of the colour being defined, -1 until their words are seen.
  int red_ = -1, green_ = -1, blue_ = -1;

  // The undecoded byte run and the state it was read in.
  std::string bytes_;
  CharState bytesChr_;
  int bytesPage_ = 0;
  bool bytesSymbol_ = false;
  Dest bytesDest_ = Dest::Text;
  bool bytesInTable_ = false;
  // Decoded text waiting for insertion, with the format it will get.
  QString text_;
  CharState textChr_;
  bool textInTable_ = false;

  QTextTable* table_ = nullptr;
  // Position in the open table: current row and column, and the table's column count.
  int row_ = 0, col_ = 0, columns_ = 0;
  // Set by \row: the next content appends a row.
  bool rowPending_ = false;
  // Set by \cell: the next content moves to the next cell.
  bool cellPending_ = false;
  int rowCells_ = 0;  // \cellx seen in the current row definition
  // Right edges from \cellx in the current row definition, in twips.
  std::vector<int> cellRight_;

  PictureData picture_;
  // The first hex digit of a picture byte, or -1.
  int nibble_ = -1;
  qint64 picturePixels_ = 0;
  std::string shapeName_;
  // Set once a shape's picture is shown, so the shape's \shprslt is skipped.
  bool shapeShown_ = false;
};

ReadStats Reader::Run() {
  groups_.reserve(64);
  // The base group is the state outside any brace and is never popped.
  groups_.push_back(Group());
  while (pos_ < in_.size()) {
    const char c = in_[pos_];
    if (c == '{') {
      ++pos_;
      OpenGroup();
    } else if (c == '}') {
      ++pos_;
      CloseGroup();
    } else if (c == '\\') {
      ++pos_;
      if (pos_ >= in_.size()) break;
      const char n = in_[pos_];
      if (IsLetter(n)) {
        std::string word;
        while (pos_ < in_.size() && IsLetter(in_[pos_])) {
          // Words longer than 32 letters are consumed but cut, so they match no known word.
          if (word.size() < 32) word.push_back(in_[pos_]);
          ++pos_;
        }
        bool hasParam = false, negative = false;
        std::int64_t value = 0;
        // A minus counts only before a digit; otherwise it stays in the input as text.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && in_[pos_ + 1] >= '0' &&
            in_[pos_ + 1] <= '9') {
          negative = true;
          ++pos_;
        }
        while (pos_ < in_.size() && in_[pos_] >= '0' && in_[pos_] <= '9') {
          hasParam = true;
          // Growth stops past ten billion and the value is then clamped to the int range, so a
          // long digit string cannot overflow.
          if (value < 10'000'000'000LL) value = value * 10 + (in_[pos_] - '0');
          ++pos_;
        }
        // One space after a word is its delimiter, not text: in "\b bold" the text starts at
        // "bold".
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        if (negative) value = -value;
        const int param = Clamp(value, INT32_MIN, INT32_MAX);
        if (word == "bin") {
          // Raw bytes follow: they are data whatever they look like.
          const size_t n = hasParam && param > 0 ? std::min<size_t>(static_cast<size_t>(param), in_.size() - pos_) : 0;
          if (overflowDepth_ == 0 && Cur().dest == Dest::Picture) picture_.bytes.append(in_.substr(pos_, n));
          pos_ += n;
          if (overflowDepth_ == 0) ConsumeSkip();
          continue;
        }
        if (overflowDepth_ == 0) ControlWord(word, hasParam, param);
      } else {
        ++pos_;
        if (overflowDepth_ == 0) ControlSymbol(n);
      }
    } else {
      ++pos_;
      // Bare line breaks and NUL bytes are not text; a paragraph ends only at \par or an escaped
      // line break.
      if (c == '\r' || c == '\n' || c == 0) continue;
      if (overflowDepth_ == 0) TextByte(static_cast<unsigned char>(c));
    }
  }
  // Groups still open at the end, including those past the depth limit, are reported before being
  // closed.
  stats_.unclosedGroups = static_cast<int>(groups_.size()) - 1 + overflowDepth_;
  // Resetting the overflow first makes the closes below pop real groups, so an open picture or
  // font entry is still finished.
  overflowDepth_ = 0;
  while (groups_.size() > 1) CloseGroup();
  FlushBytes();
  FlushText();
  if (table_) CloseTable();
  // The last paragraph has no \par, so its format is set here from the outermost group's state as
  // it closed.
  cursor_.setBlockFormat(BlockFormat(endPara_ ? *endPara_ : Cur().para));
  stats_.undecodableBytes = decoder_.Undecodable();
  // characterCount includes the final paragraph end, hence one less, never below 0.
  stats_.characters = std::max(0, doc_.characterCount() - 1);
  stats_.isRtf = true;
  return stats_;
}

void Reader::OpenGroup() {
  if (overflowDepth_ > 0 || static_cast<int>(groups_.size()) >= kMaxGroupDepth) {
    // Only the first group past the limit is counted; groups nested in it just add depth.
    if (overflowDepth_ == 0) ++stats_.tooDeepGroups;
    ++overflowDepth_;
    return;
  }
  ucSkip_ = 0;
  FlushBytes();
  // The child starts with a copy of the parent's destination and formats; \* and picture ownership
  // belong to the group that saw them and are not inherited.
  Group g = Cur();
  g.ignorable = false;
  g.ownsPicture = false;
  groups_.push_back(std::move(g));
}

void Reader::CloseGroup() {
  if (overflowDepth_ > 0) {
    --overflowDepth_;
    return;
  }
  ucSkip_ = 0;
  if (groups_.size() <= 1) return;  // a stray closing brace
  Group& g = Cur();
  const Dest dest = g.dest;
  const bool ownsPicture = g.ownsPicture;
  // Bytes are decoded before the pop; in the font table this puts the last name bytes into
  // fontName_ before FinishFont, for an entry closed by its brace without a ';'.
  if (dest == Dest::Text || dest == Dest::FontTable) FlushBytes();
  if (dest == Dest::FontTable && fontNumber_ >= 0) FinishFont();
  // Two groups on the stack means this brace closes the \rtf group itself.
  if (groups_.size() == 2) endPara_ = g.para;  // the document's closing brace
  groups_.pop_back();
  // The picture is finished after the pop, so the parent's destination decides whether it is
  // shown: one in a shape value shows only under the name "pib".
  if (ownsPicture) FinishPicture(Cur().dest);
}

// The page for the next byte. In the font table it is the page of the entry being defined, so
// names in other scripts decode; elsewhere it is the current font's page, or \ansicpg when the
// font has none or is unknown.
int Reader::CodePage() {
  const Group& g = Cur();
  int font = g.chr.font >= 0 ? g.chr.font : defaultFont_;
  if (g.dest == Dest::FontTable) return fontCodePage_ ? fontCodePage_ : ansiCodePage_;
  auto it = fonts_.find(font);
  if (it != fonts_.end() && it->second.codePage) return it->second.codePage;
  return ansiCodePage_;
}

void Reader::AppendBytes(char c) {
  const int page = CodePage();
  const Group& g = Cur();
  auto it = fonts_.find(g.chr.font >= 0 ? g.chr.font : defaultFont_);
  const bool symbol = g.dest == Dest::Text && it != fonts_.end() && it->second.symbol;
  // A run is decoded in one call, so it ends when anything that changes decoding or insertion
  // changes: page, format, symbol font, destination or table flag.
  if (!bytes_.empty() && (page != bytesPage_ || g.chr != bytesChr_ || symbol != bytesSymbol_ || g.dest != bytesDest_ ||
                          g.para.inTable != bytesInTable_))
    FlushBytes();
  bytesInTable_ = g.para.inTable;
  bytesDest_ = g.dest;
  bytesPage_ = page;
  bytesChr_ = g.chr;
  bytesSymbol_ = symbol;
  bytes_.push_back(c);
}

void Reader::FlushBytes() {
  if (bytes_.empty()) return;
  QString text;
  if (bytesSymbol_) {
    // Symbol fonts: the one glyph lists use is the bullet; the rest reads as Latin.
    for (char b : bytes_) text.append(static_cast<unsigned char>(b) == 0xB7 ? QChar(0x2022) : QChar::fromLatin1(b));
  } else {
    text = decoder_.Decode(bytes_, bytesPage_);
  }
  bytes_.clear();
  // Font-table text becomes part of the font name, as UTF-8, instead of document text.
  if (bytesDest_ == Dest::FontTable) {
    fontName_ += text.toStdString();
    return;
  }
  AppendText(text, bytesChr_, bytesInTable_);
}

void Reader::AppendText(const QString& text, const CharState& chr, bool inTable) {
  // Hidden text (\v) is dropped here and never reaches the document.
  if (chr.hidden || text.isEmpty()) return;
  // Runs of equal format merge, so each is inserted once.
  if (!text_.isEmpty() && (chr != textChr_ || inTable != textInTable_)) FlushText();
  textChr_ = chr;
  textInTable_ = inTable;
  text_ += text;
}

void Reader::FlushText() {
  if (text_.isEmpty()) return;
  // The cursor moves into or out of a table first, as the run's table flag asks.
  EnsureContext(textInTable_);
  QString text;
  // swap empties text_ before the insert.
  text.swap(text_);
  cursor_.insertText(text, CharFormat(textChr_));
}

QTextCharFormat Reader::CharFormat(const CharState& s) const {
  QTextCharFormat f;
  // No \f in the group means the \deff font; an unknown font number leaves the family unset.
  const int font = s.font >= 0 ? s.font : defaultFont_;
  auto it = fonts_.find(font);
  if (it != fonts_.end() && !it->second.name.isEmpty()) f.setFontFamilies({it->second.name});
  // Half-points: \fs24 is 12 point.
  f.setFontPointSize(s.halfPoints / 2.0);
  f.setFontWeight(s.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(s.italic);
  f.setFontUnderline(s.underline);
  f.setFontStrikeOut(s.strike);
  // Index 0, indices past the table and the table's empty entries all leave the colour unset.
  if (s.foreground > 0 && s.foreground < static_cast<int>(colours_.size()) && colours_[s.foreground].isValid())
    f.setForeground(colours_[s.foreground]);
  if (s.background > 0 && s.background < static_cast<int>(colours_.size()) && colours_[s.background].isValid())
    f.setBackground(colours_[s.background]);
  if (s.vertical == 1) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
  if (s.vertical == 2) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  return f;
}

QTextBlockFormat Reader::BlockFormat(const ParaState& p) const {
  QTextBlockFormat b;
  static const Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
  // Only the alignment words set align, always to 0 to 3, so the index stays in range.
  b.setAlignment(kAlign[p.align]);
  // Twips to pixels at 96 dpi: \li720 is a 48-pixel margin.
  b.setLeftMargin(p.left / 15.0);
  b.setRightMargin(p.right / 15.0);
  b.setTextIndent(p.first / 15.0);
  b.setTopMargin(p.before / 15.0);
  b.setBottomMargin(p.after / 15.0);
  if (p.spacing != 0) {
    // \sl360 with \slmult1 gives 150 percent (240 is single spacing); a positive \sl alone is a
    // minimum height, a negative one an exact height, both in twips.
    if (p.spacingMultiple && p.spacing > 0)
      b.setLineHeight(p.spacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (p.spacing > 0)
      b.setLineHeight(p.spacing / 15.0, QTextBlockFormat::MinimumHeight);
    else
      b.setLineHeight(-p.spacing / 15.0, QTextBlockFormat::FixedHeight);
  }
  QList<QTextOption::Tab> tabs = p.tabs;
  // A hanging indent stops the first tab at the left indent, as list paragraphs expect (Qt
  // measures tab stops from where the line starts).
  if (p.first < 0 && (tabs.isEmpty() || tabs.first().position > -p.first / 15.0))
    tabs.prepend(QTextOption::Tab(-p.first / 15.0, QTextOption::LeftTab));
  if (!tabs.isEmpty()) b.setTabPositions(tabs);
  return b;
}

// Moves the cursor to where the next content belongs: out of the table when the content is not in
// one, into a new table, into a freshly appended row, or into the next cell.
void Reader::EnsureContext(bool wantTable) {
  if (table_ && !wantTable) {
    CloseTable();
  } else if (wantTable && !table_) {
    OpenTable();
  } else if (wantTable && rowPending_) {
    // The caps restart the table rather than drop the row: with 64 columns, (row_ + 2) × 64 passes
    // 10000 at row 155, so a new table begins there.
    if (row_ + 1 >= kMaxTableRows || (row_ + 2) * columns_ > kMaxTableCells) {
      CloseTable();
      OpenTable();
      return;
    }
    table_->appendRows(1);
    ++row_;
    col_ = 0;
    rowPending_ = false;
    // The cursor is reassigned because content goes into the cell's own frame, not after the
    // table.
    cursor_ = table_->cellAt(row_, 0).firstCursorPosition();
  } else if (wantTable && cellPending_) {
    cellPending_ = false;
    // A row with more cells than the table has columns widens the table by one column.
    if (col_ >= columns_) {
      if (columns_ >= kMaxTableColumns || (row_ + 1) * (columns_ + 1) > kMaxTableCells) {
        // Past the column caps, the extra cell's content stays in the last column after a tab.
        col_ = columns_ - 1;
        cursor_.insertText(QStringLiteral("\t"));
        return;
      }
      table_->appendColumns(1);
      ++columns_;
    }
    cursor_ = table_->cellAt(row_, col_).firstCursorPosition();
  }
}

void Reader::OpenTable() {
  // The column count comes from the \cellx words of the current row definition; a row with none
  // still gets one column.
  const int columns = std::clamp(rowCells_, 1, kMaxTableColumns);
  QTextTableFormat format;
  format.setBorder(1);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderBrush(QColor(96, 96, 96));
  format.setBorderCollapse(true);
  format.setCellPadding(3);
  format.setCellSpacing(0);
  QList<QTextLength> widths;
  int previous = 0;
  for (int i = 0; i < columns; ++i) {
    // Widths are differences of right edges, and a missing edge adds 1440 twips:
    // \cellx1440\cellx4320 gives 96 and 192 pixels.
    const int right = i < static_cast<int>(cellRight_.size()) ? cellRight_[i] : previous + 1440;
    // At least 15 twips, one pixel, so edges out of order still give a positive width.
    widths.append(QTextLength(QTextLength::FixedLength, std::max(15, right - previous) / 15.0));
    previous = right;
  }
  format.setColumnWidthConstraints(widths);
  // The paragraph end before a table is the table's own start: no empty paragraph in between.
  const QTextBlock block = cursor_.block();
  const QTextBlock before = block.previous();
  // Only an empty block in the root frame, with a previous block in the same frame, is removed;
  // inside a cell nothing is deleted.
  if (block.length() == 1 && before.isValid() && QTextCursor(before).currentFrame() == cursor_.currentFrame() &&
      cursor_.currentFrame() == doc_.rootFrame())
    cursor_.deletePreviousChar();
  table_ = cursor_.insertTable(1, columns, format);
  columns_ = columns;
  row_ = col_ = 0;
  rowPending_ = cellPending_ = false;
  // Row 0 and column 0 are open at once, so no pending flag is needed for the first content.
  cursor_ = table_->cellAt(0, 0).firstCursorPosition();
}

// Text still pending belongs after the table: callers flush a cell's text before this.
void Reader::CloseTable() {
  // Content after the table goes on at the end of the root frame.
  cursor_ = doc_.rootFrame()->lastCursorPosition();
  table_ = nullptr;
  rowPending_ = cellPending_ = false;
}

void Reader::EndParagraph() {
  FlushBytes();
  FlushText();
  EnsureContext();
  // The format goes on the block being ended, and the new block opens with the same format.
  cursor_.setBlockFormat(BlockFormat(Cur().para));
  cursor_.insertBlock();
}

void Reader::EndCell() {
  FlushBytes();
  FlushText();
  // A \cell with no table and no \intbl is read as a tab.
  if (!table_ && !Cur().para.inTable) {
    AppendText(QStringLiteral("\t"));
    return;
  }
  // From here on the group counts as in a table, so EnsureContext opens one even without \intbl.
  Cur().para.inTable = true;
  EnsureContext();
  cursor_.setBlockFormat(BlockFormat(Cur().para));
  // The next cell opens when something goes into it, so a row's last \cell adds no column.
  ++col_;
  cellPending_ = true;
}

void Reader::EndRow() {
  FlushBytes();
  FlushText();
  // Without a table, \row just ends the paragraph.
  if (!table_) {
    EndParagraph();
    return;
  }
  rowPending_ = true;
  // The row's last \cell set cellPending_; it is cancelled so the new row starts at column 0.
  cellPending_ = false;
}

void Reader::FinishFont() {
  // Once kMaxFonts entries exist nothing more is stored, not even a replacement; below that, a
  // number seen again replaces its entry.
  if (fontNumber_ >= 0 && static_cast<int>(fonts_.size()) < kMaxFonts) {
    Font f;
    QString name = QString::fromStdString(fontName_).trimmed();
    // A trailing ';' in the name is dropped: "Serif;" becomes "Serif".
    if (name.endsWith(QLatin1Char(';'))) name.chop(1);
    f.name = name.trimmed();
    f.codePage = fontCodePage_;
    f.symbol = fontSymbol_;
    fonts_[fontNumber_] = f;
  }
  // The fields reset for the next entry whether or not this one was stored.
  fontNumber_ = -1;
  fontName_.clear();
  fontCodePage_ = 0;
  fontSymbol_ = false;
}

void Reader::FinishColour() {
  if (static_cast<int>(colours_.size()) >= kMaxColours) return;
  // An entry with no component words is the empty entry, kept as an invalid colour so the indices
  // stay aligned: in "{\colortbl;\red255\green0\blue0;}" index 0 is empty and \cf1 is red.
  if (red_ < 0 && green_ < 0 && blue_ < 0)
    colours_.push_back(QColor());
  else
    colours_.push_back(QColor(std::clamp(red_, 0, 255), std::clamp(green_, 0, 255), std::clamp(blue_, 0, 255)));
  red_ = green_ = blue_ = -1;
}

void Reader::FinishPicture(Dest parent) {
  // The picture state is taken and reset, so the next \pict starts clean whether or not this one
  // is shown.
  PictureData picture = std::move(picture_);
  picture_ = PictureData();
  nibble_ = -1;
  const bool shown = parent == Dest::Text || (parent == Dest::ShapeValue && shapeName_ == "pib");
  if (!shown) return;
  if (parent == Dest::ShapeValue) shapeShown_ = true;
  QImage image;
  // Past the document's pixel budget nothing more is decoded, and the picture becomes a
  // placeholder.
  if (picturePixels_ < kMaxDocumentPicturePixels) image = DecodePicture(picture);
  const QSize size = DisplaySize(picture, image);
  FlushBytes();
  FlushText();
  EnsureContext();
  if (image.isNull()) {
    ++stats_.placeholders;
    // The placeholder image and its PNG are made once for the process; each document adds the
    // resource only with its first placeholder, under a name that is new in the process.
    static const QImage kPlaceholder = PlaceholderPicture(QSize(16, 16));
    static const QByteArray kPlaceholderPng = EncodePng(kPlaceholder);
    static std::atomic<int> counter{0};
    const bool first = placeholderName_.isEmpty();
    if (first) placeholderName_ = QStringLiteral("placeholder-%1").arg(++counter);
    InsertSharedPicture(cursor_, placeholderName_, kPlaceholder, size, kPlaceholderPng, first);
    return;
  }
  // The budget counts decoded pixels, not the size shown.
  picturePixels_ += qint64(image.width()) * image.height();
  ++stats_.pictures;
  // PNG and JPEG keep their bytes as read; InsertPicture encodes other kinds as PNG.
  const bool keepBytes = picture.kind == PictureKind::Png || picture.kind == PictureKind::Jpeg;
  InsertPicture(cursor_, image, size, keepBytes ? QByteArray::fromStdString(picture.bytes) : QByteArray(),
                picture.kind == PictureKind::Jpeg);
}

// Words that open a destination. False when the word is not one.
bool Reader::DestinationWord(const std::string& w) {
  Group& g = Cur();
  static const char* const kSkipped[] = {"stylesheet",   "info",      "listtable", "listoverridetable",
                                         "rsidtbl",      "xmlnstbl",  "themedata", "colorschememapping",
                                         "latentstyles", "datastore", "header",    "headerl",
                                         "headerr",      "headerf",   "footer",    "footerl",
                                         "footerr",      "footerf",   "pn",        "nonshppict",
                                         "objdata",      "objclass",  "fldinst",   "footnote",
                                         "annotation",   "pgdsctbl",  "revtbl",    "filetbl",
                                         "generator",    "xe",        "tc",        "txe",
                                         "private",      "userprops", "docvar",    "listpicture",
                                         "picprop",      "blipuid",   "bkmkstart", "bkmkend",
                                         "atnid",        "atnauthor", "template",  "mmathPr",
                                         "pnseclvl",     "shpgrp"};
  for (const char* s : kSkipped) {
    if (w == s) {
      g.dest = Dest::Skip;
      ++stats_.skippedDestinations;
      return true;
    }
  }
  if (w == "fonttbl") {
    g.dest = Dest::FontTable;
  } else if (w == "colortbl") {
    g.dest = Dest::ColourTable;
    red_ = green_ = blue_ = -1;
  } else if (w == "pict") {
    // A \pict nested in a picture is skipped, so its data cannot mix into the outer picture's
    // bytes.
    if (g.dest == Dest::Picture) {
      g.dest = Dest::Skip;
      return true;
    }
    g.dest = Dest::Picture;
    // This group's closing brace finishes the picture in CloseGroup.
    g.ownsPicture = true;
    picture_ = PictureData();
    nibble_ = -1;
  } else if (w == "shp") {
    // \shp leaves the destination as it is; it only starts a shape with no picture shown yet.
    shapeShown_ = false;
    shapeName_.clear();
  } else if (w == "shpinst") {
    g.dest = Dest::ShapeInstance;
  } else if (w == "sn") {
    // Shape names and values are read only inside \shpinst; elsewhere they are skipped.
    g.dest = g.dest == Dest::ShapeInstance ? Dest::ShapeName : Dest::Skip;
    if (g.dest == Dest::ShapeName) shapeName_.clear();
  } else if (w == "sv") {
    g.dest = g.dest == Dest::ShapeInstance ? Dest::ShapeValue : Dest::Skip;
  } else if (w == "shprslt") {
    // A shape whose "pib" picture was shown skips its result, so the picture does not appear
    // twice.
    if (shapeShown_) g.dest = Dest::Skip;
  } else if (w == "shppict" || w == "field" || w == "fldrslt" || w == "pntext" || w == "listtext" || w == "result" ||
             w == "object" || w == "shptxt" || w == "ud" || w == "upr") {
    // Containers whose content is shown as it stands.
  } else {
    // false lets ControlWord treat the word as a format or, after \*, skip the group.
    return false;
  }
  return true;
}

void Reader::ControlWord(const std::string& w, bool hasParam, int param) {
  Group& g = Cur();
  if (ucSkip_ > 0 && g.dest == Dest::Text) {
    --ucSkip_;
    return;
  }
  if (g.dest == Dest::Skip) return;
  // After \*, the first word must open a known destination, else the whole group is skipped.
  if (g.ignorable) {
    g.ignorable = false;
    if (!DestinationWord(w)) {
      g.dest = Dest::Skip;
      ++stats_.skippedDestinations;
    }
    return;
  }
  if (DestinationWord(w)) return;
  const int p = hasParam ? param : 0;
  // A toggle with no parameter turns on; \b0 turns off.
  const bool on = !hasParam || param != 0;

  switch (g.dest) {
    case Dest::FontTable:
      if (w == "f") {
        FlushBytes();
        if (fontNumber_ >= 0) FinishFont();
        fontNumber_ = p;
      } else if (w == "fcharset") {
        fontCodePage_ = CodePageOfCharset(p);
        // A symbol charset makes this font's bytes read as Latin, with the bullet mapped.
        fontSymbol_ = p == 2;
      } else if (w == "cpg") {
        fontCodePage_ = p;
      } else if (w == "u") {
        FlushBytes();
        fontName_ += QString(QChar(static_cast<char16_t>(p < 0 ? p + 65536 : p))).toStdString();
        ucSkip_ = g.uc;
      }
      return;
    case Dest::ColourTable:
      // Values are stored as given; FinishColour clamps them.
      if (w == "red") red_ = p;
      if (w == "green") green_ = p;
      if (w == "blue") blue_ = p;
      return;
    case Dest::Picture:
      if (w == "pngblip") picture_.kind = PictureKind::Png;
      if (w == "jpegblip") picture_.kind = PictureKind::Jpeg;
      if (w == "dibitmap") picture_.kind = PictureKind::Dib;
      if (w == "wbitmap") picture_.kind = PictureKind::Ddb;
      if (w == "wmetafile") picture_.kind = PictureKind::Wmf;
      if (w == "emfblip") picture_.kind = PictureKind::Emf;
      // Sizes are clamped here, and DisplaySize caps the shown size again.
      if (w == "picw") picture_.picw = Clamp(p, 0, 1'000'000);
      if (w == "pich") picture_.pich = Clamp(p, 0, 1'000'000);
      if (w == "picwgoal") picture_.goalw = Clamp(p, 0, 1'000'000);
      if (w == "pichgoal") picture_.goalh = Clamp(p, 0, 1'000'000);
      if (w == "picscalex") picture_.scalex = Clamp(p, 1, 1000);
      if (w == "picscaley") picture_.scaley = Clamp(p, 1, 1000);
      return;
    case Dest::ShapeInstance:
    case Dest::ShapeName:
    case Dest::ShapeValue:
    case Dest::Skip:
      return;
    case Dest::Text:
      break;
  }

  // Document.
  if (w == "ansicpg") {
    // \ansicpg0 or a negative page keeps the current page.
    if (p > 0) ansiCodePage_ = p;
    return;
  }
  if (w == "deff") {
    defaultFont_ = p;
    return;
  }
  if (w == "uc") {
    g.uc = Clamp(p, 0, 10);
    return;
  }
  if (w == "u") {
    FlushBytes();
    int code = p;
    if (code < 0) code += 65536;
    // Code 0 inserts nothing but still sets the skip count.
    if (code > 0 && code < 65536) AppendText(QString(QChar(static_cast<char16_t>(code))));
    // The next uc units are the fallback for readers without Unicode, and are skipped.
    ucSkip_ = g.uc;
    return;
  }

  // Character formats.
  CharState& c = g.chr;
  if (w == "plain") {
    // \plain resets characters to the defaults: 12 point, no font, no colour.
    c = CharState();
    return;
  }
  if (w == "b")
    c.bold = on;
  else if (w == "i")
    c.italic = on;
  else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth" || w == "uldash")
    c.underline = on;
  else if (w == "ulnone")
    c.underline = false;
  else if (w == "strike" || w == "striked")
    c.strike = on;
  else if (w == "v")
    c.hidden = on;
  else if (w == "f")
    c.font = p;
  else if (w == "fs")
    c.halfPoints = Clamp(hasParam ? p : 24, 2, 3276);
  else if (w == "cf")
    c.foreground = Clamp(p, 0, kMaxColours);
  else if (w == "cb" || w == "highlight" || w == "chcbpat")
    c.background = Clamp(p, 0, kMaxColours);
  else if (w == "super")
    c.vertical = 1;
  else if (w == "sub")
    c.vertical = 2;
  else if (w == "nosupersub")
    c.vertical = 0;
  else if (w == "up")
    c.vertical = p > 0 ? 1 : 0;
  else if (w == "dn")
    c.vertical = p > 0 ? 2 : 0;
  // Paragraph formats.
  else if (w == "pard") {
    // \pard resets the paragraph format, \intbl included, so a paragraph after a table leaves it
    // unless it says \intbl again.
    g.para = ParaState();
  } else if (w == "ql")
    g.para.align = 0;
  else if (w == "qc")
    g.para.align = 1;
  else if (w == "qr")
    g.para.align = 2;
  else if (w == "qj" || w == "qd")
    g.para.align = 3;
  else if (w == "li")
    g.para.left = Clamp(p, -kMaxTwips, kMaxTwips);
  else if (w == "ri")
    g.para.right = Clamp(p, -kMaxTwips, kMaxTwips);
  else if (w == "fi")
    g.para.first = Clamp(p, -kMaxTwips, kMaxTwips);
  else if (w == "sb")
    g.para.before = Clamp(p, 0, kMaxTwips);
  else if (w == "sa")
    g.para.after = Clamp(p, 0, kMaxTwips);
  else if (w == "sl")
    g.para.spacing = Clamp(p, -kMaxTwips, kMaxTwips);
  else if (w == "slmult")
    g.para.spacingMultiple = p != 0;
  else if (w == "tqr")
    g.para.nextTabKind = 2;
  else if (w == "tqc")
    g.para.nextTabKind = 1;
  else if (w == "tqdec")
    g.para.nextTabKind = 3;
  else if (w == "tx") {
    // At most 64 stops per paragraph; further \tx words are ignored but still reset the kind.
    if (g.para.tabs.size() < 64) {
      static const QTextOption::TabType kKinds[] = {QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab,
                                                    QTextOption::DelimiterTab};
      // The kind from a preceding \tq word applies to this stop only; a decimal stop aligns on
      // '.'.
      const int kind = g.para.nextTabKind;
      g.para.tabs.append(
          QTextOption::Tab(Clamp(p, 0, kMaxTwips) / 15.0, kKinds[kind], kind == 3 ? QChar('.') : QChar()));
    }
    g.para.nextTabKind = 0;
  } else if (w == "intbl")
    g.para.inTable = true;
  // Tables.
  else if (w == "trowd") {
    // \trowd starts a new row definition; a table already open keeps its columns.
    rowCells_ = 0;
    cellRight_.clear();
  } else if (w == "cellx") {
    if (rowCells_ < kMaxTableColumns) {
      // Right edges are kept as given, up to four times the twip cap.
      cellRight_.push_back(Clamp(p, 0, kMaxTwips * 4));
      ++rowCells_;
    }
  } else if (w == "cell")
    EndCell();
  else if (w == "row")
    EndRow();
  else if (w == "nestcell")
    AppendText(QStringLiteral("\t"));
  else if (w == "nestrow")
    AppendText(QString(QChar(0x2028)));
  // Breaks and special characters.
  else if (w == "par" || w == "page")
    EndParagraph();
  else if (w == "line") {
    // \line is a break inside the paragraph (U+2028), not a new block.
    FlushBytes();
    AppendText(QString(QChar(0x2028)));
  } else if (w == "tab") {
    FlushBytes();
    AppendText(QStringLiteral("\t"));
  } else {
    // Named characters map to fixed code points.
    static const std::pair<const char*, char16_t> kSpecial[] = {
        {"bullet", 0x2022},  {"endash", 0x2013},    {"emdash", 0x2014},    {"lquote", 0x2018},
        {"rquote", 0x2019},  {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C}};
    for (const auto& [name, ch] : kSpecial) {
      if (w == name) {
        FlushBytes();
        AppendText(QString(QChar(ch)));
        return;
      }
    }
  }
}

void Reader::ControlSymbol(char c) {
  Group& g = Cur();
  // \* marks the group, so its next control word is checked as a destination.
  if (c == '*') {
    g.ignorable = true;
    return;
  }
  if (c == '\'') {
    // \'hh needs two hex digits; when only the first is valid, that digit is consumed and nothing
    // is added.
    int hi = pos_ < in_.size() ? HexValue(in_[pos_]) : -1;
    int lo = pos_ + 1 < in_.size() ? HexValue(in_[pos_ + 1]) : -1;
    if (hi < 0 || lo < 0) {
      if (hi >= 0) ++pos_;
      return;
    }
    pos_ += 2;
    if (ucSkip_ > 0) {
      --ucSkip_;
      return;
    }
    // Bytes outside text and the font table are dropped.
    if (g.dest == Dest::Text || g.dest == Dest::FontTable) AppendBytes(static_cast<char>(hi * 16 + lo));
    return;
  }
  if (ucSkip_ > 0 && g.dest == Dest::Text) {
    --ucSkip_;
    return;
  }
  if (c == '\\' || c == '{' || c == '}') {
    // Escaped braces and backslash are plain bytes to the current destination, so in picture data
    // they count as bad hex digits.
    TextByte(static_cast<unsigned char>(c));
    return;
  }
  if (g.dest != Dest::Text) return;
  if (c == '~') {
    FlushBytes();
    AppendText(QString(QChar(0x00A0)));
  } else if (c == '_') {
    FlushBytes();
    AppendText(QString(QChar(0x2011)));
  } else if (c == '\n' || c == '\r') {
    // A backslash before a line break ends the paragraph.
    EndParagraph();
  }
}

void Reader::TextByte(unsigned char c) {
  Group& g = Cur();
  switch (g.dest) {
    case Dest::Text:
      if (ucSkip_ > 0) {
        --ucSkip_;
        return;
      }
      // A literal tab is a tab character, not a byte to decode.
      if (c == '\t') {
        FlushBytes();
        AppendText(QStringLiteral("\t"));
        return;
      }
      AppendBytes(static_cast<char>(c));
      return;
    case Dest::FontTable:
      if (ucSkip_ > 0) {
        --ucSkip_;
      } else if (c == ';') {
        FlushBytes();
        FinishFont();
      } else {
        AppendBytes(static_cast<char>(c));
      }
      return;
    case Dest::ColourTable:
      // Only ';' matters here, where it closes the colour entry; other bytes are ignored.
      if (c == ';') FinishColour();
      return;
    case Dest::Picture: {
      const int v = HexValue(static_cast<char>(c));
      if (v < 0) {
        // Whitespace between hex digits is normal; anything else is counted as damage and skipped.
        if (c != ' ' && c != '\t') ++stats_.badHexDigits;
        return;
      }
      if (nibble_ < 0) {
        nibble_ = v;
      } else {
        // Two digits make one byte; a lone digit at the picture's end is dropped.
        picture_.bytes.push_back(static_cast<char>(nibble_ * 16 + v));
        nibble_ = -1;
      }
      return;
    }
    case Dest::ShapeName:
      // Names are cut at 64 bytes; "pib" still matches.
      if (shapeName_.size() < 64) shapeName_.push_back(static_cast<char>(c));
      return;
    default:
      return;
  }
}

ReadStats ReadPlainText(std::string_view bytes, QTextDocument& document) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  // Any UTF-8 error sends the whole input through 1252 instead, so text with one legacy byte still
  // reads.
  if (utf8.hasError()) {
    CodePageDecoder decoder;
    text = decoder.Decode(bytes, 1252);
  }
  // CRLF first, then a lone CR, so each line end becomes exactly one paragraph.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // NUL characters are removed before insertion.
  text.remove(QChar(0));
  QTextCursor cursor(&document);
  cursor.insertText(text);
  ReadStats stats;
  stats.characters = std::max(0, document.characterCount() - 1);
  return stats;
}

}  // namespace

ReadStats ReadRtf(std::string_view bytes, QTextDocument& document) {
  // The document is cleared on both paths.
  document.clear();
  size_t start = 0;
  while (start < bytes.size() &&
         (bytes[start] == ' ' || bytes[start] == '\r' || bytes[start] == '\n' || bytes[start] == '\t'))
    ++start;
  // Leading whitespace is allowed; anything else before "{\rtf" makes the input plain text.
  if (bytes.substr(start, 5) != "{\\rtf") return ReadPlainText(bytes, document);
  // The reader sees the input from the opening brace on.
  Reader reader(bytes.substr(start), document);
  return reader.Run();
}

}  // namespace platform::rtf
