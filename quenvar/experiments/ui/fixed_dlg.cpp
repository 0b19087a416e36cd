/*
 * Implements the shared dialog rules (white background, the capture button and the exit check
 * against the current collection document) and the chart helpers. A subclass builds a chart with
 * MakeChart or PlaceChart, configures it while it is held, then calls ShowChart to attach the
 * overlay and release it. CTitleDrawStatic keeps its window text apart from an optional shown
 * text. It paints whichever is current, centred on its fill colour in its given font, and paints
 * nothing until a font is set.
 */
#include "quenvar/experiments/ui/fixed_dlg.h"

#include <QWidget>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/image.h"
#include "platform/ui/message_box.h"
#include "quenvar/acquisition/collection_doc.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/panes/chart_overlay.h"
#include "quenvar/panes/graph_tools.h"
#include "quenvar/string_ids.h"

using namespace platform;

namespace {
constexpr ColorRef kWhite = 0xFFFFFF;
constexpr int kSpecialMode = 3;
constexpr int kBoldFont = 1;  // of the shared fonts
constexpr int kTitleHeight = 24;
}  // namespace

CFixedXDlg::CFixedXDlg(int templateId, MessageWindow* parent) : Dialog(templateId, parent) {
  SetBackgroundColor(kWhite);
}

bool CFixedXDlg::OnCommand(int id, unsigned code) {
  // Only a click on the capture button is taken here; everything else goes to the base dialog.
  if (id == IDC_CAPTURE && code == BN_CLICKED) {
    OnScreenCapture();
    return true;
  }
  return Dialog::OnCommand(id, code);
}

void CFixedXDlg::OnCancel() {
  CCollectionDoc* doc = CurrentCollectionDoc();
  // Without a current collection document, Exit does nothing and the dialog stays.
  if (!doc) return;
  if (const TVarSet* set = doc->DefaultVarSet())
    for (const TVarColumn* column : set->VarColumns)
      if (column->ColumnVarMode == CVM_SENSOR && column->ColumnSensorChannelNumber >= 0) {
        AfxMessageBox(kStringCannotLeaveSpecial);
        return;
      }
  if (AfxMessageBox(kStringAskLeaveSpecial, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  doc->ClearSensorVar(false);
  // With no sensor column left to erase the options were not derived again, and the experiment
  // would never let go.
  if (doc->Document.CollectionOption.RecordMode == kSpecialMode) doc->UpdateCollectionOption();
}

void CFixedXDlg::OnScreenCapture() {
  QImage picture;
  // When the capture fails, no file dialog is shown.
  if (!CaptureWindow(&picture, GetSafeHwnd())) return;
  // The top-level window's title is offered as the file name.
  QWidget* top = Widget() ? Widget()->window() : nullptr;
  // A name typed without an extension becomes a PNG.
  FileDialog dialog(false, L"png", top ? top->windowTitle().toStdWString() : std::wstring(),
                    OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LoadString(kStringPictureFilter), GetSafeHwnd());
  if (dialog.DoModal() != IDOK) return;
  const std::wstring path = dialog.GetPathName();
  // The file's extension picks the format, and a failed save is told to the user.
  if (!SaveImageFile(picture, ToUtf8(path), PictureFormatFor(path))) AfxMessageBox(kStringPictureNotSaved);
}

ChartControl* CFixedXDlg::PlaceChart(int placeId, int chartId, const char* templateName) {
  Control* place = GetDlgItem(placeId);
  if (!place) return nullptr;
  // The placeholder only lends its rectangle to the chart, so it is hidden.
  place->ShowWindow(SW_HIDE);
  auto* chart = new ChartControl(Widget(), this, static_cast<unsigned>(chartId));
  chart->MoveWindow(place->GetRectInParent());
  if (!chart->LoadTemplate(ChartControl::TemplatePath(templateName))) {
    // A chart whose template fails is deleted, so the caller gets null and no half-built chart is
    // left.
    delete chart;
    return nullptr;
  }
  // Held so the chart does not paint while the caller sets it up.
  chart->SetHold(true);
  return chart;
}

ChartControl* CFixedXDlg::MakeChart(int placeId, int chartId, const ChartAxes& axes) {
  ChartControl* chart = PlaceChart(placeId, chartId, "graph.oc2");
  if (!chart) return nullptr;
  const std::wstring& face = SharedFont(kBoldFont).faceName;
  // The template is expected to define axes "x", "y" and "y2"; their pointers are used unchecked.
  ChartAxis* x = chart->Axis("x");
  x->SetRange(axes.xMin, axes.xMax);
  x->SetTitle(LoadString(axes.xTitle));
  ChartAxis* y = chart->Axis("y");
  y->SetRange(axes.yMin, axes.yMax);
  y->SetTitle(LoadString(axes.yTitle));
  ChartAxis* y2 = chart->Axis("y2");
  y2->SetVisible(false);
  y2->SetRange(axes.yMin, axes.yMax);
  for (ChartAxis* axis : {x, y, y2}) axis->SetFont(face);
  // The template's text objects 1 and 2 get the same face as the axes.
  for (int text = 1; text <= 2; ++text) chart->SetTextObjectFont(text, face);
  chart->SetBackground(kWhite);
  chart->PlotArea().SetBackground(kWhite);
  chart->PlotArea().SetInnerBackground(kWhite);
  return chart;
}

void CFixedXDlg::ShowChart(ChartControl* chart, ChartOverlay& overlay) {
  // The built-in interaction is reset and switched off before the overlay takes the chart. The
  // plot geometry is read only once the overlay has it, and the hold is released last, so the
  // first paint is complete.
  chart->ResetInteraction();
  chart->SetBuiltInInteraction(false);
  overlay.SetChart(chart);
  overlay.ReadPlotGeometry();
  chart->ShowWindow(true);
  chart->SetHold(false);
}

void CFixedXDlg::SetUpTitles(std::initializer_list<int> ids) {
  // A copy of the shared font, so only these labels get the 24-pixel height.
  FontDesc title = SharedFont(kBoldFont);
  title.height = kTitleHeight;
  for (int id : ids)
    if (auto* label = Item<CTitleDrawStatic>(id)) {
      label->SetTitleFont(title);
      label->SetFillColour(kWhite);
    }
}

// ---- CTitleDrawStatic ---------------------------------------------------------------------------

CTitleDrawStatic::CTitleDrawStatic(UiWindow* parent, int id) : DrawnControl(parent, id) {}

std::unique_ptr<Control> CTitleDrawStatic::Make(UiWindow* parent, const ControlTemplate& t) {
  return std::make_unique<CTitleDrawStatic>(parent, t.id);
}

void CTitleDrawStatic::SetTitleFont(const FontDesc& font) {
  font_ = font;
  Invalidate();
}

void CTitleDrawStatic::SetFillColour(ColorRef colour) {
  fill_ = colour;
  Invalidate();
}

void CTitleDrawStatic::SetWindowText(const std::wstring& text) {
  text_ = text;
  // New text drops any text shown by DrawTitle.
  shown_.reset();
  Invalidate();
}

void CTitleDrawStatic::DrawTitle(DC* dc, const std::wstring& text) {
  // With no DC, the text is stored as the shown text and UpdateWindow repaints at once; OnPaint
  // then draws ShownText.
  if (!dc) {
    shown_ = text;
    UpdateWindow();
    return;
  }
  if (!font_) return;
  // The old font, brush and background colour are restored in reverse order after drawing.
  const FontDesc oldFont = dc->SelectFont(*font_);
  const Brush oldBrush = dc->SelectBrush(Brush::Solid(fill_));
  const ColorRef oldBk = dc->SetBkColor(fill_);
  Rect client = GetClientRect();
  dc->FillRect(client, Brush::Solid(fill_));
  dc->DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  dc->SetBkColor(oldBk);
  dc->SelectBrush(oldBrush);
  dc->SelectFont(oldFont);
}

void CTitleDrawStatic::OnPaint(DC& dc) {
  if (!font_) return;
  // Transparent mode is set only on paint; DrawTitle fills the client rectangle itself.
  dc.SetBkMode(TRANSPARENT);
  DrawTitle(&dc, ShownText());
}
