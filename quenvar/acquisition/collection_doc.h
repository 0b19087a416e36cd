#pragma once
// The application document's sensor columns and collection control: the columns of the default
// data set that the selected or detected sensors fill, the light-gate timing mode with its "Time
// Diff" column, the collection options kept in step with the sensors, and starting and stopping
// a collection. The shell's document derives from it; the collection engine, the sensor pages and
// the collection dialogs reach it as CurrentCollectionDoc(). It asks the collection engine
// through CollectionEngine() and leaves it out while there is none.
//
// Operations return an error text, empty on success; a refusal changes nothing. GUI thread only.
#include <string>

#include "quenvar/model/document/document.h"

constexpr int kMaxSensorColumns = 12;

class CCollectionDoc : public CRuvaDocModel {
 public:
  CCollectionDoc();
  ~CCollectionDoc() override;

  // Whether a column for the sensor id may join the default data set: at most 12 sensors, no two
  // whose sampling rates cannot meet, at most two light gates.
  std::wstring ValidateSensorAdd(int sensorId);
  // A sensor column for the sensor id, named after its default range, behind the time column
  // (made first, with any entered data of the default data set kept in a new data set). Bound to
  // `channel`, which the caller then attaches, or with a channel below 0 to the first live channel
  // of that sensor. `newId` is the column's id (0 when refused).
  std::wstring AddSensorVar(int sensorId, ObjectId& newId, int channel);
  // Erases a sensor column; always the empty text.
  std::wstring RemoveSensorVar(ObjectId columnId);
  // Erases the sensor columns of the default data set, with `onlyUnbound` those bound to no
  // channel.
  std::wstring ClearSensorVar(bool onlyUnbound);
  // Selects the measuring range `scale` of a sensor column and binds it again so the channel
  // measures in it.
  std::wstring SetSensorScale(ObjectId columnId, int scale);
  // Sets the light-gate timing mode (0-7) of every gate column; modes 5 and 7 keep a "Time Diff"
  // column in the default data set.
  std::wstring SetGateScale(int mode);
  // Derives the collection options from the sensors in use and applies them.
  void UpdateCollectionOption();
  // Takes the options (all but EventGateScale); false, changing nothing, unless idle or when the
  // sampling period is no positive number.
  bool SetCollectionOption(const TCollectionOption& options);

  // Starts a collection: refused with one line per sensor column bound to no channel and per
  // live sensor no column uses; else the collection state becomes 1, the collected data is
  // emptied, automatic detection goes off, the panes of every page are told and the engine arms
  // sampling.
  std::wstring StartCollection();
  // Ends a running collection: state 0, sampling stopped, the panes told.
  void StopCollection();

 protected:
  void UnbindColumn(TVarColumn* column) override;

 private:
  // The sensor columns of the default data set, in order.
  std::vector<TVarColumn*> SensorColumns();
};

// The application document while it is a CCollectionDoc, else null.
CCollectionDoc* CurrentCollectionDoc();
