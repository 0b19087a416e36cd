// The special-experiment host and the base dialog: which sensor opens which experiment, blocks
// reaching only a held dialog, a dialog replaced, the exit rule against bound sensor columns, the
// screen capture by extension (PNG without one), and the title label. The experiments themselves
// are station_dlg_test's, gm_dlg_test's and motion_dlg_test's; the main frame's mode switch is the
// shell's.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <sys/stat.h>

#include <fstream>
#include <typeindex>
#include <typeinfo>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "quenvar/experiments/ui/gm_dlg.h"
#include "quenvar/experiments/ui/light_dlg.h"
#include "quenvar/experiments/ui/spo2_dlg.h"
#include "quenvar/experiments/ui/station_dlg.h"
#include "quenvar/experiments/ui/two_dimen_base_dlg.h"
#include "quenvar/model/ui/shared_font.h"
#include "tests/quenvar/experiments/ui/experiments_ui_fixture.h"

using namespace platform;
using namespace experiments_test;

namespace {

using FixedViewTest = ExperimentWindowTest;

// Reads at most n bytes from the start of the file and trims the buffer to what was actually read,
// so a file that is missing or shorter gives fewer bytes and the comparison with the expected
// leading bytes fails instead of reading leftovers.
std::string FirstBytes(const std::string& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(&bytes[0], static_cast<std::streamsize>(n));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

// Each case pairs a sensor id with the dialog class it should open; a null class means creation
// must fail. The case for 78 + 256 gets the weather dialog because the host keeps only the id's
// low byte.
TEST_F(FixedViewTest, EachSpecialSensorOpensItsExperimentAndAnyOtherIdLeavesTheHostEmpty) {
  struct Case {
    int sensorId;
    const std::type_info* dialog;  // null: none
  };
  const Case cases[] = {
      {46, &typeid(CLightDistributionXDlg)},
      {47, &typeid(CGMXDlg)},
      {50, &typeid(CSpO2XDlg)},
      {78, &typeid(CFixedWeatherXDlg)},
      {79, &typeid(CFixedEnvirXDlg)},
      {51, &typeid(CTwoDimenBaseXDlg)},
      {78 + 256, &typeid(CFixedWeatherXDlg)},  // the id is taken as a byte
      {52, nullptr},
      {0, nullptr},
  };
  // Host(0) builds the host with no experiment. Every case then reuses this one host, so each
  // CreateExperimentDialog replaces, or for an unknown id clears, the previous case's dialog.
  Host(0);
  // The host registers itself as the special-experiment host; this is how Feed reaches it.
  EXPECT_EQ(GetSpecialExperimentHost(), host.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sensorId);
    EXPECT_EQ(host->CreateExperimentDialog(c.sensorId), c.dialog != nullptr);
    EXPECT_EQ(host->HoldsExperiment(), c.dialog != nullptr);
    if (!c.dialog) {
      EXPECT_EQ(host->GetDialog(), nullptr);
      // A failed creation also drops the sensor id back to 0, even right after a held experiment.
      EXPECT_EQ(host->SensorId(), 0);
      continue;
    }
    ASSERT_NE(host->GetDialog(), nullptr);
    EXPECT_EQ(std::type_index(typeid(*host->GetDialog())), std::type_index(*c.dialog));
    // For 334 the expected id is 334 & 0xFF = 78, the same as the plain weather case.
    EXPECT_EQ(host->SensorId(), c.sensorId & 0xFF);
    EXPECT_TRUE(host->GetDialog()->IsWindowVisible());
    // Centred in the host at the size of its template.
    const Rect place = host->GetDialog()->GetRectInParent();
    const DialogTemplate& t = host->GetDialog()->Template();
    // Only the width is tied to the template (dialog units mapped to pixels); the height only has
    // to be positive.
    EXPECT_EQ(place.Width(), host->GetDialog()->MapDialogRect(0, 0, t.width, t.height).Width());
    EXPECT_GT(place.Height(), 0);
    // The margins are checked against the 1000 by 580 client size that Host sets. For example, a
    // dialog 800 wide at left 100 ends at right 900, and 1000 - 900 = 100.
    EXPECT_NEAR(place.left, 1000 - place.right, 1);
    EXPECT_NEAR(place.top, 580 - place.bottom, 1);
  }
}

TEST_F(FixedViewTest, OpeningTheSameExperimentAgainStartsAFreshOne) {
  Host(78);
  Feed(WeatherBlock());
  // Four seconds on the test clock let the one fed block produce at least two history entries, so
  // the empty history afterwards shows that a new dialog replaced the old one.
  Advance(4000);
  const Handle old = DialogHandle();
  ASSERT_GE(Experiment<CStationXDlg>().History().Size(), 2u);

  EXPECT_TRUE(host->CreateExperimentDialog(78));
  // The old dialog's window is destroyed during the call, so its handle is no longer a window.
  EXPECT_FALSE(IsWindow(old));
  EXPECT_NE(DialogHandle(), old);
  EXPECT_TRUE(Experiment<CStationXDlg>().History().Empty());
  EXPECT_EQ(Experiment<CStationXDlg>().Input().Taken(), 0u);
  testing_support::PumpEvents();  // the old dialog is freed once its messages are through
  // Half a second on the new dialog's clock gives exactly one history entry.
  Advance(500);
  EXPECT_EQ(Experiment<CStationXDlg>().History().Size(), 1u);
}

// Sensor 52 is unknown, so this host exists and is registered but holds no dialog.
TEST_F(FixedViewTest, ABlockReachesOnlyAHeldDialogAndOneOfAnotherSensorIsIgnored) {
  Host(52);
  ASSERT_EQ(GetSpecialExperimentHost(), host.get());
  EXPECT_FALSE(host->HoldsExperiment());
  host->OnSensorPacket(1, 7, WeatherBlock().data());  // dropped, nothing to reach

  host->CreateExperimentDialog(78);
  Feed(WeatherBlock());
  Feed(Total(12));           // the counter's block
  Feed(EnvironmentBlock());  // the other station's
  Feed(Block{});             // an empty one
  const StationInput& input = Experiment<CStationXDlg>().Input();
  // Of the four blocks, only the 7-byte weather block is taken. The 2-byte total, the 12-byte
  // environment block and the empty block all count as the wrong length.
  EXPECT_EQ(input.Taken(), 1u);
  EXPECT_EQ(input.WrongLength(), 3u);

  host->CreateExperimentDialog(47);  // another sensor took over with its blocks still coming
  Feed(WeatherBlock());
  Feed(Total(500));
  Feed(Total(530));
  // For the counter, only the 7-byte weather block is the wrong length; both 2-byte totals are
  // accepted.
  EXPECT_EQ(Experiment<CGMXDlg>().Counter().WrongLength(), 1u);
  // The first total, 500, is the reference, so the bucket holds 530 - 500 = 30.
  EXPECT_EQ(Experiment<CGMXDlg>().Counter().Buckets().back(), 30);

  // Destroying the host's window unregisters it, so a later Feed reaches nothing.
  host->DestroyWindow();
  EXPECT_EQ(GetSpecialExperimentHost(), nullptr);
}

// When the station's column is bound (channel 0), message 124 is shown and the column and record
// mode stay. When it is unbound, message 125 asks, and only a yes removes the column and sets the
// record mode back to 0.
TEST_F(FixedViewTest, ExitAsksOnlyOnceNoSensorIsBoundAndLeavesThroughTheSensorColumns) {
  struct Case {
    const char* what;
    int channel;  // of the station's column: 0 bound, -1 not
    int answer;
    unsigned message;
    std::size_t columnsLeft;
    int recordMode;
  };
  const Case cases[] = {
      {"the sensor is still plugged in", 0, IDYES, 124, 1, 3},
      {"the user stays", -1, IDNO, 125, 1, 3},
      {"the user leaves", -1, IDYES, 125, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc->ClearSensorVar(false);
    ObjectId id = 0;
    // An empty returned string is success. Adding the station's column leaves the document in
    // record mode 3, which the exit case may reset.
    ASSERT_EQ(doc->AddSensorVar(78, id, c.channel), L"");
    ASSERT_EQ(Options().RecordMode, 3);
    // Host is called after the column exists; it also destroys the previous case's host.
    Host(78);
    // Enter never ends an experiment.
    SendMessage(DialogHandle(), WM_COMMAND, MakeWParam(IDOK, BN_CLICKED));
    EXPECT_TRUE(Messages().empty());

    // The answer is queued before the click that raises the question.
    dialoghook::Answer(c.answer);
    ClickDlgButton(DialogHandle(), IDCANCEL);
    EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(c.message)});
    EXPECT_EQ(SensorColumns().size(), c.columnsLeft);
    EXPECT_EQ(Options().RecordMode, c.recordMode);
    EXPECT_TRUE(host->HoldsExperiment()) << "the dialog never closes itself";
  }
}

// Record mode 3 is set with no sensor column at all; answering yes still sets the mode back to 0.
TEST_F(FixedViewTest, ExitFromADocumentStuckInTheModeWithoutASensorColumnLeavesIt) {
  Options().RecordMode = 3;
  Host(78);
  dialoghook::Answer(IDYES);
  ClickDlgButton(DialogHandle(), IDCANCEL);
  EXPECT_EQ(Options().RecordMode, 0);
}

TEST_F(FixedViewTest, ACaptureTakesTheFormatItsNameAsksForAndANameWithoutOneBecomesAPng) {
  struct Case {
    const char* name;
    const char* written;  // where the file is
    std::string magic;
  };
  const Case cases[] = {
      {"shot.png", "shot.png", "\x89PNG"},       {"shot.PNG", "shot.PNG", "\x89PNG"},
      {"shot.jpg", "shot.jpg", "\xFF\xD8\xFF"},  {"shot.Jpeg", "shot.Jpeg", "\xFF\xD8\xFF"},
      {"radiation", "radiation.png", "\x89PNG"}, {"shot.gif", "shot.gif", "BM"},
      {"v1.2/shot", "v1.2/shot.png", "\x89PNG"},  // a dot in a folder's name is no extension
  };
  const std::string folder = testing_support::MakeTempFolder("capture");
  // This folder's name contains a dot, so the last case checks that only the file name's own dot
  // counts as an extension.
  ASSERT_EQ(::mkdir((folder + "/v1.2").c_str(), 0700), 0);
  Host(78);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The save dialog is answered with a full path inside the temporary folder.
    dialoghook::Answer(IDOK, FromUtf8(folder + "/" + c.name));
    ClickDlgButton(DialogHandle(), CFixedXDlg::IDC_CAPTURE);
    EXPECT_EQ(FirstBytes(folder + "/" + c.written, c.magic.size()), c.magic);
    ASSERT_FALSE(dialoghook::Shown().empty());
    EXPECT_EQ(dialoghook::Shown().back().kind, "save");
    // The save dialog's text is the host window's title that Host sets.
    EXPECT_EQ(dialoghook::Shown().back().text, L"Weather Monitoring Special Experiment  - Quenvar");
    EXPECT_TRUE(Messages().empty());
  }
  const QImage picture = LoadImageFile(folder + "/shot.png");
  // The picture has the dialog's size, not the 1000 by 580 host's size.
  EXPECT_EQ(picture.size(), host->GetDialog()->Widget()->size());

  dialoghook::Answer(IDOK, FromUtf8(folder + "/missing/shot.png"));
  ClickDlgButton(DialogHandle(), CFixedXDlg::IDC_CAPTURE);
  // Saving into a folder that does not exist fails, and exactly one message, 8310, reports it.
  EXPECT_EQ(Messages(), std::vector<std::wstring>{LoadString(8310)});

  dialoghook::Answer(IDCANCEL);
  ClickDlgButton(DialogHandle(), CFixedXDlg::IDC_CAPTURE);
  // Cancelling the save dialog writes nothing and shows nothing.
  EXPECT_TRUE(Messages().empty());
}

TEST_F(FixedViewTest, ATitleLabelDrawsOnlyWithTheFontItsOwnerGaveIt) {
  CTitleDrawStatic label(nullptr, 1104);
  label.MoveWindow(Rect{0, 0, 120, 30});
  label.SetWindowText(L"Title");
  auto draw = [&](const std::wstring& text) {
    QImage image(120, 30, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
      DC dc(&image);
      label.DrawTitle(&dc, text);
    }
    return image;
  };
  QImage blank(120, 30, QImage::Format_RGB32);
  blank.fill(Qt::black);
  // Before its owner gives it a font, the label draws nothing, even with text to draw.
  EXPECT_EQ(draw(L"42"), blank);

  FontDesc font = SharedFont(1);
  font.height = 24;
  // The label gets shared font 1 at height 24.
  label.SetTitleFont(font);
  label.SetFillColour(0xFFFFFF);
  const QImage drawn = draw(L"42");
  EXPECT_NE(drawn, blank);
  EXPECT_EQ(drawn.pixelColor(0, 0), QColor(Qt::white));  // filled
  // Different texts must give different pictures, so the text itself is drawn, not only the fill.
  EXPECT_NE(drawn, draw(L"43"));

  // With no DC, only the shown text changes, while the window text set earlier stays.
  label.DrawTitle(nullptr, L"7");  // drawn at once, the window text stays
  EXPECT_EQ(label.ShownText(), L"7");
  EXPECT_EQ(label.GetWindowText(), L"Title");
}

}  // namespace
