#pragma once
// The guidance page: the experiment's guidance text, read-only, in a frame of the page colours.
// It shows what the document holds after New and Open (Reload). Import reads a rich-text file
// into the document's guidance (every "<" and ">" becoming "[" and "]", said once); Export writes
// the stored guidance bytes to a file exactly as they are. Its context menu (menu 172) sends its
// commands to the main view. GUI thread only.
#include <memory>

#include "platform/ui/command.h"
#include "platform/ui/paint_window.h"

namespace platform {
class COleRichEditCtrl;
}
class CRuvaDoc;

class CGuidanceView : public platform::PaintWindow {
 public:
  enum : int { IDC_GUIDANCE = 4677 };

  // `commands` takes the context menu's commands (the main view).
  CGuidanceView(platform::UiWindow* parent, CRuvaDoc* doc, platform::CommandTarget* commands);
  ~CGuidanceView() override;

  // Shows the document's guidance text.
  void Reload();
  // Asks for a rich-text file and makes it the guidance (string 200 when characters were
  // replaced, 199 when nothing could be read); either way the document is modified.
  void Import();
  // Asks for a file name and writes the stored guidance bytes to it (string 202 on failure).
  void Export();
  platform::COleRichEditCtrl* Editor() const { return editor_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  CRuvaDoc* doc_;
  platform::CommandTarget* commands_;
  platform::COleRichEditCtrl* editor_;  // a child of the window's widget
};
