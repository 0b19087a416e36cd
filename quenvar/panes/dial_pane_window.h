#pragma once
// The window of a meter pane: one column's value as a large number (CDialValue) or on a dial
// (CAnalogMeter), with a red mark and, when asked, a beep while the value is beyond the alarm's
// limit. A sensor column shows its live reading; another column the row that changed last, the
// row a graph box examines, or the row a replay reached. A double click opens Meter Options.
// GUI thread only.
#include <memory>

#include "quenvar/model/page/dial_pane.h"
#include "quenvar/panes/analog_meter.h"
#include "quenvar/panes/dial_value.h"
#include "quenvar/panes/pane_base.h"

class TVarColumn;

// Whether `value` sets the meter's alarm off: the alarm is on, the value is one, and it lies
// strictly above (AlarmAbove) or strictly below the limit.
bool DialAlarms(const TDialPane& meter, double value);

class CDialPane : public CPaneBase {
 public:
  explicit CDialPane(platform::UiWindow* parent);
  ~CDialPane() override;

  void SetPane(const TPane* model, bool full) override;
  const TPane* GetPane() const override;
  // Shows the column instead; false when it shows it already.
  bool DropColumn(ObjectId columnId) override;

  // The drawing of the current style (the other is null).
  const CDialValue* DigitalValue() const { return digital_.get(); }
  const CAnalogMeter* Dial() const { return dial_.get(); }

  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override;

 protected:
  void OnPaint(platform::DC& dc) override;

 private:
  void Load(const TDialPane& model, bool force);
  void OnBroadcast(const TBroadcastMsg& msg);
  void OnColumnChange(const TVarColumn& column, int code, int first, int count);
  // Shows a value (with `text` for the digital value) after the alarm test; `beep` sounds the
  // alarm when it is on and asks for sound.
  void ShowValue(double value, const std::wstring& text, bool beep);
  // The row of a cell change or a replay, as the digital value writes it.
  void ShowRow(const TVarColumn& column, int row);
  void OpenOptions();

  TDialPaneX pane_;
  std::unique_ptr<CDialValue> digital_;
  std::unique_ptr<CAnalogMeter> dial_;
  platform::Rect painted_;
};
