// The ruler rich-edit control: the tool bar's formats reaching the text and following the caret,
// indents dragged on the ruler reaching the paragraph and the rich text written from it, the
// bars shown and hidden, and Load asking for its file. The text control itself is
// rich_edit_control_test's.
#include <gtest/gtest.h>

#include <QAction>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QToolBar>

#include <string>

#include "platform/controls/rich_edit_control.h"
#include "platform/controls/ruler_rich_edit.h"
#include "platform/core/dialog_hook.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "tests/support/test_support.h"

namespace {

using platform::COleRichEditCtrl;
using platform::CRulerRichEditCtrl;

// Each test starts with a shown 600×300 ruler control holding two paragraphs, with the dialog hook
// reset so no earlier answer is left over.
class RulerRichEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset first, so a dialog answer from a previous test cannot reach this one's Load.
    platform::dialoghook::Reset();
    control.Widget()->resize(600, 300);
    control.ShowWindow(platform::SW_SHOW);
    // "First paragraph." takes positions 0 to 15 and the paragraph break position 16, so the
    // second paragraph starts at position 17.
    text().LoadRtf("{\\rtf1\\ansi First paragraph.\\par Second paragraph.\\par}");
    testing_support::PumpEvents();
  }
  COleRichEditCtrl& text() { return control.GetRichEditCtrl(); }
  QAction* Action(const char* name) { return control.ToolBar()->findChild<QAction*>(QString::fromLatin1(name)); }

  CRulerRichEditCtrl control{nullptr, 100};
};

// Formats "First" from the tool bar, checks the stored RTF for them, then checks that the buttons'
// checked state follows the caret between paragraphs.
TEST_F(RulerRichEditTest, TheToolBarFormatsTheSelectionAndFollowsTheCaret) {
  text().SetSel(0, 5);  // "First"
  for (const char* name : {"bold", "italic", "underline"}) Action(name)->trigger();
  Action("centre")->trigger();
  const std::string rtf = text().StoreRtf();
  EXPECT_NE(rtf.find("\\b"), std::string::npos);
  EXPECT_NE(rtf.find("\\i"), std::string::npos);
  EXPECT_NE(rtf.find("\\ul"), std::string::npos);
  EXPECT_NE(rtf.find("\\qc"), std::string::npos);

  // A caret inside "First" (position 2) must show all four formats as checked.
  text().SetSel(2, 2);
  for (const char* name : {"bold", "italic", "underline", "centre"}) EXPECT_TRUE(Action(name)->isChecked()) << name;
  // Position 20 is inside "Second", which was never formatted, so the buttons clear and left
  // alignment is shown.
  text().SetSel(20, 20);  // in the second paragraph
  for (const char* name : {"bold", "italic", "underline", "centre"}) EXPECT_FALSE(Action(name)->isChecked()) << name;
  EXPECT_TRUE(Action("left")->isChecked());

  // Triggering bullets twice turns the list on and then off again.
  Action("bullets")->trigger();
  EXPECT_NE(text().textCursor().currentList(), nullptr);
  Action("bullets")->trigger();
  EXPECT_EQ(text().textCursor().currentList(), nullptr);
}

// Drags the left indent on the ruler by 2 cm and checks the first paragraph's margin and the
// stored RTF; then a press away from the markers must change nothing.
TEST_F(RulerRichEditTest, IndentsDraggedOnTheRulerReachTheParagraph) {
  QWidget* ruler = control.Ruler();
  // The x of the text's left edge in ruler coordinates: the viewport's origin relative to the
  // ruler, plus the document margin inside the viewport.
  const int textLeft = text().viewport()->mapTo(control.Widget(), QPoint(0, 0)).x() -
                       ruler->mapTo(control.Widget(), QPoint(0, 0)).x() +
                       static_cast<int>(text().document()->documentMargin());
  // Pixels per centimetre; at 96 DPI this is about 37.8, so the tolerance below is about 4.8
  // pixels.
  const double cm = ruler->logicalDpiX() / 2.54;
  // The press lands 4 pixels above the ruler's bottom edge, where the drag is started.
  const int bottom = ruler->height() - 4;
  text().SetSel(0, 0);
  QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(textLeft, bottom));
  QTest::mouseMove(ruler, QPoint(textLeft + static_cast<int>(2 * cm), bottom));
  QTest::mouseRelease(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(textLeft + static_cast<int>(2 * cm), bottom));
  const QTextBlockFormat first = text().document()->firstBlock().blockFormat();
  EXPECT_NEAR(first.leftMargin(), 2 * cm, cm / 10 + 1);
  EXPECT_EQ(text().document()->firstBlock().next().blockFormat().leftMargin(), 0);  // the other paragraph
  // 2 cm is about 1134 twips (567 per cm); matching only the prefix "\li11" allows a value from
  // 1100 to 1199 after rounding.
  EXPECT_NE(text().StoreRtf().find("\\li11"), std::string::npos);                   // about 1134 twips

  // A press away from the markers moves nothing.
  QTest::mousePress(ruler, Qt::LeftButton, Qt::NoModifier, QPoint(textLeft + static_cast<int>(5 * cm), bottom));
  QTest::mouseMove(ruler, QPoint(textLeft + static_cast<int>(6 * cm), bottom));
  QTest::mouseRelease(ruler, Qt::LeftButton);
  EXPECT_NEAR(text().document()->firstBlock().blockFormat().leftMargin(), 2 * cm, cm / 10 + 1);
}

// Hides and shows the bars, then drives Load through the dialog hook: a cancelled dialog loads
// nothing, and a confirmed one with a path loads that file.
TEST_F(RulerRichEditTest, TheBarsHideAndLoadAsksForItsFile) {
  control.ShowToolbar(false);
  control.ShowRuler(false);
  EXPECT_FALSE(control.IsToolbarVisible());
  EXPECT_FALSE(control.IsRulerVisible());
  control.ShowRuler(true);
  EXPECT_TRUE(control.IsRulerVisible());

  const std::string path = testing_support::MakeTempFolder("ruler") + "/other.rtf";
  ASSERT_TRUE(platform::WriteFileAtomic(path, "{\\rtf1\\ansi Loaded.\\par}"));
  // The hook answers the next file dialog with Cancel, so Load must return false.
  platform::dialoghook::Answer(platform::IDCANCEL);
  EXPECT_FALSE(control.Load(L"RTF|*.rtf||"));
  // This time the hook confirms with the path of the temporary file written above.
  platform::dialoghook::Answer(platform::IDOK, platform::FromUtf8(path));
  EXPECT_TRUE(control.Load(L"RTF|*.rtf||"));
  EXPECT_EQ(text().toPlainText().trimmed(), QStringLiteral("Loaded."));
}

}  // namespace
