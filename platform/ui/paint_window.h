#pragma once
// A window that draws itself: OnPaint paints the whole client area, and GetDC gives a context for
// drawing outside a paint (a timer's quick update), as the windows drawing code does. Both draw
// into one retained picture of the client area, which the screen shows, so what the client DC
// drew stays until the next full paint. Mouse, key, wheel, size and context-menu events (also one a
// child control left to it) arrive as the usual messages.
#include <memory>

#include <QImage>

#include "platform/ui/dc.h"
#include "platform/ui/input.h"
#include "platform/ui/ui_window.h"

namespace platform {

class PaintWindow : public UiWindow {
 public:
  // A child of `parent`'s widget (or a top-level window without one).
  PaintWindow(UiWindow* parent, int id = 0);
  ~PaintWindow() override;

  // A context over the retained picture; the window shows what it drew when the context ends.
  std::unique_ptr<DC> GetDC();
  // Asks for a full paint (OnPaint) at the next chance; UpdateWindow paints at once.
  void Invalidate() override;
  void UpdateWindow();
  // The retained picture of the client area (after any pending paint).
  const QImage& Picture();

 protected:
  virtual void OnPaint(DC& dc);  // default: fills with the window colour

 private:
  friend class PaintSurface;
  void EnsurePainted();
  QImage picture_;
  bool dirty_ = true;
};

}  // namespace platform
