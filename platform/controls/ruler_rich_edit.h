#pragma once
// A rich-text editor with a formatting tool bar and a ruler above the text, as the report editor
// uses it: font, size, bold, italic, underline, colour, alignment and bullets on the tool bar;
// the ruler shows centimetres from the text's left edge with the current paragraph's first-line,
// left and right indents, which the mouse drags. Both can be hidden. Load asks for a rich-text
// file itself. The text is a COleRichEditCtrl, so it reads and writes what that control does.
#include <string>

#include "platform/ui/ui_window.h"

class QToolBar;
class QWidget;

namespace platform {

class COleRichEditCtrl;
class RulerBar;

class CRulerRichEditCtrl : public UiWindow {
 public:
  CRulerRichEditCtrl(UiWindow* parent, int id);
  ~CRulerRichEditCtrl() override;

  COleRichEditCtrl& GetRichEditCtrl() const { return *editor_; }
  void ShowToolbar(bool show);
  void ShowRuler(bool show);
  bool IsToolbarVisible() const;
  bool IsRulerVisible() const;
  QToolBar* ToolBar() const { return toolBar_; }
  QWidget* Ruler() const;

  // Asks for a rich-text file (`filter` in the file dialogs' form) and reads it in place of the
  // text; false when nothing was chosen or read.
  bool Load(const std::wstring& filter);

 private:
  void BuildToolBar();
  void FollowCursor();

  COleRichEditCtrl* editor_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  RulerBar* ruler_ = nullptr;
};

}  // namespace platform
