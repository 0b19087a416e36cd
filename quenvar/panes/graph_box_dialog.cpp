/*
 * Runs the graph box options dialog on the public copy `box`, together with the box's pixel
 * rectangle, the chart's client area and the anchor pixel supplied by the opener. OnInitDialog
 * fills the controls and picks the frame item that matches how the box is held. OnPoint rebuilds
 * the frame list whenever the point check changes, because Point Anchor is offered only for a
 * callout with a point or a curve fit. OnOK writes back the text, size, point and colour, and
 * converts the box's offsets to the chosen frame.
 */
#include "quenvar/panes/graph_box_dialog.h"

#include "platform/core/string_table.h"
#include "platform/ui/colour_picker.h"
#include "platform/ui/numeric_edit.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/string_ids.h"

using platform::BST_CHECKED;
using platform::ButtonControl;
using platform::ComboBoxControl;
using platform::EditControl;

// The text colour control is created as a colour picker, and each click on the point check
// rebuilds the frame list.
CGraphBoxXDlg::CGraphBoxXDlg(platform::MessageWindow* parent) : Dialog(IDD, parent) {
  UseControl(IDC_TEXT_COLOUR, &platform::CColourPicker::Make);
  Bind(IDC_POINT, platform::BN_CLICKED, [this] { OnPoint(); });
}

bool CGraphBoxXDlg::OnInitDialog() {
  auto* point = Item<ButtonControl>(IDC_POINT);
  point->SetCheck(box.DrawDot ? BST_CHECKED : platform::BST_UNCHECKED);
  // Only a callout lets the point be switched.
  point->EnableWindow(box.Type == GB_CALLOUT);
  Item<EditControl>(IDC_POS_X)->SetWindowText(FormatDoubleStr(box.PosX, 4));
  Item<EditControl>(IDC_POS_Y)->SetWindowText(FormatDoubleStr(box.PosY, 4));
  auto* content = Item<EditControl>(IDC_CONTENT);
  content->SetWindowText(box.Text);
  Item<platform::CColourPicker>(IDC_TEXT_COLOUR)->SetColour(box.TextColor);

  // Runs before the frame is selected, so the list already holds the right items.
  OnPoint();
  // A frame hanging at its anchor finds no "Point Anchor" in a callout without a point: then
  // nothing is selected and OK keeps the frame as it is.
  const int frame = box.AnchorDot ? FRAME_POINT : box.Rect.left < 0 ? FRAME_RIGHT : FRAME_LEFT;
  Item<ComboBoxControl>(IDC_FRAME_POSITION)->SetCurSel(frame);

  if (box.Type == GB_CALLOUT) {
    content->EnableWindow(true);
    content->SetSel(0, -1);
    content->SetFocus();
    SetWindowText(platform::LoadString(adding ? kStringAddCallout : kStringCalloutOptions));
    // Returns false because the focus was set to the text here.
    return false;
  }
  content->EnableWindow(false);
  const unsigned titles[] = {kStringCalloutOptions, kStringFitOptions, kStringExamineOptions, kStringStatisticsOptions,
                             kStringIntegralOptions};
  // The title is picked by type. A type outside 0..GB_INTEGRAL keeps the dialog's own title.
  if (box.Type >= 0 && box.Type <= GB_INTEGRAL) SetWindowText(platform::LoadString(titles[box.Type]));
  return true;
}

void CGraphBoxXDlg::OnPoint() {
  const bool checked = Item<ButtonControl>(IDC_POINT)->GetCheck() == BST_CHECKED;
  Item<EditControl>(IDC_POS_X)->EnableWindow(checked);
  Item<EditControl>(IDC_POS_Y)->EnableWindow(checked);
  auto* frame = Item<ComboBoxControl>(IDC_FRAME_POSITION);
  const int previous = frame->GetCurSel();
  frame->ResetContent();
  frame->AddString(platform::LoadString(kStringLeftAnchor));
  frame->AddString(platform::LoadString(kStringRightAnchor));
  if ((box.Type == GB_CALLOUT && checked) || box.Type == GB_CURVE_FIT)
    frame->AddString(platform::LoadString(kStringPointAnchor));
  // The selection survives the rebuild when its item still exists, otherwise the left anchor is
  // chosen. Example: Point Anchor (2) with the point unchecked leaves two items, so 0 is selected.
  frame->SetCurSel(previous >= 0 && previous < frame->GetCount() ? previous : 0);
}

void CGraphBoxXDlg::OnOK() {
  if (box.Type == GB_CALLOUT) {
    box.Text = Item<EditControl>(IDC_CONTENT)->GetWindowText();
    // Room for the coordinate line at its widest and the text, in the default 12-pixel font.
    const platform::Size size = platform::StringExtent(
        SharedFont(0), platform::LoadString(kStringCoordinate) + L"(0000.0000, 0000.0000) \n" + box.Text);
    // 40 and 20 px of padding match the text area the box view draws: 30 px in from the left, 10
    // px from the right, and 10 px at top and bottom.
    box.Rect.right = size.cx + 40;
    box.Rect.bottom = size.cy + 20;
    box.DrawDot = Item<ButtonControl>(IDC_POINT)->GetCheck() == BST_CHECKED;
    if (box.DrawDot) {
      // Coordinates are read only when the point is shown. Otherwise the previous ones stay.
      box.PosX = WideToDouble(Item<EditControl>(IDC_POS_X)->GetWindowText());
      box.PosY = WideToDouble(Item<EditControl>(IDC_POS_Y)->GetWindowText());
    }
  }
  box.TextColor = Item<platform::CColourPicker>(IDC_TEXT_COLOUR)->GetColour();

  // Each case converts the offsets only when the way of holding changes, so an unchanged frame
  // keeps them as they are.
  switch (Item<ComboBoxControl>(IDC_FRAME_POSITION)->GetCurSel()) {
    case FRAME_LEFT:
      if (box.AnchorDot || box.Rect.left < 0) {
        box.AnchorDot = false;
        box.Rect.left = boxRect.left;
        box.Rect.top = boxRect.top;
      }
      break;
    case FRAME_RIGHT:
      if (box.AnchorDot || box.Rect.left >= 0) {
        box.AnchorDot = false;
        // A negative left counts from the right edge: a box at x 500 in a 600-wide chart becomes
        // -100.
        box.Rect.left = boxRect.left - clientRect.right;
        box.Rect.top = boxRect.top;
      }
      break;
    case FRAME_POINT:
      // Takes effect only with a known anchor pixel. The offsets are then measured from the
      // anchor.
      if (!box.AnchorDot && anchor.x >= 0 && anchor.y >= 0) {
        box.AnchorDot = true;
        box.Rect.left = boxRect.left - anchor.x;
        box.Rect.top = boxRect.top - anchor.y;
      }
      break;
    default:
      break;
  }
  EndDialog(platform::IDOK);
}
