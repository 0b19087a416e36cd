// The RTF writer and the angle-bracket filter: what is written reads back the same, a second
// write-read pass changes nothing, and no raw '<' or '>' ever reaches the output. Reading alone
// is covered by rtf_reader_test.cpp.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <string>

#include "platform/controls/rtf_document.h"
#include "platform/controls/rtf_reader.h"
#include "platform/controls/rtf_writer.h"
#include "platform/core/rtf_filter.h"
#include "tests/platform/controls/rtf_test_support.h"

namespace {

using platform::rtf::FilterAngleBrackets;
using platform::rtf::ReadRtf;
using platform::rtf::WriteRtf;
using rtf_test::Fixture;

// Reads the RTF into a document and writes that document back out, giving the bytes of one pass.
std::string ReadAndWrite(const std::string& rtf) {
  QTextDocument doc;
  ReadRtf(rtf, doc);
  return WriteRtf(doc);
}

// The first pass turns each fixture into the writer's own form; writing that form again must give
// the same bytes, and both must read back to the same text.
TEST(RtfWriter, ASecondWriteReadPassChangesNothing) {
  for (const char* name : {"vietnamese_cp1258.rtf", "chinese_gbk.rtf", "formats.rtf", "lists.rtf", "table.rtf",
                           "word_processor.rtf", "pictures.rtf", "angle_brackets.rtf"}) {
    // Fixtures go through the angle-bracket filter first, as the writer's output must pass it
    // anyway.
    const std::string first = ReadAndWrite(FilterAngleBrackets(Fixture(name)));
    const std::string second = ReadAndWrite(first);
    EXPECT_EQ(first, second) << name;
    QTextDocument a, b;
    ReadRtf(FilterAngleBrackets(Fixture(name)), a);
    // The text from the filtered original and from the first pass's output are compared, so the
    // writer loses no text.
    ReadRtf(first, b);
    EXPECT_EQ(a.toPlainText(), b.toPlainText()) << name;
  }
}

// Brackets, braces, backslash, accented, Vietnamese, Chinese and a character outside the BMP must
// all be written as plain ASCII escapes and read back unchanged.
TEST(RtfWriter, WritesTextAsEscapesAndNeverARawAngleBracket) {
  QTextDocument doc;
  const QString text = QString::fromUtf16(u"a<b>c {x} \\ é Việt 实验 \U0001F600\ttab");
  QTextCursor(&doc).insertText(text);
  const std::string rtf = WriteRtf(doc);
  EXPECT_EQ(rtf.find('<'), std::string::npos);
  EXPECT_EQ(rtf.find('>'), std::string::npos);
  // Every byte is below 0x80, so nothing non-ASCII is written raw.
  for (unsigned char c : rtf) EXPECT_LT(c, 0x80);
  EXPECT_NE(rtf.find("\\u233?"), std::string::npos);
  // U+1F600 is written as two signed 16-bit halves: 0xD83D = 55357, and 55357 − 65536 = −10179;
  // 0xDE00 = 56832, and 56832 − 65536 = −8704.
  EXPECT_NE(rtf.find("\\u-10179?\\u-8704?"), std::string::npos);
  QTextDocument back;
  ReadRtf(rtf, back);
  EXPECT_EQ(back.toPlainText(), text);
}

// Sets one block format and one character format with every property the writer is expected to
// keep, then checks each one after a write and read.
TEST(RtfWriter, KeepsCharacterAndParagraphFormats) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  QTextBlockFormat block;
  block.setAlignment(Qt::AlignRight);
  block.setLeftMargin(30);
  block.setTextIndent(-10);
  block.setTopMargin(4);
  block.setLineHeight(200, QTextBlockFormat::ProportionalHeight);
  block.setTabPositions({QTextOption::Tab(100, QTextOption::CenterTab)});
  cursor.setBlockFormat(block);
  QTextCharFormat run;
  run.setFontFamilies({"DejaVu Serif"});
  run.setFontPointSize(14);
  run.setFontWeight(QFont::Bold);
  run.setFontItalic(true);
  run.setFontUnderline(true);
  run.setForeground(QColor(10, 20, 30));
  run.setBackground(QColor(200, 210, 220));
  run.setVerticalAlignment(QTextCharFormat::AlignSubScript);
  cursor.insertText("styled", run);

  QTextDocument back;
  // Writes and reads in one step; the checks below run on the document read back.
  ReadRtf(WriteRtf(doc), back);
  const QTextBlockFormat b = back.begin().blockFormat();
  EXPECT_EQ(b.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
  EXPECT_DOUBLE_EQ(b.leftMargin(), 30);
  EXPECT_DOUBLE_EQ(b.textIndent(), -10);
  EXPECT_DOUBLE_EQ(b.topMargin(), 4);
  EXPECT_DOUBLE_EQ(b.lineHeight(), 200);
  ASSERT_EQ(b.tabPositions().size(), 2);  // the hanging indent's own stop comes first
  EXPECT_EQ(b.tabPositions()[1].type, QTextOption::CenterTab);
  const QTextCharFormat f = back.begin().begin().fragment().charFormat();
  EXPECT_EQ(f.fontFamilies().toStringList().value(0), "DejaVu Serif");
  EXPECT_DOUBLE_EQ(f.fontPointSize(), 14);
  EXPECT_EQ(f.fontWeight(), QFont::Bold);
  EXPECT_TRUE(f.fontItalic());
  EXPECT_TRUE(f.fontUnderline());
  EXPECT_EQ(f.foreground().color(), QColor(10, 20, 30));
  EXPECT_EQ(f.background().color(), QColor(200, 210, 220));
  EXPECT_EQ(f.verticalAlignment(), QTextCharFormat::AlignSubScript);
}

// A disc list of two items, then a plain block, then a decimal list; they read back as marker text
// and a tab, the same form the reader gives lists.
TEST(RtfWriter, WritesListsAsTheirMarkers) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  cursor.createList(QTextListFormat::ListDisc);
  cursor.insertText("one");
  cursor.insertBlock();
  cursor.insertText("two");
  // The new block gets an empty block format, so it leaves the first list before the second one is
  // made.
  cursor.insertBlock(QTextBlockFormat());
  cursor.createList(QTextListFormat::ListDecimal);
  cursor.insertText("first");
  QTextDocument back;
  ReadRtf(WriteRtf(doc), back);
  EXPECT_EQ(back.toPlainText(), QString::fromUtf16(u"•\tone\n•\ttwo\n1.\tfirst"));
}

// A 2×3 table with fixed column widths sits between two paragraphs; its shape, its text and a
// width must survive a write and read.
TEST(RtfWriter, WritesTablesThatReadBackCellByCell) {
  QTextDocument doc;
  QTextCursor cursor(&doc);
  cursor.insertText("above");
  QTextTableFormat format;
  format.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 80),
                                    QTextLength(QTextLength::FixedLength, 120),
                                    QTextLength(QTextLength::FixedLength, 60)});
  QTextTable* table = cursor.insertTable(2, 3, format);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c) table->cellAt(r, c).firstCursorPosition().insertText(QString("r%1c%2").arg(r).arg(c));
  // A cursor at the root frame's end puts "below" after the table, not inside its last cell.
  cursor = doc.rootFrame()->lastCursorPosition();
  cursor.insertText("below");

  QTextDocument back;
  ReadRtf(WriteRtf(doc), back);
  QTextTable* read = rtf_test::FirstTable(back);
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->rows(), 2);
  ASSERT_EQ(read->columns(), 3);
  EXPECT_EQ(back.toPlainText(), doc.toPlainText());
  EXPECT_DOUBLE_EQ(read->format().columnWidthConstraints()[1].rawValue(), 120);
}

// A 3×2 image inserted with only a display size is written as PNG; a JPEG inserted with its own
// bytes is written as JPEG. Both keep their stored bytes through a write and read.
TEST(RtfWriter, KeepsPictureBytesAndSizes) {
  QImage image(3, 2, QImage::Format_RGB32);
  image.fill(QColor(12, 34, 56));
  image.setPixelColor(2, 1, QColor(200, 100, 0));
  QByteArray jpeg;
  {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The buffer closes at the end of this scope, before its bytes are used.
    image.save(&buffer, "JPEG");
  }
  QTextDocument doc;
  QTextCursor cursor(&doc);
  platform::rtf::InsertPicture(cursor, image, QSize(30, 20));
  platform::rtf::InsertPicture(cursor, QImage::fromData(jpeg), QSize(), jpeg, true);
  const std::string rtf = WriteRtf(doc);
  // A 3×2 image shown at 30×20 gives picw 3 and pich 2, with display goals of 450 and 300 twips,
  // 15 twips per display unit.
  EXPECT_NE(rtf.find("\\pngblip\\picw3\\pich2\\picwgoal450\\pichgoal300"), std::string::npos);
  EXPECT_NE(rtf.find("\\jpegblip"), std::string::npos);

  QTextDocument back;
  ReadRtf(rtf, back);
  const auto original = rtf_test::Pictures(doc);
  const auto pictures = rtf_test::Pictures(back);
  ASSERT_EQ(pictures.size(), 2u);
  // Converting the decoded PNG back to RGB32 lets it be compared pixel for pixel with the source
  // image.
  EXPECT_EQ(pictures[0].image.convertToFormat(QImage::Format_RGB32), image);
  EXPECT_EQ(pictures[0].format.width(), 30);
  EXPECT_EQ(pictures[0].format.height(), 20);
  // Both pictures must carry the same stored-bytes property as they had before writing, whether it
  // was set on insert or not.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(pictures[i].format.property(platform::rtf::kPictureBytesProperty).toByteArray(),
              original[i].format.property(platform::rtf::kPictureBytesProperty).toByteArray());
  }
}

// Each case gives the input, the filtered output and whether a bracket was replaced; escapes stay
// as they are, binary data turns into hex, and NUL bytes are removed.
TEST(RtfFilter, ReplacesAngleBracketsButNotEscapesOrBinaryData) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
    bool converted;
  };
  // The binary case is built with an explicit length of 16 because its literal holds a NUL byte.
  const Case cases[] = {
      {"raw brackets", "{\\rtf1 a<b>c}", "{\\rtf1 a[b]c}", true},
      {"escaped brackets stay", "{\\rtf1 \\'3c\\u60?}", "{\\rtf1 \\'3c\\u60?}", false},
      {"bracket after a backslash", "a\\<b", "a\\[b", true},
      {"binary data becomes hex", std::string("{\\pict\\bin3 <\0>}", 16), "{\\pict 3c003e }", false},
      {"a word that only starts like bin", "\\binx3 <", "\\binx3 [", true},
      {"a bin count beyond the end", "\\bin99 ab", " 6162 ", false},
      {"NUL bytes are dropped", std::string("a\0b", 3), "ab", false},
  };
  for (const Case& c : cases) {
    // The flag starts as the opposite of the expected value, so the check proves the filter wrote
    // it.
    bool converted = !c.converted;
    EXPECT_EQ(FilterAngleBrackets(c.in, &converted), c.out) << c.name;
    EXPECT_EQ(converted, c.converted) << c.name;
  }
}

// The fixture holds raw brackets in its text and a binary picture whose bytes include '<' and '>';
// the text brackets become square ones while the picture's bytes survive as hex.
TEST(RtfFilter, KeepsABinaryPictureWholeWhileFilteringTheText) {
  bool converted = false;
  const std::string filtered = FilterAngleBrackets(Fixture("angle_brackets.rtf"), &converted);
  EXPECT_TRUE(converted);
  // No '<', '>' or NUL byte may be left anywhere in the filtered output.
  EXPECT_EQ(filtered.find_first_of(std::string("<>\0", 3)), std::string::npos);
  QTextDocument doc;
  ReadRtf(filtered, doc);
  // The raw brackets in the text became square ones; the escaped bracket still reads back as '<'.
  EXPECT_TRUE(doc.toPlainText().startsWith("Voltage [5 V] and < escaped>"));
  const auto pictures = rtf_test::Pictures(doc);
  ASSERT_EQ(pictures.size(), 1u);
  // 0x3C and 0x3E are the bytes of '<' and '>', so these pixel colours prove the picture's binary
  // bytes came through unfiltered.
  EXPECT_EQ(pictures[0].image.pixelColor(0, 0), QColor(0x3C, 0x3E, 0x3C));
  EXPECT_EQ(pictures[0].image.pixelColor(1, 0), QColor(0x3E, 0x3C, 0x3E));
}

}  // namespace
