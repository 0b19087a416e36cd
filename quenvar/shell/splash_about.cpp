/*
 * Shows the program's picture in two boxes. The splash box is owned by g_splash, and g_pSplash
 * mirrors it only from a successful ShowSplash until CloseSplash. Both boxes paint through PaintOn
 * on their widget's paint event. The About box fills its version text through BuildVersionText,
 * moves its controls down when the picture outgrows its area, and paints background, picture and
 * icon itself.
 */
#include "quenvar/shell/splash_about.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/core/number_format.h"
#include "platform/core/string_table.h"
#include "platform/ui/display.h"
#include "platform/ui/image.h"
#include "quenvar/model/document/document.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {

// Resource name of the picture both boxes load.
constexpr char kPicture[] = "splash";

std::unique_ptr<CSplashXDlg> g_splash;

// Paints a window's background through `paint` on the widget's own paint event.
bool PaintOn(QWidget* widget, QEvent* event, const std::function<void(DC&)>& paint) {
  // Any event other than a paint returns false, so the caller passes it on to Dialog.
  if (event->type() != QEvent::Paint) return false;
  QPainter painter(widget);
  DC dc(&painter);
  paint(dc);
  return true;
}

}  // namespace

CSplashXDlg* g_pSplash = nullptr;

CSplashXDlg::CSplashXDlg() : Dialog(IDD) {}

bool CSplashXDlg::OnInitDialog() {
  LoadPngResource(kPicture);
  // Frameless splash window; sized to the picture only when it loaded, otherwise left at the
  // dialog's size.
  Widget()->setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  if (IsLoaded()) SetClientSize(Width(), Height());
  return false;
}

bool CSplashXDlg::OnWidgetEvent(QObject* watched, QEvent* event) {
  // Paints the picture at the origin; without a loaded picture the base class handles painting.
  if (watched == Widget() && IsLoaded() && PaintOn(Widget(), event, [this](DC& dc) { Draw(dc, 0, 0); })) return true;
  return Dialog::OnWidgetEvent(watched, event);
}

void ShowSplash() {
  // Made once; later calls only show the existing box.
  if (!g_splash) {
    g_splash = std::make_unique<CSplashXDlg>();
    // When Create fails nothing is kept and g_pSplash stays null.
    if (!g_splash->Create()) {
      g_splash.reset();
      return;
    }
    g_pSplash = g_splash.get();
  }
  g_splash->ShowWindow(SW_SHOW);
}

void CloseSplash() {
  if (!g_splash) return;
  g_splash->ShowWindow(SW_HIDE);
  // Cleared before the box is destroyed, so the pointer does not outlive it.
  g_pSplash = nullptr;
  g_splash.reset();
}

std::wstring BuildVersionText(const std::string& buildDate, const std::string& buildTime, bool tablet) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char monthName[4] = {};
  int day = 0, year = 0, month = 0;
  // %3s reads at most three letters into the four-byte buffer; a missing or unknown month name
  // leaves month 0.
  std::sscanf(buildDate.c_str(), "%3s %d %d", monthName, &day, &year);
  for (int i = 0; i < 12; ++i)
    if (std::strcmp(monthName, kMonths[i]) == 0) month = i + 1;
  std::string time = buildTime;
  // Colons become spaces so one "%d %d %d" scan reads hour, minute and second; fields it cannot
  // read stay 0.
  for (char& c : time)
    if (c == ':') c = ' ';
  int hour = 0, minute = 0, second = 0;
  std::sscanf(time.c_str(), "%d %d %d", &hour, &minute, &second);
  // The two-digit year serves both the version's suffix and the build line.
  const int yy = year % 100;
  const wchar_t* pattern = tablet ? L"%s %s.%02d%02d%02d (For Pad)\r\nBuild %02d-%02d-%02d %02d:%02d:%02d"
                                  : L"%s %s.%02d%02d%02d\r\nBuild %02d-%02d-%02d %02d:%02d:%02d";
  // The date goes in twice, as the version's yymmdd suffix and as the build line's yy-mm-dd.
  return FormatText(pattern, {L"Quenvar", L"3.0.0", yy, month, day, yy, month, day, hour, minute, second});
}

CSystemAboutXDlg::CSystemAboutXDlg(MessageWindow* parent)
    : Dialog(IDD, parent), buildDate_(__DATE__), buildTime_(__TIME__) {
  // Loaded at construction, so OnInitDialog and painting can test IsLoaded.
  LoadPngResource(kPicture);
}

void CSystemAboutXDlg::SetBuildTime(std::string date, std::string time) {
  buildDate_ = std::move(date);
  buildTime_ = std::move(time);
}

Rect CSystemAboutXDlg::PictureRect() const {
  const Control* area = GetDlgItem(IDC_PICTURE);
  // Without the picture control the rectangle is empty.
  if (!area) return Rect{};
  Rect r = area->GetRectInParent();
  // Only grows: an area larger than the picture stays as laid out, a smaller one is widened and
  // heightened to the picture.
  r.right = std::max(r.right, r.left + Width());
  r.bottom = std::max(r.bottom, r.top + Height());
  return r;
}

bool CSystemAboutXDlg::OnInitDialog() {
  SetDlgItemText(GetSafeHwnd(), IDC_VERSION, BuildVersionText(buildDate_, buildTime_, TabletLayout()));
  SetDlgItemText(GetSafeHwnd(), IDC_NOTICE, std::wstring(kCopyrightText) + L"\r\n" + LoadString(kStringNotice));
  // A picture larger than its area pushes what stands below it down, and the box grows with it.
  const Control* area = GetDlgItem(IDC_PICTURE);
  const Rect picture = PictureRect();
  if (area && IsLoaded()) {
    const Rect frame = area->GetRectInParent();
    // How far the picture reaches below its control: a picture bottom of 150 against a control
    // bottom of 120 moves the icon, both texts and the OK button down 30 and adds 30 to the client
    // height.
    const int down = picture.bottom - frame.bottom;
    const Rect client = GetClientRect();
    if (down > 0)
      for (int id : {static_cast<int>(IDC_ICON), static_cast<int>(IDC_VERSION), static_cast<int>(IDC_NOTICE),
                     static_cast<int>(IDOK)})
        if (Control* c = GetDlgItem(id)) {
          const Rect r = c->GetRectInParent();
          c->MoveWindow(Rect{r.left, r.top + down, r.right, r.bottom + down});
        }
    // The width grows to the picture's right edge even when nothing had to move down.
    SetClientSize(std::max(client.Width(), picture.right), client.Height() + std::max(down, 0));
  }
  return true;
}

bool CSystemAboutXDlg::OnWidgetEvent(QObject* watched, QEvent* event) {
  if (watched == Widget() && event->type() == QEvent::Paint && IsLoaded() && GetDlgItem(IDC_PICTURE)) {
    const bool painted = PaintOn(Widget(), event, [this](DC& dc) {
      // Button-face background first, then the picture rectangle in the colour of the picture's
      // top-right pixel, so any margin around a smaller picture matches it.
      dc.FillSolidRect(GetClientRect(), kSysColorFlag | COLOR_BTNFACE);
      const Rect picture = PictureRect();
      dc.FillSolidRect(picture, GetPixel(Width() - 1, 0));  // the picture blends into its frame
      Draw(dc, picture.left, picture.top);
      if (const Control* icon = GetDlgItem(IDC_ICON)) {
        const QImage image = LoadImageResource("icon");
        const Rect r = icon->GetRectInParent();
        // The icon is drawn 32 by 32 at its control's top-left corner.
        dc.DrawImage(image, Rect{r.left, r.top, r.left + 32, r.top + 32});
      }
    });
    if (painted) return true;
  }
  return Dialog::OnWidgetEvent(watched, event);
}
