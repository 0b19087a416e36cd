#pragma once
// What columns, formulas and panes ask of the application document, declared below them so the
// model's rooms depend downwards only: the application document (CRuvaDocBase) implements it,
// and lower code reaches it through DocumentServices(). GUI thread only.
#include <vector>

#include "quenvar/model/object/broadcast.h"

class TCollectionOption;
class TPaneView;
class TVarColumn;
class TVarSet;

class IDocumentServices {
 public:
  IDocumentServices(const IDocumentServices&) = delete;
  IDocumentServices& operator=(const IDocumentServices&) = delete;

  // The experiment's data sets in list order, the first the default data set (id 2).
  virtual const std::vector<TVarSet*>& GetVarSets() = 0;
  virtual TVarSet* DefaultVarSet() = 0;  // null when there is none
  virtual TVarSet* FindVarSetOfColumn(const TVarColumn* column) = 0;
  virtual ObjectId GetVarSetIdOfColumn(ObjectId columnId) = 0;  // 0 when no set holds it
  // Removes a column from its data set and destroys it, with what that takes along; false when
  // no data set holds such a column.
  virtual bool EraseVarColumn(ObjectId columnId) = 0;

  // The page that holds the pane, or null.
  virtual TPaneView* FindPaneViewOfPane(ObjectId paneId) = 0;
  // Removes the pane from the page that holds it; false when no page does.
  virtual bool DeletePane(ObjectId paneId) = 0;
  // The page the user is looking at; null while there is none.
  virtual TPaneView* GetSelectedPaneView() = 0;

  virtual void SetModifiedFlag(bool modified = true) = 0;

  // What the sensor channels read: the experiment's collection options, the recorded row
  // position that event-triggered rows are written at, and the default data set's "Time Diff"
  // column of light-gate timing (null when there is none).
  virtual const TCollectionOption& GetCollectionOption() = 0;
  virtual int GetRefreshRow() = 0;
  virtual TVarColumn* FindTimeDiffColumn() = 0;

 protected:
  // The newest instance is the application document until it is destroyed.
  IDocumentServices();
  virtual ~IDocumentServices();
};

// The application document, from its construction to its destruction; null outside.
IDocumentServices* DocumentServices();

// Marks the application document modified, when there is one.
void MarkDocumentModified();
