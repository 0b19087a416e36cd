// The rich-edit control on the offscreen platform: read-only and editable modes, loading and
// storing with the angle-bracket filter, files, find and replace, pictures at the selection, the
// context-menu hook, messages by handle, and a rendering under the build tree to look at. The
// RTF reader and writer themselves are covered by rtf_reader_test.cpp and rtf_writer_test.cpp.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <string>

#include "platform/controls/rich_edit_control.h"
#include "platform/core/rtf_filter.h"
#include "platform/core/text_file.h"
#include "platform/ui/control_messages.h"
#include "tests/platform/controls/rtf_test_support.h"
#include "tests/support/test_support.h"

namespace {

using platform::COleRichEditCtrl;
using rtf_test::Fixture;

// EM_SETREADONLY is sent by handle rather than through setReadOnly, so this checks that the
// message reaches the widget's read-only state. Keys clicked into the viewport must then leave the
// text as "start".
TEST(RichEditControl, ReadOnlyRefusesTypingAndEditableTakesIt) {
  COleRichEditCtrl control;
  control.resize(300, 200);
  control.show();
  control.LoadRtf("{\\rtf1 start}");
  platform::SendMessage(control.GetSafeHwnd(), platform::EM_SETREADONLY, 1);
  EXPECT_TRUE(control.isReadOnly());
  QTest::keyClicks(control.viewport(), "typed");
  EXPECT_EQ(control.toPlainText(), "start");

  // Clearing read-only is not enough on its own. The control needs focus and a caret at the end,
  // so that "ed" lands after "start" and gives "started".
  platform::SendMessage(control.GetSafeHwnd(), platform::EM_SETREADONLY, 0);
  control.setFocus();
  control.moveCursor(QTextCursor::End);
  QTest::keyClicks(&control, "ed");
  EXPECT_EQ(control.toPlainText(), "started");
}

// LoadRtf returns a positive count on success and sets converted when the angle-bracket filter
// changed the input. StoreRtf must then return those filtered bytes exactly, not a fresh rewrite
// of the document.
TEST(RichEditControl, StoresExactlyTheFilteredBytesUntilTheTextChanges) {
  COleRichEditCtrl control;
  bool converted = false;
  const std::string source = Fixture("angle_brackets.rtf");
  EXPECT_GT(control.LoadRtf(source, &converted), 0);
  EXPECT_TRUE(converted);
  const std::string stored = control.StoreRtf();
  EXPECT_EQ(stored, platform::rtf::FilterAngleBrackets(source));

  // A picture the control cannot show survives because the bytes are kept.
  const std::string withMetafile = "{\\rtf1 a{\\pict\\macpict 0102}{\\object{\\*\\objdata 0a0b}}}";
  // The control cannot show the macpict picture or the embedded object. Only because the loaded
  // bytes are kept does StoreRtf give back the same string.
  control.LoadRtf(withMetafile);
  EXPECT_EQ(control.StoreRtf(), withMetafile);

  // Editing the text drops the kept bytes, so StoreRtf now writes from the document. Its output
  // holds no raw angle bracket even though the inserted text does, and reloading brings "<x> "
  // back as text.
  control.SetSel(0, 0);
  control.ReplaceSel(L"<x> ");
  const std::string rewritten = control.StoreRtf();
  EXPECT_NE(rewritten, withMetafile);
  EXPECT_EQ(rewritten.find_first_of("<>"), std::string::npos);
  COleRichEditCtrl again;
  again.LoadRtf(rewritten);
  EXPECT_TRUE(again.toPlainText().startsWith("<x> a"));
}

// A missing file returns 0 and resets converted to false, and an empty file also returns 0. A real
// RTF file gives a positive count with no conversion.
TEST(RichEditControl, ImportsAndSavesFiles) {
  const std::string folder = testing_support::MakeTempFolder("richedit");
  COleRichEditCtrl control;
  bool converted = true;
  EXPECT_EQ(control.ImportRtfFile(folder + "/missing.rtf", &converted), 0);
  EXPECT_FALSE(converted);
  ASSERT_TRUE(platform::WriteFileAtomic(folder + "/empty.rtf", ""));
  EXPECT_EQ(control.ImportRtfFile(folder + "/empty.rtf"), 0);
  EXPECT_GT(control.ImportRtfFile(testing_support::TestData("rtf/table.rtf"), &converted), 0);
  EXPECT_FALSE(converted);

  // SaveRtfFile returns the number of bytes written, which must equal the file's size and match
  // StoreRtf. A folder that does not exist gives -1.
  const long written = control.SaveRtfFile(folder + "/out.rtf");
  std::string bytes;
  ASSERT_TRUE(platform::ReadFile(folder + "/out.rtf", bytes));
  EXPECT_EQ(written, static_cast<long>(bytes.size()));
  EXPECT_EQ(bytes, control.StoreRtf());
  EXPECT_EQ(control.SaveRtfFile(folder + "/no/such/folder/out.rtf"), -1);

  // Plain text comes in as text and goes out as rich text.
  ASSERT_TRUE(platform::WriteFileAtomic(folder + "/plain.txt", "just text"));
  // A file without an RTF header is read as plain text, so the count is its 9 characters.
  EXPECT_EQ(control.ImportRtfFile(folder + "/plain.txt"), 9);
  EXPECT_EQ(control.StoreRtf().rfind("{\\rtf1", 0), 0u);
}

// FindText returns cpMin of -1 when nothing matches. The second argument is where the search
// starts, and true in the third makes the match case-sensitive.
TEST(RichEditControl, FillsAReportTemplateByFindAndReplace) {
  COleRichEditCtrl control;
  control.LoadRtf("{\\rtf1 Report: [RuvaFileTitle]\\par Date: YYYY--MM--DD--hh:mm\\par Graphs:\\par [graph]\\par End}");
  auto found = control.FindText(L"[ruvafiletitle]");  // case does not matter
  ASSERT_GE(found.cpMin, 0);
  control.SetSel(found.cpMin, found.cpMax);
  control.ReplaceSel(L"Pendulum");
  // Starting at the end of the first replacement finds the placeholder that follows it.
  found = control.FindText(L"YYYY--MM--DD--hh:mm", found.cpMax);
  ASSERT_GE(found.cpMin, 0);
  control.SetSel(found.cpMin, found.cpMax);
  control.ReplaceSel(L"05-14-2022 14:30");
  EXPECT_EQ(control.FindText(L"[RuvaFileTitle]", 0, true).cpMin, -1);
  // A case-sensitive "[graph]" and a default "[GRAPH]" land on the same spot, which shows that the
  // default search ignores case.
  EXPECT_EQ(control.FindText(L"[graph]", 0, true).cpMin, control.FindText(L"[GRAPH]").cpMin);

  found = control.FindText(L"[graph]");
  control.SetSel(found.cpMin, found.cpMax);
  QImage graph(800, 400, QImage::Format_RGB32);
  graph.fill(Qt::white);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(control.InsertImage(graph.scaled(568, 284)));
    control.ReplaceSel(L"\n");
  }
  EXPECT_EQ(control.toPlainText(),
            QString::fromUtf16(u"Report: Pendulum\nDate: 05-14-2022 14:30\nGraphs:\n\uFFFC\n\uFFFC\n\nEnd"));
  // Each stored picture is written as a \pngblip, and its scaled size of 568 by 284 appears in
  // \picw and \pich.
  const std::string rtf = control.StoreRtf();
  size_t pictures = 0;
  for (size_t at = rtf.find("\\pngblip"); at != std::string::npos; at = rtf.find("\\pngblip", at + 1)) ++pictures;
  EXPECT_EQ(pictures, 2u);
  EXPECT_NE(rtf.find("\\picw568\\pich284"), std::string::npos);
}

// The control answers as a window as soon as it is built. EM_SETSEL with an end of -1 selects to
// the end, so on the 11 characters of "hello world" it covers 6 to 11, which is "world".
TEST(RichEditControl, AnswersSelectionMessagesByHandle) {
  COleRichEditCtrl control;
  EXPECT_TRUE(platform::IsWindow(control.GetSafeHwnd()));
  control.LoadRtf("{\\rtf1 hello world}");
  platform::SendMessage(control.GetSafeHwnd(), platform::EM_SETSEL, 6, -1);
  unsigned start = 0, end = 0;  // 32-bit positions, as every edit control answers
  platform::SendMessage(control.GetSafeHwnd(), platform::EM_GETSEL, reinterpret_cast<platform::WParam>(&start),
                        reinterpret_cast<platform::LParam>(&end));
  EXPECT_EQ(start, 6u);
  EXPECT_EQ(end, 11u);
  platform::SendMessage(control.GetSafeHwnd(), platform::EM_REPLACESEL, 0,
                        reinterpret_cast<platform::LParam>(L"there"));
  EXPECT_EQ(control.toPlainText(), "hello there");
  // "hello there" is 11 characters long, the same length as before the replacement.
  EXPECT_EQ(platform::SendMessage(control.GetSafeHwnd(), platform::WM_GETTEXTLENGTH), 11);
}

// With a handler set, a context menu event on the viewport calls the handler once. It receives the
// event's global point (110, 210), not the local one.
TEST(RichEditControl, ContextMenuGoesToTheHookWhenOneIsSet) {
  COleRichEditCtrl control;
  control.resize(200, 100);
  control.show();
  QPoint shownAt;
  int calls = 0;
  control.SetContextMenuHandler([&](const QPoint& global) {
    shownAt = global;
    ++calls;
  });
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), QPoint(110, 210));
  QApplication::sendEvent(control.viewport(), &event);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(shownAt, QPoint(110, 210));
}

// The clipboard takes ownership of each QMimeData. Pasted text/rtf goes through the RTF reader, so
// all eight fixture pictures arrive with image data.
TEST(RichEditControl, PastesRichTextAndPicturesButNeverFetchesWhatHtmlNames) {
  COleRichEditCtrl control;
  auto* rtf = new QMimeData;
  rtf->setData("text/rtf", QByteArray::fromStdString(Fixture("pictures.rtf")));
  QApplication::clipboard()->setMimeData(rtf);
  control.paste();
  EXPECT_EQ(rtf_test::Pictures(*control.document()).size(), 8u);
  EXPECT_FALSE(rtf_test::Pictures(*control.document())[0].image.isNull());

  // HTML whose img names a local file must paste only the text "bold", and no picture may be
  // fetched.
  control.Clear();
  auto* html = new QMimeData;
  html->setHtml("<img src=\"file:///etc/hostname\"><b>bold</b>");
  html->setText("bold");
  QApplication::clipboard()->setMimeData(html);
  control.paste();
  EXPECT_EQ(control.toPlainText(), "bold");
  EXPECT_TRUE(rtf_test::Pictures(*control.document()).empty());
}

TEST(RichEditControl, RendersGuidanceToAPictureUnderTheBuildTree) {
  COleRichEditCtrl control;
  control.resize(640, 900);
  std::string rtf = Fixture("formats.rtf");
  // One document from several fixtures: drop each one's closing brace and header.
  std::string combined = rtf.substr(0, rtf.rfind('}'));
  // Each fixture is cut from its first inner group up to, but not including, its last brace. It is
  // then added as a new group after a \par.
  for (const char* name : {"vietnamese_cp1258.rtf", "chinese_gbk.rtf", "lists.rtf", "table.rtf", "pictures.rtf"}) {
    const std::string more = Fixture(name);
    combined += "\\par{" + more.substr(more.find('{', 1), more.rfind('}') - more.find('{', 1)) + "}";
  }
  combined += "}";
  ASSERT_GT(control.LoadRtf(combined), 0);
  control.setReadOnly(true);
  control.show();
  // grab paints the widget offscreen, and the result is saved in the working directory.
  const QImage shot = control.grab().toImage();
  const QString path = QDir::current().absoluteFilePath("rich_edit_control.png");
  ASSERT_TRUE(shot.save(path));
  // Every second row and column is sampled, a quarter of the pixels. More than 200 with a gray
  // level under 100 shows that text was drawn.
  int dark = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2)
      if (qGray(shot.pixel(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 200) << "nothing drawn in " << path.toStdString();
}

}  // namespace
