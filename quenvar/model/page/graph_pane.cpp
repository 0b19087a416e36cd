/*
 * Holds the graph pane model and its annotation boxes and moves them to and from the "ViewGraph"
 * element: named fields go through kGraphFields, and boxes are read and written by position. Edits
 * arrive as a copy passed to ApplyEdit, which uses Differs to decide which subscriptions to move
 * and which axis ranges to reload from the columns. The subscriptions link the pane to its X and Y
 * columns, and OnBroadcast uses them to drop deleted columns and follow range changes. ReadYRange
 * and GetDataRange look columns up by id and skip ids that have no column.
 */
#include "quenvar/model/page/graph_pane.h"

#include <algorithm>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"

namespace {

// Time and sensor columns carry a range that the pane takes over as its axis range in ApplyEdit,
// ReadYRange and OnBroadcast.
bool FollowsRange(const TVarColumn& column) {
  return column.ColumnVarMode == CVM_TIME || column.ColumnVarMode == CVM_SENSOR;
}

// The children after the pane's own in the order they are written; the boxes follow them.
const ElementField<TGraphPane> kGraphFields[] = {
    Field("GraphStyle", &TGraphPane::GraphStyle),
    Field("PlotStyle", &TGraphPane::PlotStyle),
    Field("PlotXScaleType", &TGraphPane::PlotXScaleType),
    Field("PlotXColumnID", &TGraphPane::PlotXColumnID),
    Field("PlotYColumnIDs", &TGraphPane::PlotYColumnIDs),
    Field("PlotXMin", &TGraphPane::PlotXMin),
    Field("PlotXMax", &TGraphPane::PlotXMax),
    Field("PlotYMin", &TGraphPane::PlotYMin),
    Field("PlotYMax", &TGraphPane::PlotYMax),
};

}  // namespace

TGraphPane* NewGraphPane(ObjectId id, bool autoCreated) {
  TGraphPane* pane = NewObject<TGraphPane>(id, OT_GRAPHPANE, autoCreated);
  // Set after registration, so panes from this factory start with style 1 while the constructor
  // leaves 0; Clone then overwrites it with the source's value.
  pane->PlotStyle = 1;
  return pane;
}

// Boxes ---------------------------------------------------------------------------------------

bool TGraphBox::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  pugi::xml_node child = platform::FirstChildElement(element);
  // Hands out the children one after another and stays on null past the last one, so each later
  // read sees a missing element and keeps its field.
  auto next = [&child]() {
    const pugi::xml_node current = child;
    if (child) child = platform::NextSiblingElement(child);
    return current;
  };
  auto text = [](const pugi::xml_node& e) { return ElementText(e); };
  auto flag = [&text](const pugi::xml_node& e, bool& field) {
    if (e) field = TextToInt(text(e)) != 0;
  };
  auto number = [&text](const pugi::xml_node& e, double& field) {
    if (e) field = StrToDouble(text(e));  // no text gives 1e308
  };

  // The first child is the type; a box with no children keeps all its values.
  pugi::xml_node e = next();
  if (!e) return true;
  // The type read here decides which trailing positions follow the common ten.
  Type = TextToInt(text(e));
  number(next(), PosX);
  number(next(), PosY);
  if ((e = next())) Rect = StrToRect(text(e));
  flag(next(), AnchorDot);
  flag(next(), Selected);
  if ((e = next())) TextColor = StrToInt(text(e));
  flag(next(), DrawDot);
  if ((e = next())) Font.ReadXml(e);
  if ((e = next())) Text = Utf8ToWide(text(e));
  // For a curve fit, positions 11 to 15 are the equation, the two X ends and the two Y ends.
  if (Type == GB_CURVE_FIT) {
    if ((e = next())) CurveEquation = text(e);
    number(next(), CurveMinX);
    number(next(), CurveMaxX);
    // Older files end before the two end values.
    CurveY1 = CurveY2 = kNoValue;
    number(next(), CurveY1);
    number(next(), CurveY2);
  } else if (Type == GB_EXAMINE) {
    // Unlike the other positions, the eleventh child is taken only when it is really named
    // ShowTangent.
    if ((e = next()) && IsElement(e, "ShowTangent")) flag(e, ShowTangent);
  }
  return true;
}

void TGraphBox::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("GraphBox");
  // This is the order ReadXml expects by position, so a new field must go at the end of its type's
  // list or older positions shift.
  AppendTextElement(out, "Type", IntToText(Type));
  AppendTextElement(out, "PosX", DoubleToStr(PosX));
  AppendTextElement(out, "PosY", DoubleToStr(PosY));
  AppendTextElement(out, "Rect", RectToStr(Rect));
  AppendFlagElement(out, "AnchorDot", AnchorDot);
  AppendFlagElement(out, "Selected", Selected);
  AppendTextElement(out, "TextColor", IntToStr(TextColor));
  AppendFlagElement(out, "DrawDot", DrawDot);
  Font.WriteXml(out);
  AppendTextElement(out, "Text", WideToUtf8(Text));
  if (Type == GB_CURVE_FIT) {
    AppendTextElement(out, "CurveEquation", CurveEquation);
    AppendTextElement(out, "CurveMinX", DoubleToStr(CurveMinX));
    AppendTextElement(out, "CurveMaxX", DoubleToStr(CurveMaxX));
    AppendTextElement(out, "CurveY1", DoubleToStr(CurveY1));
    AppendTextElement(out, "CurveY2", DoubleToStr(CurveY2));
  } else if (Type == GB_EXAMINE) {
    AppendFlagElement(out, "ShowTangent", ShowTangent);
  }
  out.EndElement();
}

void TGraphBox::Assign(const TGraphBox& source) {
  *this = source;
}

// The pane -------------------------------------------------------------------------------------

TGraphPane::TGraphPane() {
  Type = OT_GRAPHPANE;
  PaneType = PANE_GRAPH;
}

TGraphPane::~TGraphPane() = default;

void TGraphPane::Assign(const TGraphPane& source, bool withId) {
  TPane::Assign(source, withId);
  GraphStyle = source.GraphStyle;
  PlotStyle = source.PlotStyle;
  PlotXScaleType = source.PlotXScaleType;
  PlotXColumnID = source.PlotXColumnID;
  PlotYColumnIDs = source.PlotYColumnIDs;
  PlotXMin = source.PlotXMin;
  PlotXMax = source.PlotXMax;
  PlotYMin = source.PlotYMin;
  PlotYMax = source.PlotYMax;
  // For self-assignment the boxes already match, so the copy loop is skipped.
  if (&source == this) return;
  // The boxes this pane has keep their objects, so a window holding one keeps a live box.
  for (std::size_t i = 0; i < source.GraphBoxs.size(); ++i) {
    if (i < GraphBoxs.size()) {
      GraphBoxs[i]->Assign(*source.GraphBoxs[i]);
    } else {
      GraphBoxs.push_back(std::make_unique<TGraphBox>(*source.GraphBoxs[i]));
    }
  }
  // Drops boxes past the source's count: with 3 boxes here and 2 in the source, two are
  // overwritten in place and the third is destroyed.
  GraphBoxs.resize(source.GraphBoxs.size());
}

int TGraphPane::Differs(const TGraphPane& other, bool skipLayout) const {
  // A new X column, or a Y list of another length, returns at once. Same-length Y lists are then
  // compared item by item, for example Y {4,6} against {4,7} gives 10.
  int mask = PlotXColumnID != other.PlotXColumnID ? GPC_COLUMNS | GPC_X_COLUMN : 0;
  if (PlotYColumnIDs.size() != other.PlotYColumnIDs.size()) mask |= GPC_COLUMNS | GPC_Y_COLUMNS;
  if (mask) return mask;
  if (PlotYColumnIDs != other.PlotYColumnIDs) return GPC_COLUMNS | GPC_Y_COLUMNS;
  // The look is compared only when the columns are equal, but ApplyEdit copies every field anyway.
  if (TPane::Differs(other, skipLayout) || GraphStyle != other.GraphStyle || PlotStyle != other.PlotStyle) {
    return GPC_APPEARANCE;
  }
  return PlotXScaleType != other.PlotXScaleType ? GPC_APPEARANCE : 0;
}

bool TGraphPane::ReadYRange(bool defaultY) {
  bool found = false;
  for (const ObjectId id : PlotYColumnIDs) {
    const TVarColumn* column = FindVarColumn(id);
    if (!column) continue;
    // The default Y column counts only when it is the only Y column and the caller allows it.
    const bool qualifies = FollowsRange(*column) || (defaultY && id == kDefaultColumnYId && PlotYColumnIDs.size() <= 1);
    if (!qualifies) continue;
    // The first qualifying column replaces the old range and later ones widen it: ranges [0,10]
    // and [-5,3] give Y -5 to 10.
    if (!found) {
      PlotYMin = column->ColumnMin;
      PlotYMax = column->columnMax;
      found = true;
    } else {
      PlotYMin = std::min(PlotYMin, column->ColumnMin);
      PlotYMax = std::max(PlotYMax, column->columnMax);
    }
  }
  return found;
}

void TGraphPane::ApplyEdit(const TGraphPane& edited) {
  int mask = Differs(edited, true);
  if (!mask) return;
  // Differs stops at a new X column; new Y columns beside it must be followed all the same.
  if (PlotYColumnIDs != edited.PlotYColumnIDs) mask |= GPC_COLUMNS | GPC_Y_COLUMNS;
  // The old ids are collected before Assign overwrites the lists, so the last loop can unsubscribe
  // the ones no longer plotted.
  std::vector<ObjectId> oldIds;
  if (mask & (GPC_X_COLUMN | GPC_Y_COLUMNS)) {
    if (PlotXColumnID) oldIds.push_back(PlotXColumnID);
    oldIds.insert(oldIds.end(), PlotYColumnIDs.begin(), PlotYColumnIDs.end());
  }
  const ObjectId id = ID;  // a copy is made with the pane's id; the registry keeps it anyway
  Assign(edited, true);
  ID = id;
  // A new X column's range is adopted only for a time or sensor column or the default X column;
  // otherwise the edited copy's X range stays.
  if ((mask & GPC_X_COLUMN) && PlotXColumnID) {
    Subscribe(PlotXColumnID, ID);
    if (const TVarColumn* column = FindVarColumn(PlotXColumnID)) {
      if (FollowsRange(*column) || column->ID == kDefaultColumnXId) {
        PlotXMin = column->ColumnMin;
        PlotXMax = column->columnMax;
      }
    }
  }
  if (mask & GPC_Y_COLUMNS) {
    for (const ObjectId y : PlotYColumnIDs) Subscribe(y, ID);
    // When no Y column qualifies, ReadYRange returns false and the edited copy's Y range stays.
    ReadYRange(true);
  }
  // Example: X 3, Y {5} edited to X 3, Y {5,7} subscribes 5 and 7, and the loop skips both 3 and
  // 5, so nothing is unsubscribed.
  for (const ObjectId old : oldIds) {
    if (old == PlotXColumnID || IndexOfYColumn(old) >= 0) continue;
    Unsubscribe(old, ID);
  }
  MarkDocumentModified();
  PublishChange(this, BC_GRAPHPANE);
}

TGraphPane* TGraphPane::Clone(const TGraphPane& source) {
  TGraphPane* pane = NewGraphPane(0, false);
  pane->Assign(source, false);
  if (pane->PlotXColumnID) Subscribe(pane->PlotXColumnID, pane->ID);
  for (const ObjectId y : pane->PlotYColumnIDs) Subscribe(y, pane->ID);
  return pane;
}

bool TGraphPane::GetDataRange(double& xMin, double& xMax, double& yMin, double& yMax) const {
  // All four are reset first, so an early false return leaves 1e308 in each.
  xMin = xMax = yMin = yMax = kNoValue;
  const TVarColumn* x = PlotXColumnID ? FindVarColumn(PlotXColumnID) : nullptr;
  if (PlotYColumnIDs.empty() || !x || x->GetCellCount() == 0) return false;
  // Each column recomputed once, not once per row.
  std::vector<std::vector<double>> ys;
  int rows = 0;
  for (const ObjectId id : PlotYColumnIDs) {
    if (const TVarColumn* y = FindVarColumn(id)) {
      ys.push_back(y->GetValues());
      rows = std::max(rows, static_cast<int>(ys.back().size()));
    }
  }
  // X values are read for as many rows as the longest Y column.
  std::vector<double> xs(static_cast<std::size_t>(rows));
  x->GetValues(0, rows, xs.data());
  bool found = false;
  for (int r = 0; r < rows; ++r) {
    const double xv = xs[static_cast<std::size_t>(r)];
    // A row without an X value is skipped, and a Y column shorter than the row count gives a
    // missing value there.
    if (xv == kNoValue) continue;
    for (const std::vector<double>& y : ys) {
      const double yv = static_cast<std::size_t>(r) < y.size() ? y[static_cast<std::size_t>(r)] : kNoValue;
      if (yv == kNoValue) continue;
      if (!found) {
        xMin = xMax = xv;
        yMin = yMax = yv;
        found = true;
        continue;
      }
      xMin = std::min(xMin, xv);
      xMax = std::max(xMax, xv);
      yMin = std::min(yMin, yv);
      yMax = std::max(yMax, yv);
    }
  }
  // A span of zero fails: the points (1,2) and (1,5) give xMax equal to xMin and return false.
  return found && xMax > xMin && yMax > yMin;
}

int TGraphPane::IndexOfYColumn(ObjectId columnId) const {
  const auto it = std::find(PlotYColumnIDs.begin(), PlotYColumnIDs.end(), columnId);
  return it == PlotYColumnIDs.end() ? -1 : static_cast<int>(it - PlotYColumnIDs.begin());
}

bool TGraphPane::OnBroadcast(const TBroadcastMsg& msg) {
  const ObjectId senderId = msg.sender ? msg.sender->ID : 0;
  if (msg.code & BC_DELETED) {
    // The deleted column is removed from both the Y list and the X slot, since it may be in both.
    const int y = IndexOfYColumn(senderId);
    if (y >= 0) PlotYColumnIDs.erase(PlotYColumnIDs.begin() + y);
    if (PlotXColumnID == senderId) PlotXColumnID = 0;
    IDocumentServices* doc = DocumentServices();
    // An AutoCreated pane left with no columns at all asks the document to delete it.
    if (AutoCreated && PlotXColumnID == 0 && PlotYColumnIDs.empty() && doc) {
      const ObjectWatch self(this);
      doc->DeletePane(ID);
      if (!self.Alive()) return true;  // touch nothing of this pane any more
    }
    PublishChange(this, BC_GRAPHPANE);
    return true;
  }
  if (msg.code & BC_RANGE_CHANGED) {
    // Senders that are not columns, or columns that do not follow a range, go straight on to
    // TPane.
    const auto* column = dynamic_cast<const TVarColumn*>(msg.sender);
    if (column && FollowsRange(*column)) {
      const ObjectWatch self(this);
      // The same column may be both X and Y; the watch guards the second step because publishing
      // may destroy the pane.
      if (senderId == PlotXColumnID) {
        PlotXMin = column->ColumnMin;
        PlotXMax = column->columnMax;
        PublishChange(this, BC_GRAPHPANE);
      }
      if (self.Alive() && IndexOfYColumn(senderId) >= 0) {
        // Here the default Y column does not qualify; only time and sensor columns reset the Y
        // range.
        ReadYRange(false);
        PublishChange(this, BC_GRAPHPANE);
      }
      // A message with only BC_RANGE_CHANGED ends here; one carrying more bits also goes to TPane
      // while the pane lives.
      if (msg.code == BC_RANGE_CHANGED || !self.Alive()) return true;
    }
  }
  return TPane::OnBroadcast(msg);
}

// The element -----------------------------------------------------------------------------------

bool TGraphPane::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    // Pane children first, then the plot fields; GraphBoxs children are appended after any boxes
    // already held, and other names are skipped.
    if (ReadPaneChild(child) || ReadFieldElement(*this, child, kGraphFields)) continue;
    if (IsElement(child, "GraphBoxs")) {
      for (pugi::xml_node box = platform::FirstChildElement(child); box; box = platform::NextSiblingElement(box)) {
        auto read = std::make_unique<TGraphBox>();
        read->ReadXml(box);
        GraphBoxs.push_back(std::move(read));
      }
    }
  }
  return true;
}

void TGraphPane::WriteXml(platform::XmlWriter& out) const {
  StartPaneElement(out, "ViewGraph");
  AppendFieldElements(out, *this, kGraphFields);
  // The GraphBoxs element is left out when there are no boxes, so reading such a file leaves the
  // box list as it is.
  if (!GraphBoxs.empty()) {
    out.StartElement("GraphBoxs");  // sic: files carry this spelling
    for (const auto& box : GraphBoxs) box->WriteXml(out);
    out.EndElement();
  }
  out.EndElement();
}
