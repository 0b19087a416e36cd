// The guidance page: importing a rich-text file (the "<" filter and its message once, an
// unreadable file), exporting exactly the stored bytes, the experiment file keeping the same
// guidance bytes through a save and an open, the commands' enables and the read-only page, and
// renderings of the page.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/controls/rich_edit_control.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/shell/guidance_view.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"

using namespace platform;

namespace {

// A small picture as the hex of its PNG bytes.
std::string PngHex() {
  // Paints every pixel of a 6 by 4 image one colour, encodes it as PNG into memory and returns its
  // bytes as hex digits, the form the \pngblip picture groups below embed.
  QImage image(6, 4, QImage::Format_RGB32);
  image.fill(QColor(30, 120, 200));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toHex().toStdString();
}

// Each test starts with a running program, its own temporary folder for the files it writes, and
// the guidance page shown.
class GuidanceTest : public shell_testing::ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    Start();
    folder = testing_support::MakeTempFolder("guide");
    ShowGuidancePage();
  }
  // The command states read the flag directly; the BC_CURRENT_PAGE broadcast is what makes the
  // main view follow it.
  void ShowGuidancePage() {
    doc->Document.SelectedGuidance = true;
    PublishChange(&doc->Document, BC_CURRENT_PAGE);
  }
  // The returned path feeds Import directly; a failed write fails the test at this point.
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    EXPECT_TRUE(WriteFileAtomic(path, bytes));
    return path;
  }
  // The answer is queued before the command runs, so the file dialog that ID_GUIDE_IMPORT opens is
  // answered with OK and this path.
  void Import(const std::string& path) {
    dialoghook::Answer(IDOK, FromUtf8(path));
    frame->Execute(ID_GUIDE_IMPORT);
  }
  std::string Read(const std::string& path) {
    std::string bytes;
    ReadFile(path, bytes);
    return bytes;
  }

  std::string folder;
};

// The file holds three angle brackets, yet one message is expected. For example, "<m>" is stored
// as "[m]" and "x < 5" as "x [ 5". The editor shows the converted text too.
TEST_F(GuidanceTest, AnImportReplacesAngleBracketsAndSaysSoOnce) {
  Import(Write("lab.rtf", "{\\rtf1\\ansi Hang the mass <m> from the spring; measure x < 5 cm.\\par}"));
  EXPECT_EQ(Messages(), std::vector<std::wstring>{
                            L"To be compatible storage, \"<\", \">\" characters are automatically converted to "
                            L"\"[\", \"]\"."});
  const std::string& stored = doc->Document.GuidanceText;
  EXPECT_NE(stored.find("[m]"), std::string::npos);
  EXPECT_NE(stored.find("x [ 5 cm"), std::string::npos);
  EXPECT_EQ(stored.find_first_of("<>"), std::string::npos);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_NE(view->GuidanceView()->Editor()->toPlainText().toStdString().find("[m]"), std::string::npos);

  // Without angle brackets nothing is said.
  Import(Write("plain.rtf", "{\\rtf1\\ansi Measure the period.\\par}"));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(doc->Document.GuidanceText, "{\\rtf1\\ansi Measure the period.\\par}");
}

// Each failing file is checked against the text kept from the first import. The modified flag is
// cleared first and is expected set again after every failure.
TEST_F(GuidanceTest, AnEmptyOrMissingFileLeavesTheGuidanceAndSaysSo) {
  Import(Write("first.rtf", "{\\rtf1\\ansi Keep me.\\par}"));
  doc->SetModifiedFlag(false);
  for (const std::string& path : {Write("empty.rtf", ""), folder + "/missing.rtf"}) {
    Import(path);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"An unknown error occurred while accessing the file."});
    EXPECT_EQ(doc->Document.GuidanceText, "{\\rtf1\\ansi Keep me.\\par}");
    EXPECT_EQ(view->GuidanceView()->Editor()->toPlainText().trimmed(), QStringLiteral("Keep me."));
    EXPECT_TRUE(doc->IsModified());
  }
}

// The stored text must equal the file byte for byte, including the font table, CRLF, escapes, the
// picture and an unknown destination. The same bytes must come back through export, save, open and
// a second save.
TEST_F(GuidanceTest, ExportSaveAndOpenKeepExactlyTheStoredBytes) {
  // Pictures and words the page does not show are kept as they came.
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}{\\*\\generator Someone;}\n"
      "\\f0\\fs24 Pendulum: \\b period\\b0  T = 2\\'b7\\u960?\\par\r\n"
      "{\\pict\\pngblip\\picw6\\pich4\\picwgoal90\\pichgoal60\n" +
      PngHex() + "}\\par\n{\\*\\unknown kept as it is}}";
  Import(Write("pendulum.rtf", rtf));
  ASSERT_EQ(doc->Document.GuidanceText, rtf);

  const std::string experiment = folder + "/Pendulum.ruva";
  // The experiment is saved before exporting because the export dialog's suggested name comes from
  // the experiment's file name.
  ASSERT_TRUE(doc->OnSaveDocument(FromUtf8(experiment)));
  dialoghook::Answer(IDOK, FromUtf8(folder + "/out.rtf"));
  frame->Execute(ID_GUIDE_EXPORT);
  const std::vector<ShownDialog> shown = dialoghook::Shown();
  ASSERT_FALSE(shown.empty());
  // Pendulum.ruva gives the suggested name "Pendulum-Experiment Guidance.rtf".
  EXPECT_EQ(shown.back().text, L"Pendulum-Experiment Guidance.rtf");
  EXPECT_EQ(Read(folder + "/out.rtf"), rtf);

  doc->OnNewDocument();
  EXPECT_TRUE(doc->Document.GuidanceText.empty());
  ASSERT_TRUE(doc->OnOpenDocument(FromUtf8(experiment)));
  EXPECT_EQ(doc->Document.GuidanceText, rtf);
  // StoreRtf also returns the stored bytes unchanged once the editor has loaded them.
  EXPECT_EQ(view->GuidanceView()->Editor()->StoreRtf(), rtf);
  ASSERT_TRUE(doc->OnSaveDocument(FromUtf8(folder + "/Again.ruva")));
  doc->OnNewDocument();
  ASSERT_TRUE(doc->OnOpenDocument(FromUtf8(folder + "/Again.ruva")));
  EXPECT_EQ(doc->Document.GuidanceText, rtf);

  // A file that cannot be made is said so.
  dialoghook::Reset();
  // A folder that does not exist makes the export file impossible to create.
  dialoghook::Answer(IDOK, FromUtf8(folder + "/no/such/folder/out.rtf"));
  frame->Execute(ID_GUIDE_EXPORT);
  EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Failed to create document."});
}

// Each command needs both the guidance page and an idle document. ShowGuidancePage restores the
// page so the second command starts from the same state.
TEST_F(GuidanceTest, TheCommandsWaitForTheGuidancePageAndAnIdleDocument) {
  for (unsigned id : {ID_GUIDE_IMPORT, ID_GUIDE_EXPORT}) {
    EXPECT_TRUE(frame->QueryState(id).enabled);
    doc->SetCollectState(CollectState::Replaying);
    EXPECT_FALSE(frame->QueryState(id).enabled);
    doc->SetCollectState(CollectState::Idle);
    doc->Document.SelectedGuidance = false;
    EXPECT_FALSE(frame->QueryState(id).enabled);
    ShowGuidancePage();
  }
  // The page is read-only; its text changes only through an import.
  EXPECT_TRUE(view->GuidanceView()->Editor()->isReadOnly());
}

using GuidanceRenderTest = shell_testing::ProgramTest;

TEST_F(GuidanceRenderTest, TheGuidancePageRendersInEveryLanguageAndTheTabletLayout) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\\f0\\fs28\\b Simple pendulum\\b0\\par\\fs22 "
      "Hang a mass on a string and let it swing. Record the angle with the sensor and find the period.\\par "
      "\\u272?o chu k\\u7923? dao \\u273?\\u7897?ng. \\u27979?\\u37327?\\u21608?\\u26399?\\u12290?\\par "
      "{\\pict\\pngblip\\picw6\\pich4\\picwgoal900\\pichgoal600 " +
      PngHex() + "}\\par}";
  // The guidance is set on the document directly rather than imported. OnUpdate refreshes the view
  // before the current-page broadcast shows the page.
  shell_testing::RenderMainWindow("guidance", [&rtf](CRuvaApp& app) {
    CRuvaDoc* doc = app.GetDocument();
    doc->Document.GuidanceText = rtf;
    doc->Document.SelectedGuidance = true;
    app.GetMainFrame()->GetView()->OnUpdate();
    PublishChange(&doc->Document, BC_CURRENT_PAGE);
  });
}

}  // namespace
