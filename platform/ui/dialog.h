#pragma once
// Dialogs built from templates: modal, modeless or embedded as a child over a place holder.
//
// A dialog class derives from Dialog, names its template id, and works with its controls by id.
// Controls notify the dialog through WM_COMMAND and WM_NOTIFY; the dialog answers them in its
// overrides (OnCommand, OnNotify) or in handlers bound to (id, code). Enter presses the default
// button (or, without one, reaches OnOK), Escape and the close box call OnCancel.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/dialog_hook.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_template.h"

class QFont;

namespace platform {

class Dialog : public UiWindow {
 public:
  explicit Dialog(int templateId, MessageWindow* parent = nullptr);
  ~Dialog() override;

  int TemplateId() const { return templateId_; }

  // Runs the dialog modally and answers the code it ended with (IDOK, IDCANCEL, ...), or -1 when
  // its template cannot be loaded. The window is destroyed afterwards: a dialog object runs once.
  // With the dialog hook on, the next queued modal action drives it and nothing waits.
  int DoModal();
  // A modeless dialog; with `parent`'s widget as its owner.
  bool Create(UiWindow* parent = nullptr);
  // An embedded child dialog placed over `place` (pixels, in `parent`'s client area).
  bool CreateChild(UiWindow* parent, const Rect& place);
  void EndDialog(int result);
  // Told the result when the dialog ends (EndDialog): a dialog program's event loop ends with it.
  void OnEnd(std::function<void(int result)> notice) { onEnd_ = std::move(notice); }
  bool IsModal() const { return modal_; }
  int Result() const { return result_; }

  Control* GetDlgItem(int id) const;
  template <class T>
  T* Item(int id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  // Before creation: the control of `id` is made by `make` instead of from its kind (a program's
  // own control class on a template's edit or combo).
  using ControlMaker = std::function<std::unique_ptr<Control>(UiWindow* parent, const ControlTemplate&)>;
  void UseControl(int id, ControlMaker make);

  // Handlers for (control id, notification code), run after OnCommand/OnNotify declined.
  void Bind(int id, unsigned code, std::function<void()> handler);
  void BindNotify(int id, int code, std::function<LResult(const NotifyHeader&)> handler);

  // The background of the dialog and of its labels, check boxes and radio buttons, as the
  // windows code sets it with WM_CTLCOLOR (white option pages).
  void SetBackgroundColor(ColorRef colour);
  // The text colour of its labels, check boxes and radio buttons, as WM_CTLCOLOR sets it (light
  // text on a dark dialog).
  void SetTextColor(ColorRef colour);

  // Moves the focus to the next control in tab order, as Tab does.
  void NextDlgCtrl();
  // The dialog's size in pixels; it stays fixed for a person.
  void SetClientSize(int width, int height);

  // Dialog units to pixels in this dialog's font.
  Rect MapDialogRect(int x, int y, int width, int height) const;
  const DialogTemplate& Template() const { return template_; }

  // The dialog font: the program's face at 12 pixels, larger in the tablet layout.
  static QFont DialogFont();

  LResult WindowProc(unsigned message, WParam wParam, LParam lParam) override;

 protected:
  // After the controls exist; answers whether the default focus should be set.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // A control's WM_COMMAND (or a menu command); true when handled.
  virtual bool OnCommand(int id, unsigned code);
  // A control's WM_NOTIFY; set *handled to stop the bound handlers.
  virtual LResult OnNotify(const NotifyHeader& header, bool* handled);
  // WM_HSCROLL / WM_VSCROLL from a scroll bar or slider.
  virtual void OnScroll(bool vertical, unsigned code, int pos, Control* bar) {}

 private:
  bool Build(QWidget* ownerWidget, bool child);
  void Place(Control* c, const ControlTemplate& t);

  int templateId_;
  DialogTemplate template_;
  std::vector<std::unique_ptr<Control>> controls_;
  std::map<int, ControlMaker> makers_;
  std::map<std::pair<int, unsigned>, std::function<void()>> handlers_;
  std::map<std::pair<int, int>, std::function<LResult(const NotifyHeader&)>> notifyHandlers_;
  int baseX_ = 6, baseY_ = 13;
  bool built_ = false;
  bool creating_ = false;  // controls being made: their set-up is no notification
  bool closing_ = false;   // controls going: what their widgets do on the way is none either
  bool modal_ = false;
  bool ended_ = false;
  int result_ = IDCANCEL;
  std::optional<ColorRef> background_;
  std::optional<ColorRef> text_;
  std::function<void(int)> onEnd_;
};

}  // namespace platform
