#pragma once
// The window side of a graph's annotation boxes (callouts and the results of fits, examine,
// statistics and integrals): placed from the chart's axes, drawn over the chart with the anchor,
// leader lines and range brackets, dragged (a box keeps the chart side it is counted from) and
// closed, the fitted curve and the tangents written into the chart's analysis layer, and the
// examine readout. One view per box, in the order of the pane's boxes.
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/chart_control.h"
#include "platform/ui/dc.h"
#include "quenvar/model/page/graph_pane.h"

class ChartOverlay;
class FittedCurve;

// What a box view asks of the graph window it belongs to (CGraphPane; tests use a bare host).
class GraphBoxHost {
 public:
  virtual platform::ChartControl* Chart() = 0;
  virtual const ChartOverlay& Overlay() const = 0;
  // The window's copy of its pane model, whose boxes the views show.
  virtual TGraphPane& PaneCopy() = 0;
  // Removes box `index` from the model, the copy and the views (see GraphBoxViews for when the
  // view object goes).
  virtual void RemoveGraphBox(int index, bool relayout) = 0;
  // Shows an examined row on the page's panes: RefreshPanes with the row, this window as the
  // source and reason 4.
  virtual void ShowExaminedRow(int row) = 0;

 protected:
  ~GraphBoxHost() = default;
};

// Curves of the analysis layer (layer 2): two per fit box and, for an examine box that shows
// tangents when the pane has an X column, one per Y column.
int CountAnalysisCurves(const TGraphPane& pane);
// The first analysis curve (1-based) of box `index`.
int FirstAnalysisCurve(const TGraphPane& pane, int index);

class GraphBoxView {
 public:
  GraphBoxView();
  ~GraphBoxView();
  GraphBoxView(const GraphBoxView&) = delete;
  GraphBoxView& operator=(const GraphBoxView&) = delete;

  // Binds the view to box `index` of the host's copy and lays it out. A fit box takes its
  // expression and hangs at the middle of the fitted curve.
  void Attach(GraphBoxHost* host, TGraphBox* box, int index);
  // Places the box from the chart's axes; nothing while the chart has no size.
  void Layout();
  void Draw(platform::DC& dc);

  // Cursor code 9 when the box takes the mouse, else 0. A press on the close button removes the
  // box (and this view with it): the caller must not touch the view after that answer.
  int OnMouseDown(int x, int y, int button);
  int OnMouseMove(int x, int y);
  int OnMouseUp(int x, int y);
  // Starts a drag from `p` without a press (a double click that opens the box's dialog).
  void BeginDrag(platform::Point p);
  void ClearCursor() { cursor_ = 0; }
  // Whether the box answers the mouse: a box hung at an anchor only while the anchor is on the
  // chart.
  bool TakesMouse() const;
  int CursorId() const { return cursor_; }

  // Writes the box's curves into the analysis layer: the fitted curve, or the tangent curves of
  // an examine box (which then examines its last row again).
  void RefreshCurves();
  // The examine readout and tangent segments at `row`.
  void ExamineAt(int row);

  int Index() const { return index_; }
  void SetIndex(int index) { index_ = index; }
  TGraphBox* Box() const { return box_; }
  const platform::Rect& BoxRect() const { return rect_; }
  const platform::Rect& CloseRect() const { return close_; }
  platform::Point AnchorPixel() const { return anchor_; }
  platform::Point CurveStart() const { return curveStart_; }
  platform::Point CurveEnd() const { return curveEnd_; }
  platform::Point PinPoint() const { return pin_; }
  bool Dragging() const { return dragging_; }
  int ExaminedRow() const { return examinedRow_; }
  // The text the box shows.
  std::wstring DisplayText() const;

 private:
  platform::Rect DragRect() const;  // the box moved by the drag so far
  void InvalidateDrag();

  int cursor_ = 0;
  int index_ = -1;
  TGraphBox* box_ = nullptr;
  platform::Rect rect_;
  platform::Point anchor_{-1, -1};
  GraphBoxHost* host_ = nullptr;
  std::unique_ptr<FittedCurve> fit_;  // fit boxes only
  platform::Point curveStart_{-1, -1};
  platform::Point curveEnd_{-1, -1};
  platform::Rect close_;
  platform::Point pin_{-1, -1};
  bool dragging_ = false;
  platform::Point press_{-1, -1};
  platform::Point last_{-1, -1};
  int examinedRow_ = -1;
};

// The views of a window's boxes. A view removed while one of the views is handling the mouse
// (a click on a close button, a double click that closes a box under the one being visited) lives
// on until that handling is over, so no view method returns into a freed object; so do all views
// when their window goes in the middle of it.
class GraphBoxViews {
  struct Retired;

 public:
  GraphBoxViews();
  ~GraphBoxViews();
  GraphBoxViews(const GraphBoxViews&) = delete;
  GraphBoxViews& operator=(const GraphBoxViews&) = delete;

  int Size() const { return static_cast<int>(views_.size()); }
  GraphBoxView* At(int i) const { return views_[static_cast<size_t>(i)].get(); }
  GraphBoxView* Append();
  // Takes view i out; the remaining views are renumbered by position.
  void Remove(int i);
  void Resize(int n);  // appends empty views or removes the last ones
  void Clear() { Resize(0); }

  // Marks a stretch of handling: views removed inside it are freed when the outermost ends.
  class Busy {
   public:
    explicit Busy(GraphBoxViews& views);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    std::shared_ptr<Retired> retired_;
  };

 private:
  void Retire(std::unique_ptr<GraphBoxView> view);
  std::vector<std::unique_ptr<GraphBoxView>> views_;
  std::shared_ptr<Retired> retired_;  // outlives the list while a Busy holds it
};

// Rebuilds the analysis layer from the boxes: for the interactive chart types every view writes
// its curves into a layer of CountAnalysisCurves curves; other types get none.
void RebuildAnalysisCurves(platform::ChartControl& chart, const TGraphPane& pane, GraphBoxViews& views);
