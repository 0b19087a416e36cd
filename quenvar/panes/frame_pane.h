#pragma once
// The window of a pane kind that has no window of its own yet: it keeps its copy of the model
// and shows the pane's background with its kind and the columns it shows, so a page lays out
// and works (focus, drops refused, commands unhandled) before every kind is built.
#include <memory>

#include "quenvar/panes/pane_base.h"

class CFramePane : public CPaneBase {
 public:
  CFramePane(platform::UiWindow* parent, int kind);
  ~CFramePane() override;

  void SetPane(const TPane* model, bool full) override;
  const TPane* GetPane() const override { return copy_.get(); }
  bool DropColumn(ObjectId columnId) override { return false; }

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  int kind_;
  std::unique_ptr<TPane> copy_;
};
