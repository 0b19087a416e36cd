#pragma once
// Quenvar's main window: its caption follows the document's title, a close first asks to save
// the document, and a file dropped on it is opened. GUI thread only.
#include <string>
#include <vector>

#include "platform/ui/frame_window.h"

class CRuvaApp;
class CRuvaDoc;

class CMainFrame : public platform::FrameWindow {
 public:
  CMainFrame(CRuvaApp* app, CRuvaDoc* doc);
  ~CMainFrame() override;

  // Builds the window; false when it cannot be made.
  bool Create();
  // "<document title> - Quenvar".
  void OnUpdateFrameTitle();

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnDropFiles(const std::vector<std::wstring>& paths) override;
  std::vector<platform::CommandTarget*> RouteAfter() const override;

 private:
  void OnClose();

  CRuvaApp* app_;
  CRuvaDoc* doc_;
};
