#pragma once
// The common base of the graph, table and meter pane models: the pane's place on its page and a
// few appearance settings, saved as a "Pane" element inside the pane's own element.
#include <memory>

#include "quenvar/model/data/colour.h"
#include "quenvar/model/object/broadcast.h"
#include "quenvar/model/page/rect_text.h"

enum PaneKind : int { PANE_GRAPH = 1, PANE_DIAL = 2, PANE_TABLE = 3 };

class TPane : public TBroadcast {
 public:
  // Reads the children of a "Pane" element by name, in any order; a missing child leaves its
  // field alone, unknown ones are skipped, a child without text reads as 0.
  bool ReadXml(pugi::xml_node element) override;
  // The "Pane" element.
  void WriteXml(platform::XmlWriter& out) const override;

  using TBroadcast::Assign;
  using TBroadcast::Differs;
  // The base's copy (type; with `withId` also id and flags), then the six pane fields.
  virtual void Assign(const TPane& source, bool withId);
  // 1 when the panes differ, else 0. With `skipLayout` Bounds, PaneType and Selected are not
  // compared.
  virtual int Differs(const TPane& other, bool skipLayout) const;

  RectF Bounds;
  int PaneType = 0;  // a PaneKind, set by the derived class
  bool Selected = false;
  bool AddNewData = true;
  COLORREF BackgroundColor = 0xFFFFFF;
  bool BackgroundTransparent = false;

 protected:
  TPane() = default;  // only the three pane kinds are made

  // Starts element `name` with the ID attribute, the "Broadcast" and the "Pane" element; the
  // caller ends it.
  void StartPaneElement(platform::XmlWriter& out, const char* name) const;
  // Reads a "Broadcast" or "Pane" child of the pane's element; false for any other child.
  bool ReadPaneChild(const pugi::xml_node& child);
};
