#pragma once
// "Add Callout" and the options of any graph box: the anchor point and text of a callout, the
// text colour, and where the frame is held (counted from the chart's left or right edge, or
// hanging at the anchor point). Works on a copy of the box that the graph window fills and
// takes back after OK.
#include "platform/ui/dialog.h"
#include "quenvar/model/page/graph_pane.h"

class CGraphBoxXDlg : public platform::Dialog {
 public:
  enum { IDD = 761 };
  enum : int {
    IDC_POINT = 1009,
    IDC_POS_X = 1064,
    IDC_POS_Y = 1065,
    IDC_CONTENT = 1066,
    IDC_TEXT_COLOUR = 1024,
    IDC_FRAME_POSITION = 1069,
  };
  // Items of the frame position list.
  enum : int { FRAME_LEFT = 0, FRAME_RIGHT = 1, FRAME_POINT = 2 };

  explicit CGraphBoxXDlg(platform::MessageWindow* parent = nullptr);

  TGraphBox box;                   // the edited copy
  platform::Rect clientRect;       // the graph window's client area
  platform::Rect boxRect;          // where the box is now, in pixels
  platform::Point anchor{-1, -1};  // the anchor's pixel, -1 when it has none
  bool adding = false;             // a new callout

 protected:
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void OnPoint();
};
