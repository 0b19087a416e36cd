#pragma once
// The two boxes that show the program's picture: the splash box (dialog 740), shown without a
// frame while the program starts and closed by the main view half a second after it is up, and
// the About box (dialog 739) with the version and build texts and the copyright notice.
// GUI thread only.
#include <string>

#include "platform/ui/dialog.h"
#include "shared/bitmap/gdip_bitmap.h"

class CSplashXDlg : public platform::Dialog, public CGdipBitmap {
 public:
  enum : int { IDD = 740 };
  CSplashXDlg();

 protected:
  bool OnInitDialog() override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;
};

// The splash box while it is shown; null otherwise.
extern CSplashXDlg* g_pSplash;
// Makes the splash box when there is none, and shows it.
void ShowSplash();
// Hides and destroys the splash box, and forgets it.
void CloseSplash();

// "Quenvar 3.0.0.yymmdd\r\nBuild yy-mm-dd hh:mm:ss" from a build date in the form "May  6 2022"
// and a time "22:14:35"; in the tablet layout the first line ends with " (For Pad)".
std::wstring BuildVersionText(const std::string& buildDate, const std::string& buildTime, bool tablet);

class CSystemAboutXDlg : public platform::Dialog, public CGdipBitmap {
 public:
  enum : int { IDD = 739, IDC_PICTURE = 1178, IDC_ICON = 1210, IDC_VERSION = 1246, IDC_NOTICE = 1247 };

  explicit CSystemAboutXDlg(platform::MessageWindow* parent = nullptr);
  // The build's date and time are the program's own unless a test gives others.
  void SetBuildTime(std::string date, std::string time);

  // Where the picture is drawn: the picture area, at least as large as the picture.
  platform::Rect PictureRect() const;

 protected:
  bool OnInitDialog() override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  std::string buildDate_;
  std::string buildTime_;
};
