// The report editor: pictures scaled to the report's width, the date in each language's order,
// the template filled with the title, the date and a picture of every graph in page and pane
// order (each on its own line), the report saved as rich text and read back, the close
// question, a missing template and one without placeholders; renderings of the dialog. The
// rich-edit control itself is platform_controls' (rich_edit_control_test).
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QWidget>

#include <string>
#include <vector>

#include "platform/controls/rich_edit_control.h"
#include "platform/controls/rtf_reader.h"
#include "platform/controls/ruler_rich_edit.h"
#include "platform/core/paths.h"
#include "platform/core/text.h"
#include "platform/core/text_file.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/model/page/pane_view.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/graph_pane_window.h"
#include "quenvar/panes/page_window.h"
#include "quenvar/shell/report_dialog.h"
#include "tests/quenvar/shell/shell_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/text_fit.h"

using namespace platform;

namespace {

// The pictures of a document in the order they stand, with the size each is shown at.
struct Picture {
  QImage image;
  QSize shown;
};
// Walks every block and then every fragment in document order, so pictures come back in the order
// they appear in the text. The image is fetched from the document's resources by its format name.
// The shown size is the format's width and height, rounded to whole pixels.
std::vector<Picture> PicturesOf(const QTextDocument& document) {
  std::vector<Picture> pictures;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat f = it.fragment().charFormat();
      if (!f.isImageFormat()) continue;
      const QTextImageFormat image = f.toImageFormat();
      pictures.push_back({document.resource(QTextDocument::ImageResource, QUrl(image.name())).value<QImage>(),
                          QSize(qRound(image.width()), qRound(image.height()))});
    }
  return pictures;
}

// Both images are converted to RGB32 before comparing, so two images that differ only in pixel
// format still count as equal. The size check comes first.
bool SamePixels(const QImage& a, const QImage& b) {
  return a.size() == b.size() && a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

class ReportTest : public shell_testing::ProgramTest {
 protected:
  // Points the program folder at the source tree, which is where the report template is looked up
  // under Utils. The template test further down swaps in an empty folder to make the template go
  // missing.
  void SetUp() override {
    ProgramTest::SetUp();
    Start();
    SetProgramFolder(testing_support::SourceDir());
    folder = testing_support::MakeTempFolder("report");
  }
  // Returns null if the window behind the handle is not the report dialog.
  CRulerRichEditCtrlXDlg* Report(Handle dialog) {
    return dynamic_cast<CRulerRichEditCtrlXDlg*>(UiWindowFromHandle(dialog));
  }
  std::string folder;
};

// Each case pairs a graph size with the picture size the report is expected to use. Wide graphs
// are capped at 568 pixels and their height is scaled in proportion: 800x400 becomes 568x284, and
// 1000x333 becomes 568x189 because 333*568/1000 is about 189.1. Graphs that are already 568 pixels
// wide or narrower keep their size.
TEST(ReportPicture, AWideGraphIsScaledToTheReportsWidthAndANarrowOneKept) {
  struct Case {
    QSize graph, picture;
  } const cases[] = {
      {{800, 400}, {568, 284}}, {{500, 300}, {500, 300}}, {{568, 100}, {568, 100}}, {{1000, 333}, {568, 189}}};
  for (const Case& c : cases) {
    QImage graph(c.graph, QImage::Format_ARGB32);
    // The graph is fully transparent, so a white corner pixel shows that the picture is laid onto
    // white rather than copied as it is.
    graph.fill(Qt::transparent);
    const QImage picture = CRulerRichEditCtrlXDlg::ReportPicture(graph);
    EXPECT_EQ(picture.size(), c.picture) << c.graph.width();
    EXPECT_EQ(picture.pixel(0, 0), qRgb(255, 255, 255));  // on white
  }
}

// English puts the month first and Vietnamese the day first. Chinese orders year, month and day
// and puts no space before the time.
TEST(ReportDate, FollowsEachLanguagesOrder) {
  const QDateTime when(QDate(2022, 5, 6), QTime(9, 7));
  const struct {
    Language language;
    const wchar_t* text;
  } cases[] = {{Language::English, L"05-06-2022 09:07"},
               {Language::Vietnamese, L"06-05-2022 09:07"},
               {Language::Chinese, L"2022年05月06日09:07"}};
  UseProgramResources("quenvar");
  for (const auto& c : cases) {
    SetLanguage(c.language);
    EXPECT_EQ(CRulerRichEditCtrlXDlg::DateText(when), c.text);
  }
  // Restores English so that tests running after this one see the default language.
  SetLanguage(Language::English);
}

TEST_F(ReportTest, TheTemplateGetsTheTitleTheDateAndEveryGraphInPageAndPaneOrder) {
  // Two pages of two graphs each; the second page is not on show.
  doc->SetTitle(L"Pendulum.ruva");
  // Adds a second graph pane to the first page. Together with the two graphs on the added page,
  // this gives the four graphs checked below.
  doc->Document.PaneViews.front()->InsertPane(OT_GRAPHPANE, true);
  doc->AddPage(false, 0, 0, 2);
  // Selects the first page again and announces the change, so the second page's graphs are not on
  // show when their pictures are taken.
  doc->Document.SelectedViewIndex = 0;
  PublishChange(&doc->Document, BC_CURRENT_PAGE);

  // What each graph draws, found through the model's order.
  const std::vector<QImage> graphs = view->GraphPictures();
  ASSERT_EQ(graphs.size(), 4u);
  std::size_t n = 0;
  // Pages are walked in model order and, within each page, graph panes in model order. Each
  // rendered window must match the next entry of GraphPictures, which pins the list to
  // page-then-pane order. This includes the page that is not on show.
  for (std::size_t p = 0; p < doc->Document.PaneViews.size(); ++p)
    for (const TGraphPane* model : doc->Document.PaneViews[p]->GraphPanes) {
      auto* graph = dynamic_cast<CGraphPane*>(view->PageWindows()[p]->WindowOfPane(model));
      ASSERT_NE(graph, nullptr);
      QImage drawn;
      ASSERT_TRUE(graph->RenderToBitmap(&drawn));
      // A width above 100 shows that a real graph was rendered, not an empty bitmap.
      EXPECT_GT(drawn.width(), 100);
      EXPECT_TRUE(SamePixels(drawn, graphs[n++])) << n;
    }

  const std::string saved = folder + "/report.rtf";
  CRulerRichEditCtrlXDlg report(frame, doc->GetTitle(), graphs);
  // Fixes the clock so that the filled-in date is predictable: 05-06-2022 09:07 in English.
  report.SetNow(QDateTime(QDate(2022, 5, 6), QTime(9, 7)));
  // The checks run while the dialog is modal. The callback fires once DoModal shows the dialog.
  dialoghook::OnNextModal([&](Handle dialog) {
    COleRichEditCtrl& text = report.Editor()->GetRichEditCtrl();
    const QString plain = text.toPlainText();
    // The title appears without its ".ruva" extension.
    EXPECT_TRUE(plain.contains(QStringLiteral("Experiment: Pendulum\nDate: 05-06-2022 09:07\n")))
        << plain.toStdString();
    EXPECT_FALSE(plain.contains(QStringLiteral("[RuvaFileTitle]")));
    EXPECT_FALSE(plain.contains(QStringLiteral("YYYY--MM--DD--hh:mm")));
    EXPECT_FALSE(plain.contains(QStringLiteral("[graph]")));
    // Each picture on a line of its own.
    EXPECT_EQ(plain.count(QString(QChar::ObjectReplacementCharacter) + '\n'), 4);
    const std::vector<Picture> shown = PicturesOf(*text.document());
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
      const QImage expected = CRulerRichEditCtrlXDlg::ReportPicture(graphs[i]);
      EXPECT_LE(shown[i].image.width(), CRulerRichEditCtrlXDlg::kPictureWidth);
      EXPECT_EQ(shown[i].shown, expected.size());
      EXPECT_TRUE(SamePixels(shown[i].image, expected)) << i;
    }
    // Queues the path that the save file dialog will return.
    dialoghook::Answer(IDOK, FromUtf8(saved));
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_SAVE);
    EXPECT_TRUE(report.Saved());
    ClickDlgButton(dialog, IDCANCEL);  // saved: no question
  });
  report.DoModal();
  // No message box appeared at any point, including on close.
  EXPECT_TRUE(Messages().empty());

  // The saved file reads back with the same text and pictures.
  std::string bytes;
  ASSERT_TRUE(ReadFile(saved, bytes));
  QTextDocument reread;
  // Reads the saved file back with the platform reader, separately from the dialog. It must find
  // four pictures, the same scaled sizes and the same pixels.
  const rtf::ReadStats stats = rtf::ReadRtf(bytes, reread);
  EXPECT_TRUE(stats.isRtf);
  EXPECT_EQ(stats.pictures, 4);
  EXPECT_TRUE(reread.toPlainText().contains(QStringLiteral("Experiment: Pendulum")));
  const std::vector<Picture> back = PicturesOf(reread);
  ASSERT_EQ(back.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(back[i].shown, CRulerRichEditCtrlXDlg::ReportPicture(graphs[i]).size());
    EXPECT_TRUE(SamePixels(back[i].image, CRulerRichEditCtrlXDlg::ReportPicture(graphs[i]))) << i;
  }
}

TEST_F(ReportTest, ClosingAsksUnlessTheReportWasSavedAndNotChangedSince) {
  dialoghook::OnNextModal([&](Handle dialog) {
    CRulerRichEditCtrlXDlg* report = Report(dialog);
    // The answer to the discard question is Cancel, so the dialog must stay open.
    dialoghook::Answer(IDCANCEL);
    ClickDlgButton(dialog, IDCANCEL);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to discard the current Experiment Report?"});
    EXPECT_TRUE(report->Widget()->isVisible());

    dialoghook::Answer(IDOK, FromUtf8(folder + "/r.rtf"));
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_SAVE);
    // The proposed name: the title without its extension, and string 329.
    ASSERT_FALSE(dialoghook::Shown().empty());
    EXPECT_EQ(dialoghook::Shown().back().text, L"Untitled-Experiment Report");
    // The edit after the save makes the report unsaved again. Closing therefore asks the question
    // once more, and OK lets it close.
    report->Editor()->GetRichEditCtrl().ReplaceSel(L"More results.");  // changed after the save
    dialoghook::Answer(IDOK);
    ClickDlgButton(dialog, IDCANCEL);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{L"Do you want to discard the current Experiment Report?"});
  });
  // The export command opens the dialog modally, so the callback above runs inside this call.
  frame->Execute(ID_EXPORT_REPORT);
}

TEST_F(ReportTest, TheButtonsShowAndHideTheBarsClearAndLockTheText) {
  dialoghook::OnNextModal([&](Handle dialog) {
    CRulerRichEditCtrlXDlg* report = Report(dialog);
    CRulerRichEditCtrl* editor = report->Editor();
    EXPECT_TRUE(editor->IsToolbarVisible());
    EXPECT_TRUE(editor->IsRulerVisible());
    // Both toggle buttons are clicked before checking. Together they must hide the toolbar and the
    // ruler.
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_TOOLBAR);
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_STAFF);
    EXPECT_FALSE(editor->IsToolbarVisible());
    EXPECT_FALSE(editor->IsRulerVisible());
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_READ_ONLY);
    EXPECT_TRUE(editor->GetRichEditCtrl().isReadOnly());
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_NEW);
    EXPECT_TRUE(editor->GetRichEditCtrl().toPlainText().isEmpty());
    // Load reads a file the control asks for.
    const std::string other = folder + "/other.rtf";
    ASSERT_TRUE(WriteFileAtomic(other, "{\\rtf1\\ansi Another report.\\par}"));
    dialoghook::Answer(IDOK, FromUtf8(other));
    ClickDlgButton(dialog, CRulerRichEditCtrlXDlg::IDC_LOAD);
    EXPECT_EQ(editor->GetRichEditCtrl().toPlainText().trimmed(), QStringLiteral("Another report."));
    // The editor follows the dialog's size; the buttons keep to the bottom.
    report->Widget()->resize(report->Widget()->width() + 100, report->Widget()->height() + 80);
    const Rect client = report->GetClientRect();
    const Rect close = report->GetDlgItem(IDCANCEL)->GetRectInParent();
    const Rect edit = editor->GetRectInParent();
    EXPECT_EQ(edit.left, 4);
    EXPECT_EQ(edit.top, 4);
    EXPECT_EQ(edit.right, client.right - 4);
    EXPECT_EQ(edit.bottom, close.top - 16);
    EXPECT_GT(close.bottom, client.bottom - 40);
    // The loaded text was never saved, so closing asks the discard question. OK answers it.
    dialoghook::Answer(IDOK);
    ClickDlgButton(dialog, IDCANCEL);
  });
  frame->Execute(ID_EXPORT_REPORT);
}

TEST_F(ReportTest, WithoutATemplateTheReportDoesNotOpenAndWithoutPlaceholdersPicturesGoToTheCaret) {
  const std::string program = testing_support::MakeTempFolder("program");
  SetProgramFolder(program);
  // With an empty program folder there is no template. The dialog then returns IDCANCEL without
  // running its modal loop and reports the missing file.
  EXPECT_EQ(CRulerRichEditCtrlXDlg(frame, L"Spring.ruva", {}).DoModal(), IDCANCEL);
  EXPECT_EQ(Messages(),
            std::vector<std::wstring>{L"To create Experiment Report requires the Report Template file, which "
                                      L"was not found on this system."});

  ASSERT_TRUE(MakeFolders(program + "/Utils"));
  ASSERT_TRUE(
      WriteFileAtomic(program + "/Utils/VodReport_en.rtf", "{\\rtf1\\ansi Report on [RuvaFileTitle] by me.\\par}"));
  // Only the last extension is dropped, so this title is expected as "Spring.v2".
  doc->SetTitle(L"Spring.v2.ruva");
  dialoghook::OnNextModal([&](Handle dialog) {
    const QString plain = Report(dialog)->Editor()->GetRichEditCtrl().toPlainText();
    // The template has no [graph] placeholder. The picture therefore appears right after the
    // replaced title, on a line of its own, ahead of the rest of the template text.
    EXPECT_TRUE(plain.startsWith(QStringLiteral("Report on Spring.v2") + QChar::ObjectReplacementCharacter + '\n' +
                                 QStringLiteral(" by me.")))
        << plain.toStdString();
    dialoghook::Answer(IDOK);
    ClickDlgButton(dialog, IDCANCEL);
  });
  frame->Execute(ID_EXPORT_REPORT);
}

TEST_F(ReportTest, TheReportEditorRendersInEveryLanguageAndTheTabletLayout) {
  // Each render case sets a language and a layout. The dialog is checked for text fitting and a
  // screenshot is saved under the case's name.
  for (const shell_testing::RenderCase& c : shell_testing::RenderCases()) {
    SetLanguage(c.language);
    SetTabletLayout(c.tablet);
    CRulerRichEditCtrlXDlg report(frame, L"Pendulum.ruva", view->GraphPictures());
    dialoghook::OnNextModal([&](Handle dialog) {
      testing_support::ExpectTextsFit(dialog, "report");
      const QImage shot = UiWindowFromHandle(dialog)->Widget()->grab().toImage();
      EXPECT_TRUE(SaveImageFile(shot, testing_support::ScreenshotFolder() + "/report_" + c.name + ".png"));
      dialoghook::Answer(IDOK);
      ClickDlgButton(dialog, IDCANCEL);
    });
    report.DoModal();
  }
  // Resets to English for the tests that follow.
  SetLanguage(Language::English);
}

}  // namespace
