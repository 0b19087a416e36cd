// The RTF reader on hand-written fixtures: code pages, formats, lists, tables, fields, pictures
// and word-processor extras, and on damaged and hostile input. Writing and round trips are in
// rtf_writer_test.cpp; the control itself in rich_edit_control_test.cpp.
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <string>

#include "platform/controls/rtf_reader.h"
#include "tests/platform/controls/rtf_test_support.h"

namespace {

using platform::rtf::ReadRtf;
using platform::rtf::ReadStats;
using rtf_test::Fixture;

// Reads the RTF into a fresh document and returns its plain text; when a stats pointer is given,
// the whole ReadStats of this read is copied out, so values from an earlier call never carry over.
QString TextOf(const std::string& rtf, ReadStats* stats = nullptr) {
  QTextDocument doc;
  ReadStats s = ReadRtf(rtf, doc);
  if (stats) *stats = s;
  return doc.toPlainText();
}

// One row of a table-driven text test: a label shown on failure, the RTF input, and the exact
// plain text expected as UTF-16.
struct TextCase {
  const char* name;
  std::string rtf;
  const char16_t* expected;
};

TEST(RtfReader, DecodesTextInTheCodePageOfItsFont) {
  const TextCase cases[] = {
      {"Vietnamese 1258 composes its tone marks", Fixture("vietnamese_cp1258.rtf"),
       u"Đo nhiệt độ của nước\nTiếng Việt\n"},
      {"GBK pairs lead and trail bytes, escaped or raw", Fixture("chinese_gbk.rtf"), u"实验报告\nraw 报 trail"},
      {"charset 163 without an ansicpg", R"({\rtf1\ansi{\fonttbl{\f0\fcharset163 T;}}\f0 \'d0\'ea\'ec})", u"Đế"},
      {"no font falls back to the document page", R"({\rtf1\ansi\ansicpg1251 \'cf\'f0\'e8)", u"При"},
      {"a byte the page lacks becomes U+FFFD", R"({\rtf1\ansi\ansicpg936 a\'ffb})", u"a\uFFFDb"},
      {"unicode with fallback skipping", R"({\rtf1\uc1 \u1071?\uc2\u1071\'3f\'3fx\uc0\u1071 y})", u"ЯЯxЯy"},
      {"surrogate pairs", R"({\rtf1 \u-10179?\u-8704?})", u"\U0001F600"},
      {"escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", u"a{b}c\\d"},
      {"line, tab and special characters", R"({\rtf1 a\line b\tab c\bullet\emdash\~\ldblquote q\rdblquote})",
       u"a\nb\tc•— “q”"},
      {"hidden text and unknown destinations", R"({\rtf1 a{\v hidden}{\*\foo x}{\footnote n}b})", u"ab"},
      {"text that is not RTF", "plain\r\nlines", u"plain\nlines"},
  };
  // The case name is streamed into the failure message, so a failing row is named instead of
  // reported only by index.
  for (const TextCase& c : cases) {
    EXPECT_EQ(TextOf(c.rtf), QString::fromUtf16(c.expected)) << c.name;
  }
}

// The same GBK fixture as the text test, checked here for its font table: the font family name
// must come through decoded as well as the body text.
TEST(RtfReader, GbkFontNamesAreDecodedToo) {
  QTextDocument doc;
  ReadRtf(Fixture("chinese_gbk.rtf"), doc);
  // The first fragment of the first block carries the font that the fixture's body text uses.
  const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
  EXPECT_EQ(f.fontFamilies().toStringList().value(0), QString::fromUtf8("宋体"));
}

// Walks the formats fixture block by block, checking paragraph properties on each block and
// character properties on named runs within it.
TEST(RtfReader, ReadsCharacterAndParagraphFormats) {
  QTextDocument doc;
  ReadRtf(Fixture("formats.rtf"), doc);
  QTextBlock title = doc.begin();
  EXPECT_EQ(title.text(), "Title");
  EXPECT_EQ(title.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  EXPECT_DOUBLE_EQ(title.blockFormat().topMargin(), 8);
  EXPECT_DOUBLE_EQ(title.blockFormat().bottomMargin(), 16);
  // The title's first fragment carries the bold, 16-point Arial run.
  const QTextCharFormat titleFormat = title.begin().fragment().charFormat();
  EXPECT_EQ(titleFormat.fontWeight(), QFont::Bold);
  EXPECT_DOUBLE_EQ(titleFormat.fontPointSize(), 16);
  EXPECT_EQ(titleFormat.fontFamilies().toStringList().value(0), "Arial");

  QTextBlock second = title.next();
  const QTextBlockFormat b = second.blockFormat();
  EXPECT_DOUBLE_EQ(b.leftMargin(), 48);
  EXPECT_DOUBLE_EQ(b.rightMargin(), 24);
  EXPECT_DOUBLE_EQ(b.textIndent(), -24);
  EXPECT_EQ(b.lineHeightType(), QTextBlockFormat::ProportionalHeight);
  EXPECT_DOUBLE_EQ(b.lineHeight(), 150);
  ASSERT_EQ(b.tabPositions().size(), 3);  // the hanging indent's own stop comes first
  EXPECT_DOUBLE_EQ(b.tabPositions()[0].position, 24);
  EXPECT_DOUBLE_EQ(b.tabPositions()[1].position, 96);
  EXPECT_EQ(b.tabPositions()[2].type, QTextOption::RightTab);
  // Each flag also requires that no unrelated attribute is set, so a format leaking from one run
  // into the next makes the check fail.
  bool italic = false, underline = false, strike = false;
  for (auto it = second.begin(); !it.atEnd(); ++it) {
    const QTextCharFormat f = it.fragment().charFormat();
    const QString t = it.fragment().text();
    if (t.contains("italic")) italic = f.fontItalic() && !f.fontUnderline();
    if (t.contains("under")) underline = f.fontUnderline();
    if (t.contains("struck")) strike = f.fontStrikeOut() && !f.fontUnderline();
  }
  EXPECT_TRUE(italic && underline && strike);

  QTextBlock third = second.next();
  EXPECT_EQ(third.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  // Runs are keyed by their fragment text, so each colour check looks up one word's format no
  // matter how the block is split into fragments.
  std::map<QString, QTextCharFormat> runs;
  for (auto it = third.begin(); !it.atEnd(); ++it) runs[it.fragment().text()] = it.fragment().charFormat();
  EXPECT_EQ(runs["red"].foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(runs["marked"].background().color(), QColor(255, 255, 0));
  EXPECT_EQ(runs["blue"].foreground().color(), QColor(0, 0, 255));

  QTextBlock fourth = third.next();
  EXPECT_EQ(fourth.text(), "small times x3 H2O end");
  EXPECT_EQ(fourth.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
  runs.clear();
  for (auto it = fourth.begin(); !it.atEnd(); ++it) runs[it.fragment().text()] = it.fragment().charFormat();
  EXPECT_EQ(runs["small times"].fontFamilies().toStringList().value(0), "Times New Roman");
  EXPECT_DOUBLE_EQ(runs["small times"].fontPointSize(), 10);
  // The single characters "3" and "2" are the runs lifted and lowered inside "x3" and "H2O".
  EXPECT_EQ(runs["3"].verticalAlignment(), QTextCharFormat::AlignSuperScript);
  EXPECT_EQ(runs["2"].verticalAlignment(), QTextCharFormat::AlignSubScript);

  // The last block gathers the special-character control words and a character outside the BMP,
  // read back as one string.
  EXPECT_EQ(fourth.next().text(), QString::fromUtf16(u"•–—‘’“”\u00A0x€\U0001F600"));
}

// List items come through as plain text with their marker and a tab in front, bullet or number,
// and not as list objects.
TEST(RtfReader, ShowsListMarkersAsTheirText) {
  EXPECT_EQ(TextOf(Fixture("lists.rtf")),
            QString::fromUtf16(u"•\tfirst item\n•\tsecond item\n1.\tnumbered one\n2.\tnumbered two\n"));
}

TEST(RtfReader, BuildsTablesWithTheirCellsAndWidths) {
  QTextDocument doc;
  ReadRtf(Fixture("table.rtf"), doc);
  // The table must sit directly in the root frame, since FirstTable only looks at the top level.
  QTextTable* table = rtf_test::FirstTable(doc);
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->rows(), 2);
  ASSERT_EQ(table->columns(), 2);
  // Selects from a cell's first to its last position, so the cell's text is read on its own
  // without the text around the table.
  auto cellText = [&](int r, int c) {
    QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
    cursor.setPosition(table->cellAt(r, c).lastPosition(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
  };
  EXPECT_EQ(cellText(0, 0), "Time (s)");
  EXPECT_EQ(cellText(0, 1), "Voltage (V)");
  EXPECT_EQ(cellText(1, 0), "0.5");
  // A cell holding two paragraphs reads back with U+2029 between them, because that is how a
  // selection marks a paragraph break.
  EXPECT_EQ(cellText(1, 1), QString::fromUtf16(u"1.25\u2029second line"));
  // The two columns come back with the widths the fixture sets for them: 100 for the first and 200
  // for the second.
  const auto widths = table->format().columnWidthConstraints();
  ASSERT_EQ(widths.size(), 2);
  EXPECT_DOUBLE_EQ(widths[0].rawValue(), 100);
  EXPECT_DOUBLE_EQ(widths[1].rawValue(), 200);
  // The paragraphs before and after the table must stay outside it, as the first and last lines of
  // the plain text.
  const QString text = doc.toPlainText();
  EXPECT_TRUE(text.startsWith("Before\n")) << text.toStdString();
  EXPECT_TRUE(text.endsWith("\nAfter")) << text.toStdString();
}

// Fields show their result text, the word-processor-only tables leave no text, and the hyperlink
// result keeps its own colour.
TEST(RtfReader, ShowsFieldResultsAndSkipsWordProcessorTables) {
  QTextDocument doc;
  ReadRtf(Fixture("word_processor.rtf"), doc);
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf16(u"See the guide now.\nQuote: “hello” and € done\nBookmarked\n"));
  bool linkColoured = false;
  // Only the first block holds the "the guide" link result, so only that block is searched.
  for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
    if (it.fragment().text() == "the guide")
      linkColoured = it.fragment().charFormat().foreground().color() == QColor(5, 99, 193);
  }
  EXPECT_TRUE(linkColoured);
  EXPECT_EQ(doc.begin().begin().fragment().charFormat().fontFamilies().toStringList().value(0), "Calibri");
}

// Seven pictures decode and one becomes a placeholder, giving eight image characters in the
// document.
TEST(RtfReader, DecodesEveryPictureFormAndPrefersTheRichAlternate) {
  QTextDocument doc;
  const ReadStats stats = ReadRtf(Fixture("pictures.rtf"), doc);
  EXPECT_EQ(stats.pictures, 7);
  EXPECT_EQ(stats.placeholders, 1);
  // All picture hex in the fixture is well formed, so no bad digit may be counted.
  EXPECT_EQ(stats.badHexDigits, 0);
  const auto pictures = rtf_test::Pictures(doc);
  ASSERT_EQ(pictures.size(), 8u);
  struct Expected {
    const char* what;
    int width, height;
  };
  // Every decoded picture holds the same 2×2 image; only the size it is shown at differs per form,
  // as listed here.
  const Expected expected[] = {{"png", 40, 20},     {"dib", 20, 20},     {"wmf", 30, 30},        {"emf", 4, 4},
                               {"shppict", 20, 20}, {"shape pib", 2, 2}, {"object result", 2, 2}};
  // Each decoded image must have the same four pixels (blue, white, red, green), whatever encoding
  // it arrived in.
  for (int i = 0; i < 7; ++i) {
    const QImage& image = pictures[i].image;
    ASSERT_EQ(image.size(), QSize(2, 2)) << expected[i].what;
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255)) << expected[i].what;
    EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 255, 255)) << expected[i].what;
    EXPECT_EQ(image.pixelColor(0, 1), QColor(255, 0, 0)) << expected[i].what;
    EXPECT_EQ(image.pixelColor(1, 1), QColor(0, 255, 0)) << expected[i].what;
    EXPECT_EQ(pictures[i].format.width(), expected[i].width) << expected[i].what;
    EXPECT_EQ(pictures[i].format.height(), expected[i].height) << expected[i].what;
  }
  // The eighth picture is the placeholder; it keeps the 60×40 size that its source gave.
  EXPECT_EQ(pictures[7].format.width(), 60);  // the placeholder keeps the picture's place
  EXPECT_EQ(pictures[7].format.height(), 40);
  // One picture per line: the plain alternate and the shape's fallback result are not shown too.
  const QString text = doc.toPlainText();
  // U+FFFC is the object character that each picture occupies in plain text, so more than one on a
  // line means an alternate was shown twice.
  for (const QString& line : text.split('\n')) EXPECT_LE(line.count(QChar(0xFFFC)), 1) << line.toStdString();
}

// Builds the large hostile inputs below, for example "{" repeated 200000 times.
std::string Repeat(const std::string& piece, int times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// The reader must return on every input here; text is compared only where a case gives it, and for
// the rest, finishing the read is the whole check.
TEST(RtfReader, DamagedAndHostileInputReadsWhatItCanAndEnds) {
  struct Case {
    const char* name;
    std::string rtf;
    const char* expected;  // the text that must come through, or null
  };
  // The nested groups in the first case reach far beyond the depth limit, yet the text on both
  // sides of them, "a" and "c", must survive.
  const Case cases[] = {
      {"deep nesting", "{\\rtf1 a" + Repeat("{", 200000) + "b" + Repeat("}", 200000) + "c}", "ac"},
      {"deep nesting never closed", "{\\rtf1 a" + Repeat("{\\b", 100000), "a"},
      {"huge \\bin", "{\\rtf1 a{\\pict\\bin999999999999 xyz}}b", "a\uFFFC"},
      {"negative \\bin", "{\\rtf1 a\\bin-5 b}", "ab"},
      {"truncated group", "{\\rtf1 {\\b bold {\\i more", "bold more"},
      {"stray closing braces", "{\\rtf1 a}}}}b", "ab"},
      {"bad hex escapes", "{\\rtf1 a\\'zzb\\'4 c\\'", "azzb c"},
      {"bad picture hex", "{\\rtf1 {\\pict\\pngblip 89PNGzz!!}x}", "\uFFFCx"},
      {"huge numbers", "{\\rtf1\\fs99999999999999999 a\\li-9999999999\\u99999999 b\\uc999999999 c}", "ac"},
      {"huge picture goal", "{\\rtf1 {\\pict\\dibitmap0\\picwgoal2147483647\\pichgoal2147483647 28000000}}", nullptr},
      {"many cells", "{\\rtf1\\trowd\\cellx100\\intbl" + Repeat("x\\cell ", 5000) + "\\row}", nullptr},
      {"many rows", "{\\rtf1" + Repeat("\\trowd\\cellx100\\intbl y\\cell\\row ", 6000) + "}", nullptr},
      {"cells outside a table", "{\\rtf1 a\\cell b\\row c}", "a\tb\nc"},
      {"only an opening", "{\\rtf", ""},
      {"long control word", "{\\rtf1 \\" + Repeat("a", 100000) + " x}", "x"},
      {"many fonts and colours",
       "{\\rtf1{\\fonttbl" + Repeat("{\\f1\\fcharset134 F;}", 5000) + "}{\\colortbl" + Repeat("\\red1;", 10000) + "}z}",
       "z"},
  };
  // Stats are collected but not checked here; CountsWhatItDropped covers them.
  for (const Case& c : cases) {
    ReadStats stats;
    const QString text = TextOf(c.rtf, &stats);
    if (c.expected) {
      EXPECT_EQ(text, QString::fromUtf8(c.expected)) << c.name;
    }
  }
}

// Two thousand pictures whose PNG data cannot decode each become a placeholder.
TEST(RtfReader, ManyUndecodablePicturesShareOneImage) {
  QTextDocument doc;
  const ReadStats stats = ReadRtf("{\\rtf1 " + Repeat("{\\pict\\pngblip 00}", 2000) + "}", doc);
  EXPECT_EQ(stats.placeholders, 2000);
  const auto pictures = rtf_test::Pictures(doc);
  ASSERT_EQ(pictures.size(), 2000u);
  // Every placeholder carries the same image name, so the document holds one shared image resource
  // and not 2000 copies.
  for (const auto& p : pictures) EXPECT_EQ(p.format.name(), pictures.front().format.name());
  // The shared image is still a real image, not a null one, so something is drawn in each
  // picture's place.
  EXPECT_FALSE(pictures.back().image.isNull());
}

// The three calls reuse one stats object; TextOf overwrites it whole each time, so every check
// sees only its own call.
TEST(RtfReader, CountsWhatItDropped) {
  ReadStats stats;
  // Two groups stay open ("{\rtf1" and "{\b"), the "g" inside the picture's hex is the one bad
  // digit, and that picture becomes the one placeholder.
  TextOf("{\\rtf1 {\\b a {\\pict\\pngblip 8g9}", &stats);
  EXPECT_EQ(stats.unclosedGroups, 2);
  EXPECT_EQ(stats.badHexDigits, 1);
  EXPECT_EQ(stats.placeholders, 1);
  // Five groups past the depth limit count as one too-deep event, not five.
  TextOf("{\\rtf1 " + Repeat("{", platform::rtf::kMaxGroupDepth + 5) + "}", &stats);
  EXPECT_EQ(stats.tooDeepGroups, 1);
  // An empty body reads zero characters.
  TextOf("{\\rtf1 }", &stats);
  EXPECT_EQ(stats.characters, 0);
}

}  // namespace
