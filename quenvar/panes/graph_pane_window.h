#pragma once
// The window of a graph pane: its X and Y columns as the curves of a chart control filling the
// window (layer 1), the analysis curves of its boxes (layer 2), the chart overlay and the box
// views painted over it. It follows its model and its columns: a model change reloads what
// changed, a column's new rows are written alone, the X axis follows arriving samples, and while
// collecting the chart paints once per pull (the hold flag stays set from the columns' rows to
// the document's samples notice).
//
// The graph commands the main view routes to the active graph (zoom, autoscale, fits, integral,
// statistics, callout, examine and tangent, picture export, the options) and the list of boxes
// live here too (graph_pane_fits.cpp: the fits). The mouse, keys, the wheel, double clicks and
// the context menu reach the boxes and then the overlay, on the chart types that take them; the
// range messages carry marked rows between the graphs and the tables of the page
// (graph_pane_events.cpp).
#include <functional>
#include <memory>
#include <vector>

#include <QImage>

#include "platform/controls/chart_control.h"
#include "quenvar/model/numerics/curve_measures.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/panes/chart_overlay.h"
#include "quenvar/panes/graph_box_view.h"
#include "quenvar/panes/pane_base.h"

class TVarColumn;
struct FitExtras;

class CGraphPane : public CPaneBase, public GraphBoxHost {
 public:
  enum { IDC_CHART = 200 };
  static constexpr int kMaxGraphBoxes = 21;

  explicit CGraphPane(platform::UiWindow* parent);
  ~CGraphPane() override;

  bool CreatePane() override;
  // Loads a model: everything when `full`, otherwise what differs from the copy it had.
  void SetPane(const TPane* model, bool full) override;
  const TPane* GetPane() const override { return loaded_ ? &copy_ : nullptr; }
  // Appends a column that is not yet a Y column, through the model (which publishes).
  bool DropColumn(ObjectId columnId) override;

  // Rows of the X column into the chart (all curves' points; a gap in X hides every curve there),
  // or rows of one Y column into its curve. Rows are 0-based, points 1-based.
  void LoadRows(int first, int last, const TVarColumn* xColumn);
  void LoadCurveRows(int curve, int first, int last);
  // The look of curve `curve` (0-based) from its column; `flags` as the change codes: bit 0 the
  // "y" title, bit 1 the curve's colour, width and markers.
  void SetupCurve(int curve, int flags);
  void ApplyCurveStyles(int curve);  // -1: every curve
  void UpdateYAxisTitle();
  // After axes changed (the overlay's message, or code): the ranges go into the model and the
  // copy without publishing, the overlay and the boxes follow.
  void OnAxesChanged(bool x, bool y);

  // The graph commands.
  void Autoscale();
  // A linear fit of the one Y column; with several, the curve fit dialog.
  void OnLinearFit();
  void OnCurveFit();
  // Fits curve `curve` (0-based) to equation `type` and puts the result into fit box `index`
  // (replacing it), or into a new box when `index` is -1; `index` becomes the box's. The points
  // are the curve's within the marked range unless `given`; `equation` gets "Y=" and the
  // expression, `second` stays empty. A failure is told in a message and leaves `index` alone.
  void DoCurveFit(std::vector<double>& ys, int& index, int curve, int type, const FitExtras& extras, bool given,
                  std::vector<double>& xs, std::wstring& equation, std::wstring& second);
  // Gives fit box `index` the expression of `equation` ("Y=<expression>"); false when `index`
  // names no fit box.
  bool ReplaceFitEquation(int index, const std::wstring& equation);
  void OnIntegral();
  void OnStatistics();
  void OnAddCallout();
  // Makes, refreshes or removes the examine box after the examine or tangent flag changed.
  void OnExamine();
  void ExportPicture();

  // The box list: model, copy and views in step. AddGraphBox replaces the box at `index` or
  // appends (refused at the limit: -1); neither publishes, both mark the document modified.
  int AddGraphBox(int index, const TGraphBox& box);
  void RemoveGraphBox(int index, bool relayout) override;
  // Fit and examine boxes go when a new recording starts.
  void ClearAnalysisBoxes();
  void RebuildAnalysisCurves();
  // The points of curve `curve` (0-based) within the overlay's x range, gaps left out, in x
  // order; false with fewer than two.
  bool GetCurvePoints(std::vector<double>& xs, int curve, std::vector<double>& ys);
  // The chart with the overlay and the boxes (no readout) at the chart's size.
  bool RenderToBitmap(QImage* image);

  // What the graph's event handling and the fit tools use.
  platform::ChartControl* Chart() override { return chart_; }
  const ChartOverlay& Overlay() const override { return overlay_; }
  ChartOverlay& Overlay() { return overlay_; }
  TGraphPane& PaneCopy() override { return copy_; }
  GraphBoxViews& Views() { return views_; }
  void ShowExaminedRow(int row) override;
  bool Examining() const { return examine_; }
  bool ShowingTangent() const { return tangent_; }
  void SetExamine(bool examine, bool tangent);
  int ExamineBoxIndex() const { return examineIndex_; }
  bool Interactive() const { return IsInteractivePlotType(copy_.GraphStyle); }
  int mouseMode = 0;  // 0 none, 1-3 the overlay's drag state, 4 dragging a box
  int draggedBox = -1;
  // The cursor the window shows over its chart (an IDC_* id).
  int CursorId() const { return cursor_; }
  // "Graph Options" on this graph's model; OK reloads the window.
  void OnGraphOptions();

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 private:
  // The chart's mouse, key and double-click notices (graph_pane_events.cpp).
  platform::LResult OnChartInput(const platform::ChartNotify& n);
  void OnChartMouseDown(const platform::ChartNotify& n);
  void OnChartMouseMove(const platform::ChartNotify& n);
  void OnChartMouseUp(const platform::ChartNotify& n);
  void OnChartDoubleClick(const platform::ChartNotify& n);
  // The box views, last first, get a mouse notice; the first that takes the mouse gives the
  // cursor and its index is answered (-1: none did).
  int ViewTakingMouse(const std::function<int(GraphBoxView&)>& handle);
  void SetCursorId(int id);
  // The cursor, the wheel, the context menu and the range messages.
  platform::LResult OnInputMessage(unsigned message, platform::WParam wParam, platform::LParam lParam);
  // A table's rows (-1 or a last row below the first: none) as the marked range.
  void OnTableRangeSelected(int first, int last);
  // A range marked on the chart, to the page's tables.
  void OnChartRangeSelected(int first, int last);

  void OnBroadcast(const TBroadcastMsg& msg);
  void OnSamples(const TBroadcastMsg& msg);
  void OnColumnChanged(const TBroadcastMsg& msg, const TVarColumn& column);
  void OnChartNotify(const platform::ChartNotify& n);
  void OnDestroy();
  void BindCommands();
  bool HasCurves() const;  // an X column and Y columns
  TGraphPane* Model() const;
  const TVarColumn* XColumn() const;
  const TVarColumn* YColumn(int index) const;
  // Every point of curve `curve` (0-based) as the chart holds it.
  CurvePoints ChartPoints(int curve) const;
  // The box views follow the copy's boxes.
  void AttachViews();
  void LayoutViews();
  void PaintOverChart(platform::DC& dc, bool readout);

  platform::ChartControl* chart_ = nullptr;
  TGraphPaneX copy_;
  bool loaded_ = false;
  ChartOverlay overlay_;
  GraphBoxViews views_;
  bool examine_ = false;
  bool tangent_ = false;
  int examineIndex_ = -1;
  int cursor_ = IDC_ARROW;
};
