/*
 * Keeps a page's panes in three owned lists and rebuilds the grids that place them from scratch
 * whenever the panes change. Arrange hands pane ids to TPageLayout, whose grid maker appends each
 * new grid to PlaceGrids, so parents always come before their children. The focus is a kind plus
 * an index into that kind's list and is reapplied to the grids after each layout. PublishChange
 * and pane edits can run handlers that destroy this page, so each step after one checks an
 * ObjectWatch. On load, grids that fail GridsFitPanes are thrown away and laid out anew.
 */
#include "quenvar/model/page/pane_view.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"
#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"
#include "quenvar/model/page/dial_pane.h"
#include "quenvar/model/page/graph_pane.h"
#include "quenvar/model/page/page_layout.h"
#include "quenvar/model/page/place_grid.h"
#include "quenvar/model/page/table_pane.h"

namespace {

// Inserting or removing a pane changes the lists, the grids and possibly the focus together, so
// all three flags go out in one message.
constexpr int kPanesChanged = BC_PANES | BC_LAYOUT | BC_FOCUS;

// The children after the panes and grids, in the order they are written.
const ElementField<TPaneView> kPageFields[] = {
    Field("MaximizedFocus", &TPaneView::MaximizedFocus),
    Field("FocusType", &TPaneView::FocusType),
    Field("FocusIndex", &TPaneView::FocusIndex),
};

// Null when no object has that id or it is not a data set; callers check before use.
TVarSet* DefaultSet() {
  return dynamic_cast<TVarSet*>(FindObject(kDefaultVarSetId));
}

// The column a new meter or graph shows: with one column that one; else the first from the
// second on that `shown` does not name, the last when all are.
ObjectId PickColumn(const std::vector<TVarColumn*>& columns, const std::function<bool(ObjectId)>& shown) {
  // The first column is skipped unless it is the only one, since a new graph takes it as X.
  // Example: columns [t, a, b] with a already shown gives b; with a and b both shown it gives b,
  // the last.
  if (columns.size() == 1) return columns.front()->ID;
  for (std::size_t i = 1; i < columns.size(); ++i) {
    if (!shown(columns[i]->ID)) return columns[i]->ID;
  }
  return columns.back()->ID;
}

template <class Pane>
bool Holds(const std::vector<Pane*>& list, const TBroadcast* object, int& index) {
  // Compares pointers, so only this exact object counts, not another pane with equal settings.
  const auto it = std::find(list.begin(), list.end(), object);
  if (it == list.end()) return false;
  index = static_cast<int>(it - list.begin());
  return true;
}

template <class Pane>
void Erase(std::vector<Pane*>& list, int index) {
  list.erase(list.begin() + index);
}

void ShowOnMeter(TDialPane& meter, ObjectId column) {
  // The change is made on a copy taken with its id and handed to ApplyEdit, the same path any edit
  // of the pane takes.
  TDialPaneX copy;
  copy.Assign(meter, true);
  copy.DialComunID = column;
  meter.ApplyEdit(copy);
}

void AddToGraph(TGraphPane& graph, ObjectId column, bool asX) {
  TGraphPaneX copy;
  copy.Assign(graph, true);
  if (asX) {
    copy.PlotXColumnID = column;
  } else {
    copy.PlotYColumnIDs.push_back(column);
  }
  graph.ApplyEdit(copy);
}

// Reads one pane or grid child under the id of its ID attribute; an id that is missing or taken
// already (a damaged file) gives a new one, and the element cannot move the object to another id.
template <class T, class Make>
T* ReadChild(const pugi::xml_node& child, Make make) {
  ObjectId id = StrToInt(child.attribute("ID").value());
  // A taken id is dropped to 0 so that the maker registers the object under a fresh id instead of
  // clashing.
  if (id != 0 && FindObject(id)) id = 0;
  T* object = make(id);
  const ObjectId registered = object->ID;
  object->ReadXml(child);
  // ReadXml may set ID from the element's "Broadcast" child; restoring it keeps the object under
  // the id it was registered with.
  object->ID = registered;
  return object;
}

}  // namespace

TPaneView* NewPaneView(ObjectId id, bool autoCreated) {
  return NewObject<TPaneView>(id, OT_PANEVIEW, autoCreated);
}

TPaneView::TPaneView() {
  Type = OT_PANEVIEW;
}

TPaneView::~TPaneView() {
  DestroyPanes();
}

void TPaneView::DestroyGrids() {
  // The list is emptied before any grid is destroyed, so code run during a destroy finds no
  // half-destroyed grid in PlaceGrids.
  const std::vector<TPlaceGrid*> grids = std::move(PlaceGrids);
  PlaceGrids.clear();
  for (TPlaceGrid* grid : grids) DestroyObject(grid);
}

void TPaneView::DestroyPanes() {
  // The same order for the panes: the lists are empty before the first pane is destroyed, and the
  // grids go after the panes.
  const std::vector<TGraphPane*> graphs = std::move(GraphPanes);
  const std::vector<TDialPane*> dials = std::move(DialPanes);
  const std::vector<TTablePane*> tables = std::move(TablePanes);
  GraphPanes.clear();
  DialPanes.clear();
  TablePanes.clear();
  for (TGraphPane* pane : graphs) DestroyObject(pane);
  for (TDialPane* pane : dials) DestroyObject(pane);
  for (TTablePane* pane : tables) DestroyObject(pane);
  DestroyGrids();
  MaximizedFocus = false;
}

// Any other kind, including the 0 of "no focus", counts 0, which is what lets FocusedPane reject
// it.
int TPaneView::PaneCount(int kind) const {
  switch (kind) {
    case OT_GRAPHPANE:
      return static_cast<int>(GraphPanes.size());
    case OT_DIALPANE:
      return static_cast<int>(DialPanes.size());
    case OT_TABLEPANE:
      return static_cast<int>(TablePanes.size());
    default:
      return 0;
  }
}

TPane* TPaneView::FocusedPane() const {
  // The final return is reached only for OT_TABLEPANE, because every other FocusType has a count
  // of 0 and fails the range check.
  if (FocusIndex < 0 || FocusIndex >= PaneCount(FocusType)) return nullptr;
  const auto i = static_cast<std::size_t>(FocusIndex);
  if (FocusType == OT_GRAPHPANE) return GraphPanes[i];
  if (FocusType == OT_DIALPANE) return DialPanes[i];
  return TablePanes[i];
}

bool TPaneView::FindPane(ObjectId id, int& kind, int& index) const {
  kind = index = 0;
  const TBroadcast* object = FindObject(id);
  if (!object) return false;
  int at = 0;
  // A registered pane that belongs to another page is not found.
  const bool held = (object->Type == OT_GRAPHPANE && Holds(GraphPanes, object, at)) ||
                    (object->Type == OT_DIALPANE && Holds(DialPanes, object, at)) ||
                    (object->Type == OT_TABLEPANE && Holds(TablePanes, object, at));
  if (!held) return false;
  kind = object->Type;
  index = at;
  return true;
}

bool TPaneView::SetFocusPane(ObjectId id, bool broadcast) {
  // Focusing the pane that already has the focus changes nothing and publishes nothing.
  if (const TPane* focused = FocusedPane(); focused && focused->ID == id) return false;
  const int oldType = FocusType;
  const int oldIndex = FocusIndex;
  // On failure FindPane zeroes FocusType and FocusIndex, so an id this page does not hold clears
  // the focus; when the focus was already none the call returns false.
  const bool found = FindPane(id, FocusType, FocusIndex);
  if (FocusType == oldType && FocusIndex == oldIndex) return false;
  const ObjectWatch self(this);
  if (broadcast) {
    PublishChange(this, BC_FOCUS, FocusType, FocusIndex);
    if (!self.Alive()) return found;
  }
  // Iterates over a copy and rechecks each grid, because SetFocusCell may broadcast and a handler
  // may rebuild or destroy the grids.
  const std::vector<TPlaceGrid*> grids = PlaceGrids;
  for (TPlaceGrid* grid : grids) {
    if (!self.Alive()) break;
    if (std::find(PlaceGrids.begin(), PlaceGrids.end(), grid) != PlaceGrids.end()) grid->SetFocusCell(id, broadcast);
  }
  return found;
}

void TPaneView::Arrange(int width, int height, bool broadcast) {
  // While locked, only the request is noted; the lock holder is expected to call Arrange once
  // ArrangePending is set.
  if (LayoutLocked) {
    ArrangePending = true;
    return;
  }
  ArrangePending = false;
  DestroyGrids();
  PageLayoutPanes panes;
  for (const TGraphPane* pane : GraphPanes) panes.graphs.push_back(pane->ID);
  for (const TDialPane* pane : DialPanes) panes.dials.push_back(pane->ID);
  for (const TTablePane* pane : TablePanes) {
    panes.tables.push_back(pane->ID);
    // tableWidths stays index-aligned with tables.
    panes.tableWidths.push_back(pane->GetTotalWidth());
  }
  TPageLayout layout(panes, ID, [this] {
    // Id 0 registers each grid under a fresh id; appending keeps the parent-first order the layout
    // builds in.
    TPlaceGrid* grid = NewPlaceGrid(0);
    PlaceGrids.push_back(grid);
    return grid;
  });
  layout.Arrange(width, height);

  // A focus that is still valid is kept; otherwise the first graph, then the first table, then the
  // first meter gets it, quietly, since the publish below covers the change.
  if (const TPane* focused = FocusedPane()) {
    for (TPlaceGrid* grid : PlaceGrids) grid->SetFocusCell(focused->ID, broadcast);
  } else if (!GraphPanes.empty()) {
    SetFocusPane(GraphPanes.front()->ID, false);
  } else if (!TablePanes.empty()) {
    SetFocusPane(TablePanes.front()->ID, false);
  } else if (!DialPanes.empty()) {
    SetFocusPane(DialPanes.front()->ID, false);
  }
  if (broadcast) {
    MarkDocumentModified();
    PublishChange(this, BC_LAYOUT | BC_FOCUS);
  }
}

TPane* TPaneView::InsertPane(int kind, bool arrange) {
  // At kMaxPanesPerKind (12) of a kind, nothing is made and null is returned.
  if (PaneCount(kind) >= kMaxPanesPerKind) return nullptr;
  TVarSet* defaults = DefaultSet();
  // With no default data set, the new meter or graph starts without columns.
  const std::vector<TVarColumn*> columns = defaults ? defaults->VarColumns : std::vector<TVarColumn*>();
  TPane* inserted = nullptr;
  if (kind == OT_DIALPANE) {
    TDialPane* meter = NewDialPane(0, true);
    if (!columns.empty()) {
      // A meter takes a column no meter shows yet. Example: columns [t, x, y] with one meter on x
      // gives y.
      meter->DialComunID = PickColumn(columns, [this](ObjectId id) {
        return std::any_of(DialPanes.begin(), DialPanes.end(),
                           [id](const TDialPane* m) { return m->DialComunID == id; });
      });
      Subscribe(meter->DialComunID, meter->ID);
    }
    DialPanes.push_back(meter);
    inserted = meter;
  } else if (kind == OT_TABLEPANE) {
    TTablePane* table = NewTablePane(0, true);
    IDocumentServices* doc = DocumentServices();
    // A table gets every column of every data set, in set order, each at the default width.
    for (const TVarSet* set : doc ? doc->GetVarSets() : std::vector<TVarSet*>()) {
      for (const TVarColumn* column : set->VarColumns) {
        table->TableColumns.emplace_back(column->ID, DefaultTableColumnWidth());
        Subscribe(column->ID, table->ID);
      }
      Subscribe(set->ID, table->ID);
    }
    TablePanes.push_back(table);
    inserted = table;
  } else if (kind == OT_GRAPHPANE) {
    TGraphPane* graph = NewGraphPane(0, true);
    GraphPanes.push_back(graph);
    inserted = graph;
    if (!columns.empty()) {
      // The new graph is already listed but has no Y columns, so it does not affect the pick.
      // Example: columns [t, a, b] and a graph plotting a give X t and Y b.
      const ObjectId y = PickColumn(columns, [this](ObjectId id) {
        return std::any_of(GraphPanes.begin(), GraphPanes.end(),
                           [id](const TGraphPane* g) { return g->IndexOfYColumn(id) >= 0; });
      });
      TGraphPaneX copy;
      copy.Assign(*graph, true);
      copy.PlotXColumnID = columns.front()->ID;
      copy.PlotYColumnIDs.push_back(y);
      graph->ApplyEdit(copy);
    }
  } else {
    // An unknown kind returns null before any layout or message.
    return nullptr;
  }
  if (arrange) {
    const ObjectWatch self(this);
    Arrange(kPageMinWidth, kPageMinHeight, false);
    PublishChange(this, kPanesChanged);
    // The pane was made even when null is returned here; null only means this page did not survive
    // the publish.
    if (!self.Alive()) return nullptr;
  }
  return inserted;
}

bool TPaneView::RemovePane(ObjectId id) {
  int kind = 0, index = 0;
  if (!FindPane(id, kind, index)) return false;
  TBroadcast* pane = FindObject(id);
  // The pane leaves its list before it is destroyed, so the lists never hold a destroyed pointer.
  if (kind == OT_GRAPHPANE) Erase(GraphPanes, index);
  if (kind == OT_DIALPANE) Erase(DialPanes, index);
  if (kind == OT_TABLEPANE) Erase(TablePanes, index);
  DestroyObject(pane);
  // FocusIndex is kept as a position, not a pane. Example: three tables with the focus on index 2,
  // remove any one: two remain, so the index is clamped to 1; removing the last one of the kind
  // clears the focus.
  if (FocusType == kind) {
    const int left = PaneCount(kind);
    if (left == 0) {
      FocusType = FocusIndex = 0;
    } else if (FocusIndex >= left) {
      FocusIndex = left - 1;
    }
  }
  Arrange(kPageMinWidth, kPageMinHeight, false);
  PublishChange(this, kPanesChanged);
  return true;
}

bool TPaneView::OnBroadcast(const TBroadcastMsg& msg) {
  // Any other message, or one from a sender that is not a column, is ignored but still reported
  // handled.
  if ((msg.code & BC_COLUMN_ADDED) && msg.sender && msg.sender->Type == OT_VARCOLUMN) PlaceNewColumn(msg.sender);
  return true;
}

void TPaneView::PlaceNewColumn(TBroadcast* sender) {
  const auto* column = dynamic_cast<const TVarColumn*>(sender);
  if (!column) return;
  const ObjectId k = column->ID;
  // Copied up front because the steps below publish changes and the column object may not outlive
  // them.
  const bool sensor = column->ColumnVarMode == CVM_SENSOR;
  const int hardware = column->ColumnSensorHWID;
  const ObjectWatch self(this);
  const ObjectWatch columnWatch(column);
  bool relayout = false;

  ForEachSurvivor(TablePanes, [k](TTablePane* table) { table->AddColumn(k, false); });
  if (!self.Alive()) return;
  // Tables widen with the new column, so the page is laid out again whenever it has any.
  if (!TablePanes.empty()) relayout = true;

  IDocumentServices* doc = DocumentServices();
  // Only columns of the default data set reach meters and graphs.
  if (doc && doc->GetVarSetIdOfColumn(k) == kDefaultVarSetId) {
    // The time column and the default X column are used as graph X columns (the else branch
    // below); every other column is a Y candidate.
    if (k != kTimeColumnId && k != kDefaultColumnXId) {
      const auto empty =
          std::find_if(DialPanes.begin(), DialPanes.end(), [](const TDialPane* m) { return m->DialComunID == 0; });
      // A meter showing no column takes it first; otherwise a new meter is made only for a sensor
      // column or the default Y column, and set to k when InsertPane picked another. At the pane
      // limit no meter is made.
      if (empty != DialPanes.end()) {
        ShowOnMeter(**empty, k);
      } else if (sensor || k == kDefaultColumnYId) {
        if (auto* meter = static_cast<TDialPane*>(InsertPane(OT_DIALPANE, false))) {
          if (meter->DialComunID != k) ShowOnMeter(*meter, k);
        }
        relayout = true;
      }
      if (!self.Alive()) return;

      // On a page without graphs, a graph is added only when this page is the selected one and the
      // default set has at least two columns; that path lays out with broadcast and returns, which
      // also covers any earlier relayout.
      if (GraphPanes.empty()) {
        const TVarSet* first = doc->DefaultVarSet();
        if (doc->GetSelectedPaneView() == this && first && first->VarColumns.size() >= 2) {
          InsertPane(OT_GRAPHPANE, false);
          if (self.Alive()) Arrange(kPageMinWidth, kPageMinHeight, true);
          return;
        }
      } else {
        const auto bare = std::find_if(GraphPanes.begin(), GraphPanes.end(),
                                       [](const TGraphPane* g) { return g->PlotYColumnIDs.empty(); });
        // A graph with no Y columns takes it first; otherwise a sensor column joins the first
        // graph already plotting a sensor column with the same ColumnSensorHWID, and any other
        // column stays off the graphs.
        if (bare != GraphPanes.end()) {
          AddToGraph(**bare, k, false);
        } else if (sensor) {
          // Beside a column of the same sensor kind.
          for (TGraphPane* graph : GraphPanes) {
            const bool sameSensor =
                std::any_of(graph->PlotYColumnIDs.begin(), graph->PlotYColumnIDs.end(), [&](ObjectId y) {
                  const TVarColumn* shown = FindVarColumn(y);
                  return shown && shown->ColumnVarMode == CVM_SENSOR && shown->ColumnSensorHWID == hardware;
                });
            if (sameSensor) {
              AddToGraph(*graph, k, false);
              break;
            }
          }
        }
      }
    } else {
      // An X column goes to every graph still lacking an X.
      ForEachSurvivor(GraphPanes, [k](TGraphPane* graph) {
        if (graph->PlotXColumnID == 0) AddToGraph(*graph, k, true);
      });
    }
  }
  if (self.Alive() && relayout) Arrange(kPageMinWidth, kPageMinHeight, true);
}

TPaneView* TPaneView::Clone() const {
  TPaneView* copy = NewPaneView(0, false);
  // Assign without the id, so the copy keeps its freshly registered one; it is made visible and
  // not auto-created.
  copy->Assign(*this, false);
  copy->AutoCreated = false;
  copy->Visible = true;
  // The page's own id is mapped too, so the top grid's BelongGrid points at the copy.
  std::map<ObjectId, ObjectId> ids{{ID, copy->ID}};
  for (const TGraphPane* pane : GraphPanes) {
    copy->GraphPanes.push_back(TGraphPane::Clone(*pane));
    ids[pane->ID] = copy->GraphPanes.back()->ID;
  }
  for (const TDialPane* pane : DialPanes) {
    copy->DialPanes.push_back(TDialPane::Clone(*pane));
    ids[pane->ID] = copy->DialPanes.back()->ID;
  }
  for (const TTablePane* pane : TablePanes) {
    copy->TablePanes.push_back(TTablePane::Clone(*pane));
    ids[pane->ID] = copy->TablePanes.back()->ID;
  }
  for (const TPlaceGrid* grid : PlaceGrids) {
    TPlaceGrid* made = NewPlaceGrid(0);
    // CopyLayout leaves the cells and parent naming the old ids; they are renamed below once every
    // new id is known.
    made->CopyLayout(*grid);
    copy->PlaceGrids.push_back(made);
    ids[grid->ID] = made->ID;
  }
  const auto renamed = [&ids](ObjectId old) {
    const auto it = ids.find(old);
    // An id outside the page maps to 0.
    return it == ids.end() ? ObjectId{0} : it->second;
  };
  for (TPlaceGrid* grid : copy->PlaceGrids) {
    for (ObjectId& cell : grid->CellPanes) cell = renamed(cell);
    grid->BelongGrid = renamed(grid->BelongGrid);
  }
  copy->MaximizedFocus = MaximizedFocus;
  copy->FocusType = FocusType;
  copy->FocusIndex = FocusIndex;
  return copy;
}

bool TPaneView::GridsFitPanes() const {
  std::map<ObjectId, int> placed;  // how often each pane and grid stands in a cell
  for (const TGraphPane* pane : GraphPanes) placed[pane->ID] = 0;
  for (const TDialPane* pane : DialPanes) placed[pane->ID] = 0;
  for (const TTablePane* pane : TablePanes) placed[pane->ID] = 0;
  // With fewer than two panes, a page is valid only with no grids at all.
  if (placed.size() < 2) return PlaceGrids.empty();
  std::map<ObjectId, const TPlaceGrid*> grids;
  ObjectId top = 0;
  for (const TPlaceGrid* grid : PlaceGrids) {
    // Each grid must be internally consistent, appear once, and not share an id with a pane.
    if (!grid->IsConsistent() || grids.count(grid->ID) || placed.count(grid->ID)) return false;
    // Exactly one grid may hang from the page itself.
    if (grid->BelongGrid == ID) {
      if (top) return false;
      top = grid->ID;
    } else {
      // Its parent comes first and holds it in the cell it names.
      const auto parent = grids.find(grid->BelongGrid);
      if (parent == grids.end()) return false;
      const TPlaceGrid& p = *parent->second;
      if (grid->BelongCellX < 0 || grid->BelongCellX >= p.Columns() || grid->BelongCellY < 0 ||
          grid->BelongCellY >= p.Rows()) {
        return false;
      }
      // Cells are stored row by row. Example: 3 columns, cell (x 1, y 2) is index 2*3+1 = 7.
      if (p.CellPanes[static_cast<std::size_t>(grid->BelongCellY * p.Columns() + grid->BelongCellX)] != grid->ID) {
        return false;
      }
    }
    grids[grid->ID] = grid;
  }
  if (!top) return false;
  std::map<ObjectId, int> gridsPlaced;
  for (const TPlaceGrid* grid : PlaceGrids) {
    for (const ObjectId cell : grid->CellPanes) {
      if (grids.count(cell)) {
        // The top grid may not sit in any cell, and another grid in no more than one.
        if (cell == top || ++gridsPlaced[cell] > 1) return false;
        continue;  // its own cell was checked above
      }
      const auto it = placed.find(cell);
      // An empty cell (id 0), a foreign id, or a pane placed twice all fail.
      if (it == placed.end() || ++it->second > 1) return false;
    }
  }
  // Every pane must stand in exactly one cell.
  return std::all_of(placed.begin(), placed.end(), [](const auto& entry) { return entry.second == 1; });
}

bool TPaneView::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    const char* name = child.name();
    if (std::strcmp(name, "Broadcast") == 0) {
      // The registered id survives whatever ID the "Broadcast" child carries.
      const ObjectId registered = ID;
      TBroadcast::ReadXml(child);
      ID = registered;
    } else if (std::strcmp(name, "ViewGraph") == 0) {
      GraphPanes.push_back(ReadChild<TGraphPane>(child, [](ObjectId id) { return NewGraphPane(id, false); }));
    } else if (std::strcmp(name, "ViewDial") == 0) {
      DialPanes.push_back(ReadChild<TDialPane>(child, [](ObjectId id) { return NewDialPane(id, false); }));
    } else if (std::strcmp(name, "ViewTable") == 0) {
      TablePanes.push_back(ReadChild<TTablePane>(child, [](ObjectId id) { return NewTablePane(id, false); }));
    } else if (std::strcmp(name, "PlaceGrid") == 0) {
      // Grids keep their file order, which GridsFitPanes requires to have parents first.
      PlaceGrids.push_back(ReadChild<TPlaceGrid>(child, [](ObjectId id) { return NewPlaceGrid(id); }));
    } else {
      // Any other child is matched against kPageFields by name.
      ReadFieldElement(*this, child, kPageFields);
    }
  }
  // Grids that do not fit the panes would show panes twice, or not at all.
  if (!GridsFitPanes()) Arrange(kPageMinWidth, kPageMinHeight, false);
  return true;
}

void TPaneView::WriteXml(platform::XmlWriter& out) const {
  // Written as panes by kind, then grids, then focus fields; ReadXml accepts the children in any
  // order.
  StartElement(out, "PaneView");
  for (const TGraphPane* pane : GraphPanes) pane->WriteXml(out);
  for (const TDialPane* pane : DialPanes) pane->WriteXml(out);
  for (const TTablePane* pane : TablePanes) pane->WriteXml(out);
  for (const TPlaceGrid* grid : PlaceGrids) grid->WriteXml(out);
  AppendFieldElements(out, *this, kPageFields);
  out.EndElement();
}
