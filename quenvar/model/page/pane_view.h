#pragma once
// One page of the experiment: its graph, meter and table panes, the grids that place them, and
// which pane has the focus. It lays itself out from the number of panes of each kind, inserts,
// removes and clones panes, and places a newly added data column on its panes. The document owns
// the pages; the page window rebuilds from the grids when the page publishes BC_LAYOUT. GUI
// thread only.
#include <memory>
#include <vector>

#include "quenvar/model/object/broadcast.h"

class TDialPane;
class TGraphPane;
class TPane;
class TPlaceGrid;
class TTablePane;

constexpr int kMaxPanesPerKind = 12;

class TPaneView : public TBroadcast {
 public:
  TPaneView();
  ~TPaneView() override;  // DestroyPanes

  // The "PaneView" element: children by name in any order; panes and grids keep their file
  // order. A page whose grids do not fit its panes (a damaged file) is laid out anew.
  bool ReadXml(pugi::xml_node element) override;
  void WriteXml(platform::XmlWriter& out) const override;
  // Acts on BC_COLUMN_ADDED from a column only: tables show it, meters and graphs take a column
  // of the default data set by the rules of a new column; every other message is ignored.
  bool OnBroadcast(const TBroadcastMsg& msg) override;

  // Destroys every pane and grid and clears MaximizedFocus.
  void DestroyPanes();
  // Lays the page out for at least 780 by 500 (only notes ArrangePending while the layout is
  // locked), puts the focus cell on the focused pane and, with `broadcast`, marks the document
  // modified and publishes BC_LAYOUT | BC_FOCUS.
  void Arrange(int width, int height, bool broadcast);
  // Whether the page holds the registered pane `id`, and its kind (an ObjectType) and position.
  bool FindPane(ObjectId id, int& kind, int& index) const;
  bool SetFocusPane(ObjectId id, bool broadcast);
  // A new pane of `kind` (OT_GRAPHPANE, OT_DIALPANE, OT_TABLEPANE) showing columns by the rules
  // of a new pane; null for a thirteenth of a kind. With `arrange` the page is laid out and
  // publishes BC_PANES | BC_LAYOUT | BC_FOCUS.
  TPane* InsertPane(int kind, bool arrange);
  bool RemovePane(ObjectId id);
  // A copy under new ids, not yet part of the document.
  TPaneView* Clone() const;

  // The focused pane, or null when FocusType and FocusIndex name none.
  TPane* FocusedPane() const;
  int PaneCount(int kind) const;

  std::vector<TGraphPane*> GraphPanes;  // owned
  std::vector<TDialPane*> DialPanes;    // owned
  std::vector<TTablePane*> TablePanes;  // owned
  std::vector<TPlaceGrid*> PlaceGrids;  // owned; a grid comes after its parent
  bool MaximizedFocus = false;
  int FocusType = 0;  // 0 none, else the ObjectType of the focused pane
  int FocusIndex = 0;
  bool LayoutLocked = false;
  bool ArrangePending = false;

 private:
  void DestroyGrids();
  // Every cell names a pane or grid of this page and every grid fits its parent.
  bool GridsFitPanes() const;
  void PlaceNewColumn(TBroadcast* sender);
};

// A new registered page.
TPaneView* NewPaneView(ObjectId id, bool autoCreated);
