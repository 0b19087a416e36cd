#pragma once
// The Experiment Report dialog (102): the report template of the interface's language (Utils/ and
// string 693) in a ruler rich-edit control, with "[RuvaFileTitle]" replaced by the experiment's
// title, "YYYY--MM--DD--hh:mm" by the date (string 330) and "[graph]" by a picture of every graph
// in page and pane order, each on its own line. The person edits it, loads another text, and saves
// it as rich text; closing asks first unless the report was saved and not changed since.
// GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QImage>

#include "platform/ui/dialog.h"

namespace platform {
class CRulerRichEditCtrl;
}

class CRulerRichEditCtrlXDlg : public platform::Dialog {
 public:
  enum : int {
    IDD = 102,
    IDC_RICH_EDIT = 100,
    IDC_PLACEHOLDER = 1001,
    IDC_SAVE = 1007,
    IDC_LOAD = 1009,
    IDC_NEW = 1012,
    IDC_TOOLBAR = 1013,
    IDC_STAFF = 1014,
    IDC_READ_ONLY = 1016,
  };
  // Pictures wider than this are scaled down to it.
  static constexpr int kPictureWidth = 568;

  // `title`: the experiment's title; `graphs`: its graphs' pictures in page and pane order.
  CRulerRichEditCtrlXDlg(platform::MessageWindow* parent, std::wstring title, std::vector<QImage> graphs);
  ~CRulerRichEditCtrlXDlg() override;

  // The moment the date placeholder shows; now unless a test gives another.
  void SetNow(const QDateTime& now) { now_ = now; }
  // String 330 filled with the year, month, day, hour and minute of `when`.
  static std::wstring DateText(const QDateTime& when);
  // A graph's picture as the report holds it: wider than kPictureWidth scaled to it (height in
  // proportion, smoothly), on white.
  static QImage ReportPicture(const QImage& graph);

  platform::CRulerRichEditCtrl* Editor() const { return editor_.get(); }
  // Saved at least once and not changed since.
  bool Saved() const { return saved_ && !changed_; }

 protected:
  bool OnInitDialog() override;
  void OnOK() override {}  // Enter stays in the text
  void OnCancel() override;
  bool OnCommand(int id, unsigned code) override;
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  bool LoadTemplate();
  void FillTemplate();
  void OnSave();
  void Layout();

  std::wstring title_;
  std::vector<QImage> graphs_;
  QDateTime now_ = QDateTime::currentDateTime();
  std::unique_ptr<platform::CRulerRichEditCtrl> editor_;
  platform::Rect initialClient_;  // the template's client area, where the buttons stand
  bool saved_ = false;
  bool changed_ = false;
};
