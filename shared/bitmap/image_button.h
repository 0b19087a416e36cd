#pragma once
// A push button (or check button) that draws the slice of its state from a CGdipBitmap strip,
// with an optional text, a hover state and an optional pop-up menu.
//
// Slices by state: normal 0, hover 1, pressed 2, disabled 3; a checked button adds 4. A button
// is a check button when its style's low byte has a bit of 0xB (check boxes, automatic radio
// buttons and the default push button); it toggles when the mouse is released over it. With the
// bitmap's press notification on, the parent gets WM_NOTIFY with kPressed and kReleased.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls.h"
#include "platform/ui/menu.h"
#include "shared/bitmap/gdip_bitmap.h"

class CImageButton : public platform::Control {
 public:
  // WM_NOTIFY codes of the press notification.
  enum : int { kPressed = 2, kReleased = 3 };

  // A button of `parent` with the button style `style` (BS_*; WS_VISIBLE shows it at once).
  CImageButton(platform::UiWindow* parent, int id, unsigned style = platform::BS_PUSHBUTTON);
  ~CImageButton() override;

  // For Dialog::UseControl: the template's button item becomes an image button.
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);
  // A button made by code: caption, style (WS_VISIBLE, BS_*), place in the parent's client area.
  static std::unique_ptr<CImageButton> Create(const std::wstring& caption, unsigned style, const platform::Rect& rect,
                                              platform::UiWindow* parent, int id, const std::string& image = {});

  CGdipBitmap& Bitmap() { return bitmap_; }
  const CGdipBitmap& Bitmap() const { return bitmap_; }
  // Loads the program's picture into the bitmap and sizes the button to it.
  bool LoadButtonBitmap(const std::string& name);
  // With the bitmap's auto-size: the size of one slice; in stretch mode 4 the width stays, in
  // mode 3 the height. The position stays.
  void SizeToImage();

  bool IsCheckMode() const { return checkMode_; }
  int GetCheck() const { return checked_; }
  void SetCheck(int state);  // stores it; nothing is redrawn
  bool IsHovering() const { return hover_; }
  bool IsPressed() const;
  // The slice the button shows now.
  int StateIndex() const;

  // Whether the focus goes back to where it came from when the mouse leaves or is released.
  void SetReturnFocus(bool on) { returnFocus_ = on; }
  // A pop-up menu that a press opens at the button's bottom-left corner (not owned); its command
  // goes to the parent as WM_COMMAND. Null removes it.
  void SetPopupMenu(const std::vector<platform::MenuItem>* menu) { menu_ = menu; }
  bool IsMenuShown() const { return menuShown_; }

  std::wstring GetWindowText() const override;
  void SetWindowText(const std::wstring& text) override;
  void PreSubclassWindow() override;
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  // Paints the button over `client` in the state the widget is in.
  virtual void DrawItem(platform::DC& dc, const platform::Rect& client);

 private:
  friend class ImageButtonWidget;
  void OnMouseMove();
  void OnMouseLeave();
  // Whether the widget's own press handling should run (not when the press went to the menu).
  bool OnLButtonDown();
  // Runs the widget's own release handling (which clicks) between the toggle and the release
  // notification.
  void OnLButtonUp(platform::Point p, const std::function<void()>& defaultHandling);
  void OnFocusFrom(QWidget* previous);
  void ReturnFocus();
  void TrackMenu();

  CGdipBitmap bitmap_;
  unsigned style_ = 0;
  bool hover_ = false;
  bool checkMode_ = false;
  int checked_ = 0;
  bool returnFocus_ = true;
  platform::Handle previousFocus_ = 0;
  const std::vector<platform::MenuItem>* menu_ = nullptr;
  bool menuShown_ = false;
};
