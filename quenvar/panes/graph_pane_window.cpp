/*
 * Mirrors a graph pane model into a chart control: layer 1 takes the X column's values as the x of
 * every point and each Y column as one curve, and layer 2 takes the analysis curves of the boxes.
 * The window keeps a copy of its model, and SetPane compares the old copy with the new model so
 * that it reloads only what differs. Broadcasts are routed by code to samples handling, replays,
 * column changes or a model reload. Most updates set the chart's hold flag first, and
 * OnAxesChanged or an idle collect state releases it, so a batch of writes paints once. The box
 * list is kept in step across the model, the copy and the views.
 */
#include "quenvar/panes/graph_pane_window.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_helpers.h"
#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/document/application_document.h"
#include "quenvar/model/document/document.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/page/shared_fonts.h"
#include "quenvar/model/text/text_conversion.h"
#include "quenvar/model/ui/shared_font.h"
#include "quenvar/panes/command_ids.h"
#include "quenvar/panes/graph_box_dialog.h"
#include "quenvar/panes/graph_tools.h"
#include "quenvar/panes/pane_host.h"
#include "quenvar/panes/pane_messages.h"
#include "quenvar/string_ids.h"

using platform::ChartLayer;
using platform::LResult;
using platform::Point;
using platform::Rect;

namespace {

// Passed as the reason to RefreshPanes when this window asks the panes to show an examined row.
constexpr int kExamineReason = 4;
// Compared with a samples notice's `first`: when equal, the fit and examine boxes are cleared.
constexpr int kCollectionStarted = 1;

// kNoValue marks a gap; the test is exact inequality, so only that exact sentinel counts as
// missing.
bool Known(double v) {
  return v != kNoValue;
}

// With no current document the state reads Idle, so the callers release the hold flag.
CollectState CurrentCollectState() {
  return g_pCurrentDoc ? g_pCurrentDoc->CollectState : CollectState::Idle;
}

// "Name (units)", or nothing without a column.
std::wstring DisplayName(const TVarColumn* column) {
  return column ? column->GetDisplayName(true) : std::wstring();
}

// A result box of the tools: not at an anchor, counted from the right, stacked below the others.
TGraphBox ResultBox(int type, const std::wstring& text, int top) {
  TGraphBox box;
  box.Type = type;
  box.AnchorDot = false;
  box.Selected = false;
  box.DrawDot = false;
  box.TextColor = 0;
  box.Text = text;
  const platform::Size size = ResultBoxSize(text);
  // For example, a text measuring 200 wide gives left = -(200 - 40) - 60 = -220.
  box.Rect = RectI{-(size.cx - 40) - 60, top, size.cx, size.cy};
  return box;
}

}  // namespace

// Commands are bound before the window exists; each lambda captures this window.
CGraphPane::CGraphPane(platform::UiWindow* parent) : CPaneBase(parent) {
  BindCommands();
}

// OnDestroy also runs on WM_DESTROY, so its steps run again here.
CGraphPane::~CGraphPane() {
  OnDestroy();
}

// ---- creation and loading ---------------------------------------------------------------------

bool CGraphPane::CreatePane() {
  if (!CPaneBase::CreatePane()) return false;
  // The chart is built and styled under hold, which is released at the end so nothing paints
  // midway.
  chart_ = new platform::ChartControl(Widget(), this, IDC_CHART);
  if (!chart_->LoadTemplate(GetSharedFonts().ChartTemplate)) return false;
  chart_->SetHold(true);
  chart_->Axis("x")->SetRange(0.0, 100.0);
  chart_->Axis("y")->SetRange(0.0, 100.0);
  chart_->Axis("y2")->SetRange(0.0, 100.0);
  chart_->Axis("y2")->SetVisible(false);
  chart_->PlotArea().SetMarginBottom(55);
  const std::wstring& face = GetSharedFonts().Fonts[0].FaceName;
  for (const char* axis : {"x", "y", "y2"}) chart_->Axis(axis)->SetFont(face);
  for (int text = 1; text <= 2; ++text) chart_->SetTextObjectFont(text, face);
  chart_->Axis("x")->SetTickMode(2);
  chart_->Axis("y")->SetTickMode(2);
  chart_->SetBackground(copy_.BackgroundColor);
  chart_->PlotArea().SetBackground(copy_.BackgroundColor);
  chart_->PlotArea().SetInnerBackground(copy_.BackgroundColor);
  chart_->Layer(1)->SetDataMode(1);
  chart_->Layer(2)->SetDataMode(2);
  ApplyCurveStyles(-1);
  chart_->ResetInteraction();
  chart_->PlotArea().Marker("x")->SetStyle(2);
  chart_->SetBuiltInInteraction(false);
  chart_->MoveWindow(GetClientRect());
  chart_->ShowWindow(true);
  // The overlay needs the chart before any layout or paint notice reaches it.
  overlay_.SetChart(chart_);
  chart_->SetHold(false);
  return true;
}

TGraphPane* CGraphPane::Model() const {
  // ID 0 means no model: callers then skip the model side (ranges, boxes, registration).
  return copy_.ID == 0 ? nullptr : dynamic_cast<TGraphPane*>(FindObject(copy_.ID));
}

const TVarColumn* CGraphPane::XColumn() const {
  return FindVarColumn(copy_.PlotXColumnID);
}

const TVarColumn* CGraphPane::YColumn(int index) const {
  // An index outside the Y list gives null, so callers may walk chart curves beyond the Y columns.
  if (index < 0 || index >= static_cast<int>(copy_.PlotYColumnIDs.size())) return nullptr;
  return FindVarColumn(copy_.PlotYColumnIDs[static_cast<size_t>(index)]);
}

void CGraphPane::SetPane(const TPane* pane, bool full) {
  const auto* model = dynamic_cast<const TGraphPane*>(pane);
  if (!model || !chart_) return;
  TGraphPaneX previous;
  // The old copy is kept so that the differences from the new model decide what is reloaded; the
  // first load is always full.
  previous.Assign(copy_, true);
  const bool wasLoaded = loaded_;
  full = full || !wasLoaded;
  copy_.Assign(*model, true);
  loaded_ = true;
  // Values the options dialog leaves out of range when nothing is chosen.
  copy_.GraphStyle = std::clamp(copy_.GraphStyle, 1, 12);
  // For example, a GraphStyle of 0 becomes 1 and a PlotStyle of 5 becomes 3.
  copy_.PlotStyle = std::clamp(copy_.PlotStyle, 1, 3);
  if (copy_.PlotXScaleType < 0 || copy_.PlotXScaleType > 2) copy_.PlotXScaleType = 0;

  ChartLayer& layer = *chart_->Layer(1);
  chart_->SetHold(true);
  layer.SetPlotType(copy_.GraphStyle);
  const int ys = static_cast<int>(copy_.PlotYColumnIDs.size());
  // At least one curve is kept even with no Y columns, so curve 1 can carry the gaps LoadRows
  // writes.
  layer.SetNumCurves(std::max(1, ys));
  if (full || previous.PlotStyle != copy_.PlotStyle) ApplyCurveStyles(-1);
  const bool xChanged = full || previous.PlotXColumnID != copy_.PlotXColumnID;
  if (xChanged) chart_->Axis("x")->SetTitle(DisplayName(XColumn()));
  std::vector<int> changed;
  for (int i = 0; i < ys; ++i) {
    const auto k = static_cast<size_t>(i);
    // A position is reloaded when it is new or holds another column; positions dropped from the
    // end need no curve setup.
    if (full || k >= previous.PlotYColumnIDs.size() || previous.PlotYColumnIDs[k] != copy_.PlotYColumnIDs[k]) {
      SetupCurve(i, BC_NAME_CHANGED | BC_MODE_CHANGED);
      changed.push_back(i);
    }
  }
  // A changed curve already rebuilt the title through BC_NAME_CHANGED; only a list that shrank
  // with no other change needs it here, e.g. [a, b] becoming [a].
  if (full || (changed.empty() && previous.PlotYColumnIDs.size() != copy_.PlotYColumnIDs.size())) UpdateYAxisTitle();

  const TVarColumn* x = XColumn();
  // No X column: the empty graph of one gap point.
  if (copy_.PlotXColumnID == 0) {
    LoadRows(0, -1, nullptr);
  } else if (full || xChanged || ys == 0) {
    const int n = x ? x->GetCellCount() : 0;
    LoadRows(0, n - 1, x);
  } else {
    for (int i : changed) {
      const TVarColumn* y = YColumn(i);
      LoadCurveRows(i, 0, (y ? y->GetCellCount() : 0) - 1);
    }
  }
  // The axis ranges always come from the model, as OnAxesChanged stored them.
  chart_->Axis("x")->SetRange(copy_.PlotXMin, copy_.PlotXMax);
  chart_->Axis("y")->SetRange(copy_.PlotYMin, copy_.PlotYMax);
  chart_->Axis("y2")->SetRange(copy_.PlotYMin, copy_.PlotYMax);

  AttachViews();
  if (full) overlay_.ClearMarkedRange();

  examine_ = tangent_ = false;
  examineIndex_ = -1;
  // The first examine box, if any, restores the examine and tangent flags and its index.
  for (size_t i = 0; i < copy_.GraphBoxs.size(); ++i)
    if (copy_.GraphBoxs[i]->Type == GB_EXAMINE) {
      examine_ = true;
      tangent_ = copy_.GraphBoxs[i]->ShowTangent;
      examineIndex_ = static_cast<int>(i);
      break;
    }
  chart_->PlotArea().Marker("x")->SetVisible(examine_ || tangent_);
  // A partial change of columns refreshes the examine box's text for the new columns.
  if (!full && (xChanged || previous.PlotYColumnIDs != copy_.PlotYColumnIDs)) OnExamine();
  // With both flags false nothing is written to the model, but the geometry is read, the views
  // laid out, the analysis curves rebuilt and the hold released.
  OnAxesChanged(false, false);
  chart_->SetHold(false);
  // The window registers for the model's broadcasts only when the model has an ID.
  if (model->ID != 0) TBroadcast::AddWindow(GetSafeHwnd(), const_cast<TGraphPane*>(model));
}

void CGraphPane::AttachViews() {
  // The views hold pointers into the copy's boxes, so they are re-attached after each load of the
  // copy.
  views_.Resize(static_cast<int>(copy_.GraphBoxs.size()));
  for (int i = 0; i < views_.Size(); ++i) views_.At(i)->Attach(this, copy_.GraphBoxs[static_cast<size_t>(i)].get(), i);
}

void CGraphPane::LayoutViews() {
  for (int i = 0; i < views_.Size(); ++i) views_.At(i)->Layout();
}

bool CGraphPane::DropColumn(ObjectId columnId) {
  // Columns already plotted or not found are refused.
  if (copy_.IndexOfYColumn(columnId) >= 0 || !FindVarColumn(columnId)) return false;
  TGraphPane* model = Model();
  if (!model) return false;
  TGraphPaneX edited;
  edited.Assign(copy_, true);
  edited.PlotYColumnIDs.push_back(columnId);
  // The local copy is left alone here; the new curve arrives through SetPane when the model
  // publishes.
  model->ApplyEdit(edited);  // publishes; this window reloads the new curve only
  return true;
}

// ---- curves and rows --------------------------------------------------------------------------

void CGraphPane::SetupCurve(int curve, int flags) {
  const TVarColumn* y = YColumn(curve);
  if (flags & BC_NAME_CHANGED) UpdateYAxisTitle();
  // A name-only change stops after the title.
  if (!(flags & BC_MODE_CHANGED) || !chart_) return;
  ChartLayer& layer = *chart_->Layer(1);
  while (layer.CurveCount() < curve + 1) layer.AddCurve(layer.CurveCount() + 1);
  if (y) {
    platform::ChartCurve* look = layer.Curve(curve + 1);
    look->SetLineColour(y->VarObjectColor);
    look->SetLineWidth(y->LineWidth);
    look->SetMarkerColour(y->VarObjectColor);
  }
  ApplyCurveStyles(curve);
}

void CGraphPane::ApplyCurveStyles(int curve) {
  if (!chart_) return;
  ChartLayer& layer = *chart_->Layer(1);
  // Only curves that both the chart and the Y list have are styled.
  const int n = std::min(layer.NumCurves(), static_cast<int>(copy_.PlotYColumnIDs.size()));
  for (int c = 1; c <= n; ++c) {
    if (curve != -1 && curve != c - 1) continue;
    const TVarColumn* y = YColumn(c - 1);
    platform::ChartCurve* look = layer.Curve(c);
    if (!y || !look) continue;
    // PlotStyle is a bit set: 2 takes the column's marker style, otherwise style 1; 1 picks line
    // style 2, otherwise 1. So 3 sets both bits.
    look->SetMarkerStyle((copy_.PlotStyle & 2) ? y->ColumnGraphPointStyle : 1);
    look->SetMarkerSize(y->ColumnGraphPointSize);
    look->SetLineStyle((copy_.PlotStyle & 1) ? 2 : 1);
  }
}

void CGraphPane::UpdateYAxisTitle() {
  std::wstring title;
  // Display names are joined with two spaces, and missing columns are skipped.
  for (size_t i = 0; i < copy_.PlotYColumnIDs.size(); ++i) {
    const TVarColumn* y = YColumn(static_cast<int>(i));
    if (!y) continue;
    if (!title.empty()) title += L"  ";
    title += DisplayName(y);
  }
  if (chart_) chart_->Axis("y")->SetTitle(title);
}

void CGraphPane::LoadRows(int first, int last, const TVarColumn* x) {
  ChartLayer& layer = *chart_->Layer(1);
  const int curves = layer.NumCurves();
  const int n = x ? x->GetCellCount() : 0;
  // The early return leaves the chart untouched.
  if (copy_.PlotXColumnID != 0 && !x) return;  // a column that is gone: the points stay
  if (n <= 0) {
    // The empty graph: one point, a gap in every curve.
    layer.SetNumPoints(1, 1);
    layer.SetX(1, 1, chart_->Axis("x")->Max());
    for (int c = 1; c <= curves; ++c) layer.SetY(c, 1, kNoValue);
    return;
  }
  // Clamped to the current point count so rows between the old end and `first` get written too;
  // e.g. 10 points and first 15 start at row 10.
  first = std::max(0, std::min(first, layer.NumPoints(1)));  // no point below `first` stays unset
  if (n != layer.NumPoints(1)) layer.SetNumPoints(1, n);
  // `last` is capped to the final row, so a larger value just means to the end.
  last = std::min(last, n - 1);
  // Rows whose X is unknown take this substitute x, the first valid X or else the axis maximum,
  // and a gap in every curve.
  double substitute = x->GetFirstValidValue();
  if (!Known(substitute)) substitute = chart_->Axis("x")->Max();
  std::vector<const TVarColumn*> ys;
  for (size_t j = 0; j < copy_.PlotYColumnIDs.size(); ++j) ys.push_back(YColumn(static_cast<int>(j)));
  std::vector<int> counts;
  // Counts are read once; a Y column shorter than X leaves gaps past its end.
  for (const TVarColumn* y : ys) counts.push_back(y ? y->GetCellCount() : 0);
  for (int r = first; r <= last; ++r) {
    const double xr = x->GetValue(r);
    if (!Known(xr)) {
      layer.SetX(1, r + 1, substitute);
      for (int c = 1; c <= curves; ++c) layer.SetY(c, r + 1, kNoValue);
      continue;
    }
    layer.SetX(1, r + 1, xr);
    // With no Y columns, curve 1 holds the gaps.
    if (ys.empty()) layer.SetY(1, r + 1, kNoValue);
    for (size_t j = 0; j < ys.size(); ++j)
      layer.SetY(static_cast<int>(j) + 1, r + 1, (ys[j] && r < counts[j]) ? ys[j]->GetValue(r) : kNoValue);
  }
}

void CGraphPane::LoadCurveRows(int curve, int first, int last) {
  ChartLayer& layer = *chart_->Layer(1);
  const TVarColumn* y = YColumn(curve);
  // Without an X column there are no points to write into, and only existing curves take rows.
  if (copy_.PlotXColumnID == 0 || !y || curve >= layer.NumCurves()) return;
  // The point count is set by X alone; Y rows past it are not written.
  last = std::min(last, layer.NumPoints(1) - 1);
  for (int r = std::max(0, first); r <= last; ++r) layer.SetY(curve + 1, r + 1, y->GetValue(r));
}

// ---- changes ----------------------------------------------------------------------------------

LResult CGraphPane::WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) {
  switch (message) {
    case WM_BROADCAST:
      // wParam carries a pointer to the broadcast message.
      OnBroadcast(*reinterpret_cast<const TBroadcastMsg*>(wParam));
      return 0;
    case WM_CHART_AXES_CHANGED:
      OnAxesChanged(wParam != 0, lParam != 0);
      return 0;
    case platform::WM_SETCURSOR:
    case platform::WM_MOUSEWHEEL:
    case platform::WM_CONTEXTMENU:
    case WM_TABLE_RANGE_SELECTED:
    case WM_CHART_RANGE_SELECTED:
      return OnInputMessage(message, wParam, lParam);
    case platform::WM_NOTIFY: {
      const auto* n = reinterpret_cast<const platform::ChartNotify*>(lParam);
      if (wParam != IDC_CHART || !n) break;
      // A box or this window may go while the notice is handled: the views live until it is over.
      GraphBoxViews::Busy busy(views_);
      // Layout and after-paint notices draw; any other chart notice is input for the boxes and the
      // overlay.
      if (n->code == platform::kChartLayout || n->code == platform::kChartAfterPaint) {
        OnChartNotify(*n);
        return 0;
      }
      return OnChartInput(*n);
    }
    case platform::WM_SIZE:
      if (chart_) {
        chart_->MoveWindow(GetClientRect());
        chart_->Invalidate();
      }
      return 0;
    case platform::WM_ERASEBKGND:
      // Returning 1 skips erasing, as the chart covers the whole client area.
      return 1;
    case platform::WM_DESTROY:
      OnDestroy();
      break;
    default:
      break;
  }
  return CPaneBase::WindowProc(message, wParam, lParam);
}

// Unregisters from the model's broadcasts, drops the box views and hides the chart.
void CGraphPane::OnDestroy() {
  if (TGraphPane* model = Model()) TBroadcast::RemoveWindow(GetSafeHwnd(), model);
  views_.Clear();
  if (chart_) chart_->ShowWindow(false);
}

void CGraphPane::OnBroadcast(const TBroadcastMsg& msg) {
  // Live-value notices are ignored here.
  if (!chart_ || msg.code == BC_LIVE_VALUE) return;
  // Samples are checked before the sender, as their handling does not use one.
  if (msg.code & BC_SAMPLES) {
    OnSamples(msg);
    return;
  }
  const TBroadcast* sender = msg.sender;
  if (!sender) return;
  if (msg.code & BC_REPLAY) {
    const auto* set = dynamic_cast<const TVarSet*>(sender);
    if (!set) return;
    // A replay holding the X column reloads every curve; otherwise each Y column the set holds
    // rewrites its own curve.
    if (set->IndexOfColumn(copy_.PlotXColumnID) >= 0) {
      chart_->SetHold(true);
      LoadRows(msg.first, msg.count, XColumn());
    } else {
      for (size_t i = 0; i < copy_.PlotYColumnIDs.size(); ++i)
        if (set->IndexOfColumn(copy_.PlotYColumnIDs[i]) >= 0) {
          chart_->SetHold(true);
          LoadCurveRows(static_cast<int>(i), msg.first, msg.count);
        }
    }
    // While collecting, the hold stays set for the samples notice to release.
    if (CurrentCollectState() == CollectState::Idle) chart_->SetHold(false);
    return;
  }
  if (sender->Type == OT_VARCOLUMN) {
    OnColumnChanged(msg, static_cast<const TVarColumn&>(*sender));
    return;
  }
  // Only this pane's own model reloads it, and only what differs.
  if (sender->Type == OT_GRAPHPANE && (msg.code & BC_GRAPHPANE) && sender->ID == copy_.ID)
    SetPane(static_cast<const TGraphPane*>(sender), false);
}

void CGraphPane::OnSamples(const TBroadcastMsg& msg) {
  // The notice's count carries the window that asked; this window's own requests are skipped.
  if (msg.count == static_cast<int>(GetSafeHwnd())) return;  // this window asked for it
  if (msg.first == kCollectionStarted) ClearAnalysisBoxes();
  // Scale type 2 leaves the x axis where it is.
  if (copy_.PlotXScaleType != 2 && g_pCurrentDoc) {
    const int row = g_pCurrentDoc->RefreshRow;
    const ChartLayer& layer = *chart_->Layer(1);
    double x = kNoValue;
    if (row != 0) {
      // A RefreshRow of INT_MAX reads point 1; otherwise row + 1 capped to the point count, e.g.
      // row 9 with 20 points reads point 10. Row 0 leaves x unknown.
      const int n = row == std::numeric_limits<int>::max() ? 1 : std::min(row + 1, layer.NumPoints(1));
      x = layer.X(1, n);
    }
    const TVarColumn* xColumn = XColumn();
    AxisSpan axis{chart_->Axis("x")->Min(), chart_->Axis("x")->Max()};
    const double oldMin = axis.min;
    // FollowSamples decides whether and how the x span moves, from the scale type, the row, its x
    // and the column's minimum.
    if (FollowSamples(copy_.PlotXScaleType, row, x, xColumn ? xColumn->ColumnMin : 0.0, &axis)) {
      // Only a stretched maximum draws along with the rows of this pull.
      if (axis.min != oldMin || row == 0) chart_->SetHold(true);
      chart_->Axis("x")->SetRange(axis.min, axis.max);
      OnAxesChanged(true, false);
    }
  }
  // Ends the pull: the hold set by column changes is released here, giving one paint.
  if (chart_->Hold()) chart_->SetHold(false);
}

void CGraphPane::OnColumnChanged(const TBroadcastMsg& msg, const TVarColumn& column) {
  // Held from the first change until the samples notice or the end of this method when idle.
  chart_->SetHold(true);
  const bool isX = column.ID == copy_.PlotXColumnID;
  const int yIndex = copy_.IndexOfYColumn(column.ID);
  // Any bit other than removed or changed cells is a name or look change.
  if (msg.code & ~(BC_CELLS_REMOVED | BC_CELLS_CHANGED)) {
    if (isX) chart_->Axis("x")->SetTitle(DisplayName(&column));
    if (yIndex >= 0) SetupCurve(yIndex, msg.code);
    if ((isX || yIndex >= 0) && examine_) OnExamine();
  }
  if (msg.code & (BC_CELLS_REMOVED | BC_CELLS_CHANGED)) {
    int first = -1, last = -1;
    bool resized = false;
    // Removal reloads the span between the old point count and the new cell count, e.g. 10 points
    // and 7 cells give rows 7 to 9, and mark the graph resized.
    if (msg.code & BC_CELLS_REMOVED) {
      const int p = chart_->Layer(1)->NumPoints(1), n = column.GetCellCount();
      resized = p != n;
      first = std::min(p, n);
      last = std::max(p, n) - 1;
    }
    if (msg.code & BC_CELLS_CHANGED) {
      const int f = msg.first;
      // A negative count means up to the column's end, e.g. first 5 of 12 cells gives rows 5 to
      // 11.
      const int c = msg.count < 0 ? column.GetCellCount() - f : msg.count;
      if (first < 0 || last < first) {
        first = f;
        last = f + c - 1;
      } else {
        // Both spans together are reloaded as their union.
        first = std::min(first, f);
        last = std::max(last, f + c - 1);
      }
    }
    // For X, LoadRows sets the point count before clamping, so a shrink with an empty span still
    // resizes.
    if (resized || (first >= 0 && last >= first)) {
      if (isX)
        LoadRows(first, last, &column);
      else if (yIndex >= 0)
        LoadCurveRows(yIndex, first, last);
    }
  }
  // While collecting or replaying the chart waits for the samples notice: one paint a pull.
  if (CurrentCollectState() == CollectState::Idle) chart_->SetHold(false);
}

void CGraphPane::OnAxesChanged(bool x, bool y) {
  TGraphPane* model = Model();
  if (!model || !chart_) return;
  if (x) {
    // The ranges are written straight into both model and copy, without ApplyEdit, and the
    // document is marked modified.
    copy_.PlotXMin = model->PlotXMin = chart_->Axis("x")->Min();
    copy_.PlotXMax = model->PlotXMax = chart_->Axis("x")->Max();
  }
  if (y) {
    copy_.PlotYMin = model->PlotYMin = chart_->Axis("y")->Min();
    copy_.PlotYMax = model->PlotYMax = chart_->Axis("y")->Max();
    // The hidden y2 axis always shares y's range.
    chart_->Axis("y2")->SetRange(copy_.PlotYMin, copy_.PlotYMax);
  }
  if (x || y) MarkDocumentModified();
  overlay_.ReadPlotGeometry();
  LayoutViews();
  RebuildAnalysisCurves();
  // Every path that holds the chart before calling this gets its paint released here.
  chart_->SetHold(false);
}

// ---- the chart's notices ----------------------------------------------------------------------

void CGraphPane::OnChartNotify(const platform::ChartNotify& n) {
  if (n.code == platform::kChartLayout) {
    // The overlay fits the plot area to the space the chart offers; geometry and views follow only
    // with a model.
    overlay_.AdjustPlotArea(n.availableSize);
    if (Model()) {
      overlay_.ReadPlotGeometry();
      LayoutViews();
      chart_->SetHold(false);
    }
    return;
  }
  // The overlay is painted only on interactive plot types; a null region means the whole chart
  // repaints.
  if (n.painter && Interactive()) {
    platform::DC dc(n.painter);
    // A live pull repaints a few narrow strips: the readout's text is drawn only where it shows.
    const platform::Rect strip = overlay_.ReadoutRect();
    PaintOverChart(dc, !n.region || n.region->intersects(QRect(strip.left, strip.top, strip.Width(), strip.Height())));
  }
}

void CGraphPane::PaintOverChart(platform::DC& dc, bool readout) {
  // Boxes are drawn last, above the overlay, the readout and the label.
  overlay_.PaintOverlay(dc);
  if (readout) overlay_.DrawReadout(dc);
  if (!overlay_.labelText.empty()) DrawLabelBox(overlay_.labelText, overlay_.labelAnchor, dc);
  for (int i = 0; i < views_.Size(); ++i) views_.At(i)->Draw(dc);
}

// ---- boxes ------------------------------------------------------------------------------------

int CGraphPane::AddGraphBox(int index, const TGraphBox& box) {
  TGraphPane* model = Model();
  const int count = static_cast<int>(copy_.GraphBoxs.size());
  // Adding or replacing a fit box, or replacing one, needs the analysis curves rebuilt.
  bool fit = box.Type == GB_CURVE_FIT;
  if (index >= 0 && index < count) {
    // A replacement never counts against the limit: a full pane still edits its boxes.
    if (model && index < static_cast<int>(model->GraphBoxs.size())) {
      fit = fit || model->GraphBoxs[static_cast<size_t>(index)]->Type == GB_CURVE_FIT;
      model->GraphBoxs[static_cast<size_t>(index)]->Assign(box);
    }
    copy_.GraphBoxs[static_cast<size_t>(index)]->Assign(box);
    // The view is re-attached to the replaced box at the same index.
    views_.At(index)->Attach(this, copy_.GraphBoxs[static_cast<size_t>(index)].get(), index);
  } else {
    // At kMaxGraphBoxes (21) a new box is refused with -1.
    if (count >= kMaxGraphBoxes) return -1;
    if (model) model->GraphBoxs.push_back(std::make_unique<TGraphBox>(box));
    copy_.GraphBoxs.push_back(std::make_unique<TGraphBox>(box));
    index = count;
    views_.Append()->Attach(this, copy_.GraphBoxs.back().get(), index);
  }
  MarkDocumentModified();
  if (fit) {
    chart_->SetHold(true);
    RebuildAnalysisCurves();
    chart_->SetHold(false);
  }
  if (chart_) chart_->Invalidate();
  return index;
}

void CGraphPane::RemoveGraphBox(int index, bool relayout) {
  if (index < 0 || index >= static_cast<int>(copy_.GraphBoxs.size())) return;
  const int type = copy_.GraphBoxs[static_cast<size_t>(index)]->Type;
  // Removing the examine box turns examine and tangent off and hides the x marker.
  if (type == GB_EXAMINE) {
    chart_->PlotArea().Marker("x")->SetVisible(false);
    examine_ = tangent_ = false;
    examineIndex_ = -1;
  }
  if (TGraphPane* model = Model())
    if (index < static_cast<int>(model->GraphBoxs.size())) model->GraphBoxs.erase(model->GraphBoxs.begin() + index);
  copy_.GraphBoxs.erase(copy_.GraphBoxs.begin() + index);
  views_.Remove(index);
  MarkDocumentModified();
  // Indices shift after an erase, so any other examine box is searched for again.
  if (examineIndex_ >= 0) {
    examineIndex_ = -1;
    for (size_t i = 0; i < copy_.GraphBoxs.size() && examineIndex_ < 0; ++i)
      if (copy_.GraphBoxs[i]->Type == GB_EXAMINE) examineIndex_ = static_cast<int>(i);
  }
  // Without relayout the caller lays out once after several removals, as ClearAnalysisBoxes does.
  if (!relayout) return;
  chart_->SetHold(true);
  LayoutViews();
  if (type == GB_CURVE_FIT || type == GB_EXAMINE) RebuildAnalysisCurves();
  chart_->SetHold(false);
  chart_->Invalidate();
}

void CGraphPane::ClearAnalysisBoxes() {
  bool removed = false;
  // Walking backwards keeps the indices still to visit valid while erasing.
  for (int i = static_cast<int>(copy_.GraphBoxs.size()) - 1; i >= 0; --i) {
    const int type = copy_.GraphBoxs[static_cast<size_t>(i)]->Type;
    if (type != GB_CURVE_FIT && type != GB_EXAMINE) continue;
    RemoveGraphBox(i, false);
    removed = true;
  }
  if (!removed) return;
  chart_->SetHold(true);
  overlay_.ReadPlotGeometry();
  LayoutViews();
  RebuildAnalysisCurves();
  chart_->SetHold(false);
}

void CGraphPane::RebuildAnalysisCurves() {
  if (chart_) ::RebuildAnalysisCurves(*chart_, copy_, views_);
}

void CGraphPane::ShowExaminedRow(int row) {
  // Only a CRuvaDocModel document is asked; the window handle travels along so OnSamples can skip
  // its own notice.
  if (auto* doc = dynamic_cast<CRuvaDocModel*>(g_pCurrentDoc))
    doc->RefreshPanes(row, static_cast<int>(GetSafeHwnd()), kExamineReason);
}

void CGraphPane::SetExamine(bool examine, bool tangent) {
  // Tangent implies examine: (false, true) sets both on, and examine off sets both off.
  examine_ = examine || tangent;
  tangent_ = tangent && examine_;
}

// ---- tools ------------------------------------------------------------------------------------

void CGraphPane::BindCommands() {
  OnCommand(ID_ZOOM_IN, [this] { overlay_.ZoomIn(false); });
  OnCommand(ID_ZOOM_OUT, [this] { overlay_.ZoomOut(false); });
  OnCommand(ID_AUTOSCALE, [this] { Autoscale(); });
  OnCommand(ID_LINEAR_FIT, [this] { OnLinearFit(); });
  OnCommand(ID_CURVE_FIT, [this] { OnCurveFit(); });
  OnCommand(ID_INTEGRAL, [this] { OnIntegral(); });
  OnCommand(ID_GRAPH_STATISTICS, [this] { OnStatistics(); });
  OnCommand(ID_ADD_CALLOUT, [this] { OnAddCallout(); });
  OnCommand(ID_EXPORT_PICTURE, [this] { ExportPicture(); });
  OnCommand(ID_GRAPH_OPTIONS, [this] { OnGraphOptions(); });
  // Examine off takes the tangent along; tangent on brings examine along.
  OnCommand(ID_EXAMINE, [this] {
    // Examine on turns off with the tangent; examine off turns on and keeps the tangent flag.
    SetExamine(!examine_, examine_ ? false : tangent_);
    OnExamine();
  });
  OnCommand(ID_TANGENT, [this] {
    // Tangent off turns on with examine; tangent on turns off and leaves examine as it was.
    SetExamine(examine_ || !tangent_, !tangent_);
    OnExamine();
  });
  OnUpdateCommand(ID_EXAMINE, [this](platform::CommandUI& ui) { ui.SetCheck(examine_); });
  OnUpdateCommand(ID_TANGENT, [this](platform::CommandUI& ui) { ui.SetCheck(tangent_); });
}

void CGraphPane::Autoscale() {
  double x0, x1, y0, y1;
  // No data range means nothing changes and no hold is set.
  if (!copy_.GetDataRange(x0, x1, y0, y1) || !chart_) return;
  chart_->SetHold(true);
  chart_->Axis("x")->SetRange(x0, x1);
  chart_->Axis("y")->SetRange(y0, y1);
  // Stores both ranges in the model and releases the hold.
  OnAxesChanged(true, true);
}

CurvePoints CGraphPane::ChartPoints(int curve) const {
  const ChartLayer& layer = *chart_->Layer(1);
  CurvePoints points;
  // Chart curves and points are 1-based, and each curve has its own point count.
  const int n = layer.NumPoints(curve + 1);
  for (int p = 1; p <= n; ++p) {
    points.x.push_back(layer.X(curve + 1, p));
    points.y.push_back(layer.Y(curve + 1, p));
  }
  return points;
}

bool CGraphPane::GetCurvePoints(std::vector<double>& xs, int curve, std::vector<double>& ys) {
  const ChartLayer& layer = *chart_->Layer(1);
  if (curve < 0 || curve >= layer.NumCurves() || layer.NumPoints(curve + 1) == 0) return false;
  const CurvePoints all = ChartPoints(curve);
  double lo, hi;
  overlay_.GetXRange(&lo, &hi);
  // Points outside the overlay's x range are dropped.
  CurvePoints points = PointsInRange(all.x.data(), all.y.data(), static_cast<int>(all.x.size()), lo, hi);
  xs = std::move(points.x);
  ys = std::move(points.y);
  return xs.size() >= 2;
}

void CGraphPane::OnIntegral() {
  if (!HasCurves()) {
    platform::AfxMessageBox(kStringNoCurvesToIntegrate);
    return;
  }
  bool made = false;
  for (int i = 0; i < chart_->Layer(1)->NumCurves(); ++i) {
    std::vector<double> xs, ys;
    const TVarColumn* y = YColumn(i);
    if (!y || !GetCurvePoints(xs, i, ys)) continue;
    // One box per curve with at least two points in range; its edges are the first and last points
    // used.
    const double area = AbsoluteArea(CurvePoints{xs, ys});
    TGraphBox box = ResultBox(GB_INTEGRAL, IntegralBoxText(*y, XColumn(), area), NextBoxOffset(copy_));
    box.CurveMinX = xs.front();
    box.CurveY1 = ys.front();
    box.CurveMaxX = xs.back();
    box.CurveY2 = ys.back();
    AddGraphBox(-1, box);  // beyond the limit nothing is added, and nothing said
    made = true;
  }
  // The message appears only when no curve gave a box.
  if (!made) platform::AfxMessageBox(kStringNoDataToIntegrate);
}

void CGraphPane::OnStatistics() {
  if (!HasCurves()) {
    platform::AfxMessageBox(kStringNoCurvesForStatistics);
    return;
  }
  double lo, hi;
  overlay_.GetXRange(&lo, &hi);
  const ChartLayer& layer = *chart_->Layer(1);
  bool made = false;
  for (int c = 1; c <= layer.NumCurves(); ++c) {
    const TVarColumn* y = YColumn(c - 1);
    const CurvePoints all = ChartPoints(c - 1);
    CurveStatistics s;
    // Curves without a column or without statistics in range are skipped.
    if (!y || !StatisticsInRange(all.x.data(), all.y.data(), static_cast<int>(all.x.size()), lo, hi, &s)) continue;
    TGraphBox box = ResultBox(GB_STATISTICS, StatisticsBoxText(*y, XColumn(), s), NextBoxOffset(copy_));
    box.CurveMinX = s.firstX;
    box.CurveY1 = s.firstY;
    box.CurveMaxX = s.lastX;
    box.CurveY2 = s.lastY;
    box.ShowTangent = false;
    AddGraphBox(-1, box);
    made = true;
  }
  if (!made) platform::AfxMessageBox(kStringNoDataForStatistics);
}

void CGraphPane::OnAddCallout() {
  // Nothing happens at the box limit, and no dialog opens.
  if (static_cast<int>(copy_.GraphBoxs.size()) >= kMaxGraphBoxes || !chart_) return;
  TGraphBox box;
  box.Type = GB_CALLOUT;
  box.AnchorDot = box.Selected = box.DrawDot = true;
  box.TextColor = 0;
  box.ShowTangent = false;
  box.Text = platform::LoadString(kStringCalloutText);
  Point anchor;
  overlay_.GetPressPoint(&anchor, &box.PosX, &box.PosY);
  // Measured with a sample coordinate line so the box fits a coordinate readout and the text.
  const platform::Size size = platform::StringExtent(
      SharedFont(0), platform::LoadString(kStringCoordinate) + L"(0000.0000, 0000.0000)  \n" + box.Text + L"       ");
  const int w = size.cx + 40, h = size.cy + 20;
  const Rect client = GetClientRect();
  // Relative to the anchor: right of it unless it would cross the client's right edge, above it by
  // 3h unless that goes past the top, then below by 2h. E.g. anchor y 50 and h 30 give top +60.
  box.Rect = RectI{anchor.x + w < client.right ? 0 : -w, anchor.y - 3 * h < 0 ? 2 * h : -3 * h, w, h};
  CGraphBoxXDlg dlg(this);
  dlg.box = box;
  dlg.clientRect = client;
  dlg.boxRect = Rect{anchor.x + box.Rect.left, anchor.y + box.Rect.top, anchor.x + box.Rect.left + w,
                     anchor.y + box.Rect.top + h};
  dlg.anchor = anchor;
  dlg.adding = true;
  // Only OK adds the box, as the dialog left it.
  if (dlg.DoModal() == platform::IDOK) AddGraphBox(-1, dlg.box);
}

void CGraphPane::OnExamine() {
  int index = -1;
  for (size_t i = 0; i < copy_.GraphBoxs.size() && index < 0; ++i)
    if (copy_.GraphBoxs[i]->Type == GB_EXAMINE) index = static_cast<int>(i);
  // With both flags off, any examine box goes and the marker hides.
  if (!examine_ && !tangent_) {
    if (index >= 0) RemoveGraphBox(index, true);
    examineIndex_ = -1;
    chart_->PlotArea().Marker("x")->SetVisible(false);
    return;
  }
  TGraphBox box;
  // An existing examine box keeps its other fields; the text is rebuilt when there are X and Y
  // columns.
  if (index >= 0) box.Assign(*copy_.GraphBoxs[static_cast<size_t>(index)]);
  box.PosX = box.PosY = kNoValue;
  box.Type = GB_EXAMINE;
  box.AnchorDot = box.Selected = box.DrawDot = false;
  box.TextColor = 0;
  box.ShowTangent = tangent_;
  // The size comes from the measured text, which may differ from the shown one.
  std::wstring measured = box.Text;
  const TVarColumn* x = XColumn();
  if (x && !copy_.PlotYColumnIDs.empty()) {
    std::vector<const TVarColumn*> ys;
    for (size_t j = 0; j < copy_.PlotYColumnIDs.size(); ++j) ys.push_back(YColumn(static_cast<int>(j)));
    const ExamineTexts texts = ExamineBoxTexts(*x, ys, tangent_);
    box.Text = texts.shown;
    measured = texts.measured;
  }
  // Stacked below the other result boxes, not below itself.
  TGraphPaneX others;
  for (size_t i = 0; i < copy_.GraphBoxs.size(); ++i)
    if (static_cast<int>(i) != index) others.GraphBoxs.push_back(std::make_unique<TGraphBox>(*copy_.GraphBoxs[i]));
  const platform::Size size = ResultBoxSize(measured);
  box.Rect = RectI{-(size.cx - 40) - 60, NextBoxOffset(others), size.cx, size.cy};
  // An existing box is replaced in place; otherwise index -1 appends.
  examineIndex_ = AddGraphBox(index, box);
  chart_->PlotArea().Marker("x")->SetVisible(true);
  if (examineIndex_ >= 0) {
    RebuildAnalysisCurves();
    chart_->Invalidate();
  }
}

bool CGraphPane::RenderToBitmap(QImage* image) {
  if (!chart_ || !image) return false;
  const int w = chart_->width(), h = chart_->height();
  if (w <= 0 || h <= 0) return false;
  *image = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  image->fill(Qt::white);
  QPainter painter(image);
  chart_->Render(painter, w, h);
  if (Interactive()) {
    platform::DC dc(&painter);
    PaintOverChart(dc, false);
  }
  return true;
}

void CGraphPane::ExportPicture() {
  const std::wstring title = PaneHost() ? PaneHost()->DocumentTitle() : std::wstring();
  // The proposed file name comes from the document title and the axis titles.
  const std::wstring name = ProposedPictureName(title, chart_->Axis("y")->Title(), chart_->Axis("x")->Title());
  platform::FileDialog dialog(false, L"png", name, platform::OFN_OVERWRITEPROMPT | platform::OFN_HIDEREADONLY,
                              platform::LoadString(kStringPictureFilter), GetSafeHwnd());
  if (dialog.DoModal() != platform::IDOK) return;
  const std::wstring path = dialog.GetPathName();
  QImage picture;
  // A picture that could not be written is said so, never taken for saved.
  if (!RenderToBitmap(&picture) || !platform::SaveImageFile(picture, platform::ToUtf8(path), PictureFormatFor(path)))
    platform::AfxMessageBox(kStringPictureNotSaved, platform::MB_ICONEXCLAMATION);
}
