#pragma once
// The guidance page: the experiment's guidance text, read-only, in a frame of the page colours.
// It shows what the document holds after New and Open (Reload); importing and exporting the
// guidance belong to its own commands. GUI thread only.
#include <memory>

#include "platform/ui/paint_window.h"

namespace platform {
class COleRichEditCtrl;
}

class CGuidanceView : public platform::PaintWindow {
 public:
  enum : int { IDC_GUIDANCE = 4677 };

  explicit CGuidanceView(platform::UiWindow* parent);
  ~CGuidanceView() override;

  // Shows the document's guidance text.
  void Reload();
  platform::COleRichEditCtrl* Editor() const { return editor_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  platform::COleRichEditCtrl* editor_;  // a child of the window's widget
};
