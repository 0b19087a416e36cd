#pragma once
// The page bar (dialog 713): the narrow strip at the main view's left with one numbered button per
// page of the experiment, the guidance button, and "+" and "-", which add a page (through the Add
// Page dialog) and delete the current one. It follows the experiment's broadcasts: its buttons
// match the pages, and the page on show is the one whose button is disabled (drawn filled).
//
// Its buttons' ids stay in the bar: the guidance button's id 32793 is also the Linear Fit command
// of the view. GUI thread only.
#include <memory>
#include <vector>

#include "platform/ui/dialog.h"
#include "quenvar/shell/ruva_doc.h"
#include "shared/bitmap/gdip_bitmap.h"

class CImageButton;

class CViewToolWnd : public platform::Dialog {
 public:
  enum : int {
    IDD = 713,
    IDC_GUIDANCE = 32793,
    IDC_ADD_PAGE = 1252,
    IDC_DELETE_PAGE = 1253,
    ID_PAGE_BUTTON1 = 32893,  // up to ID_PAGE_BUTTON1 + 5
  };

  CViewToolWnd(platform::UiWindow* parent, CRuvaDoc* doc);
  ~CViewToolWnd() override;

  // Makes the bar as a child of its parent, `height` pixels high.
  bool Create(int height);
  // The bar's width: its background picture's.
  int BarWidth() const;

  // "+": the Add Page dialog, and the page it chose added once it has closed; beside 6 pages
  // string 227 instead.
  void OnAddPage();
  // "-": with two pages or more and a page on show, asks string 228 and deletes the current page.
  void OnDeletePage();

  // One button per page, in page order, with the caption of its number.
  void SyncPageButtons();
  // The buttons in one right-aligned column: pages, guidance, "+", and "-" just below it.
  void Layout();
  // Which buttons may be pressed now (the page on show and the guidance page while shown not).
  void UpdateButtons();

  const std::vector<std::unique_ptr<CImageButton>>& PageButtons() const { return pages_; }
  CImageButton* Button(int id) const;

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnInitDialog() override;
  // Enter and Escape leave the bar as it is.
  void OnOK() override {}
  void OnCancel() override {}
  bool OnCommand(int id, unsigned code) override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  CRuvaDoc* doc_;
  std::vector<std::unique_ptr<CImageButton>> pages_;
  CGdipBitmap background_;
  ListeningWindow listening_;  // of the experiment
};

// The Add Page dialog (738): six page layouts as picture buttons. A click ends the dialog; the
// caller adds the chosen page once it has closed.
class CViewAppendXDlg : public platform::Dialog {
 public:
  enum : int { IDD = 738, IDC_FIRST_LAYOUT = 1224, IDC_LAST_LAYOUT = 1229 };

  // What a page layout adds: a copy of the current page, or these numbers of panes.
  struct PageLayout {
    bool copy;
    int tables;
    int meters;
    int graphs;
  };
  // The layout of buttons 1224 to 1229.
  static PageLayout LayoutOf(int buttonId);

  explicit CViewAppendXDlg(platform::MessageWindow* parent = nullptr);
  // The button that ended the dialog; 0 after Cancel.
  int Chosen() const { return chosen_; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(int id, unsigned code) override;

 private:
  int chosen_ = 0;
};
