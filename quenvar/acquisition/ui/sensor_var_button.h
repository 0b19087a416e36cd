#pragma once
// Two small controls of the sensor status bar. CSensorVarBtn stands for a column of the default
// data set or a live sensor without a column: its caption carries the sensor, the collector input
// and the live value, it follows its column's changes, and a press moved over the mouse drags the
// column's id onto a pane (the private column-id format). CGAccelStatic draws the horizontal
// acceleration the collector's environment unit reports: an arrow along it, or a circle while it
// is close to zero. GUI thread only.
#include <string>

#include "platform/ui/drawn_control.h"
#include "quenvar/model/object/broadcast.h"

class TVarColumn;

// The collector input a sensor column's channel reads, counted from 1; 0 when the column's
// channel reads none.
int ColumnInputNumber(const TVarColumn& column);

// What a sensor button asks of the bar it stands on.
class SensorButtonHost {
 public:
  // The buttons made again (a column's sensor changed).
  virtual void RebuildSensorButtons() = 0;
  // The buttons measured and placed again (a column's name changed).
  virtual void LayoutControls() = 0;

 protected:
  ~SensorButtonHost() = default;
};

class CSensorVarBtn : public platform::ButtonControl {
 public:
  CSensorVarBtn(platform::UiWindow* parent, int id, SensorButtonHost* host);

  // Listens to the new column (0: none) instead of the old one.
  void SetColumn(ObjectId columnId);
  ObjectId ColumnId() const { return columnId_; }
  // Whether the button stands for this very column (null: for none); a column of another
  // document under the same id is another column.
  bool Follows(const TVarColumn* column) const;
  void SetSensorId(int sensorId) { sensorId_ = sensorId; }
  int SensorId() const { return sensorId_; }

  // The caption; `forSizing` reserves room for a sign and the widest value of the column's range.
  std::wstring GetCaption(bool forSizing) const;
  // The sizing caption's width in the button's font, its icon and a margin.
  int GetIdealWidth() const;
  // Caption and icon from the column or sensor now.
  void RefreshCaption();

  bool Dragging() const { return dragging_; }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  bool OnWidgetEvent(QObject* watched, QEvent* event) override;

 private:
  void OnBroadcast(const TBroadcastMsg& msg);
  void StartDrag();

  SensorButtonHost* host_;
  bool pressed_ = false;
  ObjectId columnId_ = 0;
  int sensorId_ = 0;
  bool dragging_ = false;
  ListeningWindow listening_;  // of the column
};

// The indicator's drawing in a client rectangle for an acceleration (x, y in g).
struct AccelDrawing {
  bool circle = false;  // both components below 0.05 g
  platform::Rect circleRect;
  bool arrow = false;  // the tip lies away from the tail
  // The open arrow: a line from the tail to the head's base, then base, corner 1, tip, corner 2
  // and back to the base.
  platform::Point tail, base, corner1, tip, corner2;
};
AccelDrawing ComputeAccelDrawing(const platform::Rect& client, double ax, double ay);

class CGAccelStatic : public platform::DrawnControl {
 public:
  CGAccelStatic(platform::UiWindow* parent, int id);
  static std::unique_ptr<platform::Control> Make(platform::UiWindow* parent, const platform::ControlTemplate& t);

  void SetBackground(platform::ColorRef colour);

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  platform::ColorRef background_;
};
