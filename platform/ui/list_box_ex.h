#pragma once
// A list box whose items differ in height and look: each item has its text (lines separated by
// "\n"), an image from the list's images, a font, text and background colours and an integer
// tag for the owner's drawing. Items are measured and drawn by virtual functions, so a program's
// list draws buttons or marks over what the list draws. A release of the left button reaches
// OnLButtonUp with the point in the client area (below the border) after the list has handled
// the press; double clicks notify LBN_DBLCLK as a list box does.
#include <memory>
#include <vector>

#include <QImage>

#include "platform/ui/controls.h"
#include "platform/ui/dc.h"

namespace platform {

class ListBoxEx : public ListBoxControl {
 public:
  ListBoxEx(UiWindow* parent, int id);
  static std::unique_ptr<Control> Make(UiWindow* parent, const ControlTemplate& t);

  // The images items name by index; re-measures.
  void SetImages(std::vector<QImage> images);
  int ImageCount() const { return static_cast<int>(images_.size()); }

  // An item at the end with its look; answers its index.
  int AddItem(const std::wstring& text, std::uintptr_t data, const FontDesc& font, int image, int tag = 0);
  void SetItemFont(int index, const FontDesc& font);
  FontDesc GetItemFont(int index) const;
  void SetItemImage(int index, int image);  // -1: none
  int GetItemImage(int index) const;
  void SetItemColours(int index, ColorRef text, ColorRef background);
  void SetItemTag(int index, int tag);
  int GetItemTag(int index) const;

  // The list's background; items keep their own colours.
  void SetBackground(ColorRef colour);
  // Every item measured again and drawn again.
  void Remeasure();

  // The item's rectangle in the client area; empty for an unknown index.
  Rect GetItemRect(int index) const;
  // The item under a client point, -1 when none.
  int ItemFromPoint(Point point) const;

  struct DrawItemInfo {
    int index = -1;
    Rect rect;
    bool selected = false;
    bool focused = false;
  };

 protected:
  // The image an item shows: the one set for it, unless a list works it out from its own state.
  virtual int ImageOf(int index) const { return GetItemImage(index); }
  // The item's height: its text lines in its font or its image, whichever is taller, and a
  // margin above and below.
  virtual int MeasureItem(int index) const;
  // Background (the selection colour when selected), image, text (a line too wide ends in "..."),
  // focus rectangle.
  virtual void DrawItem(DC& dc, const DrawItemInfo& item);
  virtual void OnLButtonUp(Point point) { (void)point; }
  // A double click at a client point; false keeps it from the list (no LBN_DBLCLK).
  virtual bool OnLButtonDblClk(Point point) {
    (void)point;
    return true;
  }

  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  class Delegate;
  std::vector<QImage> images_;
};

// No hot item, a white background and every entry in the window-text colour on white, measured
// and drawn again.
void ResetListBoxLook(ListBoxEx& list);

}  // namespace platform
