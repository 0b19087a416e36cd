#pragma once
// The model of one graph on a page: the X column, the Y columns, chart kind and line style, the
// axis ranges and the annotation boxes the user and the analysis tools placed on it. The graph
// window and its options dialog edit a TGraphPaneX copy and hand it back with ApplyEdit. The
// pane subscribes to its columns: it drops a destroyed one and re-reads the axis range of a time
// or sensor column whose range changed. GUI thread only.
#include <memory>
#include <string>
#include <vector>

#include "quenvar/model/data/colour.h"
#include "quenvar/model/page/font_info.h"
#include "quenvar/model/page/pane.h"
#include "quenvar/model/page/rect_text.h"
#include "quenvar/model/text/text_conversion.h"

// The kind of an annotation box, each made by one tool of the graph window.
enum GraphBoxType : int {
  GB_CALLOUT = 0,
  GB_CURVE_FIT = 1,
  GB_EXAMINE = 2,
  GB_STATISTICS = 3,
  GB_INTEGRAL = 4,
};

struct TGraphBox {
  TGraphBox() = default;
  TGraphBox(const TGraphBox&) = default;
  TGraphBox& operator=(const TGraphBox&) = default;
  virtual ~TGraphBox() = default;

  // Reads the children by position, whatever their names (files of every version put them in
  // this order); missing positions keep their values.
  virtual bool ReadXml(pugi::xml_node element);
  // The "GraphBox" element; curve fits and examine boxes add their own fields.
  virtual void WriteXml(platform::XmlWriter& out) const;
  virtual void Assign(const TGraphBox& source);

  int Type = GB_CALLOUT;
  double PosX = kNoValue;  // the anchor point in data coordinates
  double PosY = kNoValue;
  RectI Rect;  // x offset, y offset, width, height in pixels
  bool AnchorDot = true;
  bool Selected = false;
  COLORREF TextColor = 0;
  bool DrawDot = false;
  TFontInfo Font;
  std::wstring Text;
  std::string CurveEquation;  // curve fits: the fitted equation
  double CurveMinX = kNoValue;
  double CurveMaxX = kNoValue;
  double CurveY1 = kNoValue;
  double CurveY2 = kNoValue;
  bool ShowTangent = false;  // examine boxes
};

// Bits of TGraphPane::Differs.
enum GraphPaneChange : int {
  GPC_APPEARANCE = 1,
  GPC_COLUMNS = 2,
  GPC_X_COLUMN = 4,
  GPC_Y_COLUMNS = 8,
};

class TGraphPane : public TPane {
 public:
  TGraphPane();
  ~TGraphPane() override;

  // The "ViewGraph" element: children by name in any order; the ID attribute is the page's.
  bool ReadXml(pugi::xml_node element) override;
  void WriteXml(platform::XmlWriter& out) const override;
  // Follows its columns (see the file comment); other messages go on to the pane's window.
  bool OnBroadcast(const TBroadcastMsg& msg) override;

  using TPane::Assign;
  using TPane::Differs;
  // The pane fields, the plot settings, the Y list and copies of the boxes; subscriptions stay.
  virtual void Assign(const TGraphPane& source, bool withId);
  // GraphPaneChange bits: 6 for another X column, 10 for other Y columns (14 for both), else 1
  // for a changed look, else 0. Axis values and boxes are not compared.
  virtual int Differs(const TGraphPane& other, bool skipLayout) const;

  // Takes an edited copy back: moves the subscriptions to the new columns, adopts the axis
  // ranges of time and sensor columns, marks the document modified and publishes BC_GRAPHPANE.
  // Nothing happens when nothing differs.
  void ApplyEdit(const TGraphPane& edited);
  // A new registered copy, subscribed to those of its columns that exist.
  static TGraphPane* Clone(const TGraphPane& source);
  // The span of the plotted points; true when both directions span a proper range. The values
  // stay 1e308 when there is nothing to plot.
  bool GetDataRange(double& xMin, double& xMax, double& yMin, double& yMax) const;
  int IndexOfYColumn(ObjectId columnId) const;

  int GraphStyle = 1;      // 1 to 12: line, bar, pie, ... bubble chart
  int PlotStyle = 0;       // 1 line, 2 dots, 3 dotted line; the factory sets 1
  int PlotXScaleType = 0;  // 0 autoscale, 1 autoscale from 0, 2 manual
  ObjectId PlotXColumnID = 0;
  std::vector<ObjectId> PlotYColumnIDs;
  double PlotXMin = 0;
  double PlotXMax = 100;
  double PlotYMin = 0;
  double PlotYMax = 100;
  std::vector<std::unique_ptr<TGraphBox>> GraphBoxs;

 private:
  // The Y range over the Y columns that exist and are time or sensor columns (and column 5 when
  // `defaultY` allows it); false when none qualifies and the range stays.
  bool ReadYRange(bool defaultY);
};

// The edit copy of the graph window and the graph options dialog; never registered.
class TGraphPaneX : public TGraphPane {};

// A new registered graph pane (NewObject with the graph type) with PlotStyle 1.
TGraphPane* NewGraphPane(ObjectId id, bool autoCreated);
