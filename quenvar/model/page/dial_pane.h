#pragma once
// The model of one meter on a page: the column whose current value it shows, as a number or on a
// dial, an alarm on that value and the font of the number. The meter window and its options
// dialog edit a TDialPaneX copy and hand it back with ApplyEdit. A meter lets go of a destroyed
// column, or leaves its page when the program made it. GUI thread only.
#include <memory>

#include "quenvar/model/page/font_info.h"
#include "quenvar/model/page/pane.h"
#include "quenvar/model/text/text_conversion.h"

enum DialDrawStyle : int { DDS_NUMBER = 0, DDS_DIAL = 1 };

class TDialPane : public TPane {
 public:
  TDialPane();  // the font is bold

  // The "ViewDial" element: children by name in any order; an AlarmValue without text leaves
  // the limit as it was.
  bool ReadXml(pugi::xml_node element) override;
  void WriteXml(platform::XmlWriter& out) const override;
  // BC_DELETED from its column clears the column (or deletes an AutoCreated meter); from another
  // object it is dropped. Other messages go on to the pane's window.
  bool OnBroadcast(const TBroadcastMsg& msg) override;

  using TPane::Assign;
  using TPane::Differs;
  virtual void Assign(const TDialPane& source, bool withId);
  // 2 for another column, 1 for another look or alarm (the alarm's limit, side and sound only
  // while it is on), else 0.
  virtual int Differs(const TDialPane& other, bool skipLayout) const;

  // Takes an edited copy back: moves the subscription to a new column, marks the document
  // modified and publishes BC_DIALPANE; nothing happens when nothing differs.
  void ApplyEdit(const TDialPane& edited);
  // A new registered copy, subscribed to its column when that exists.
  static TDialPane* Clone(const TDialPane& source);

  ObjectId DialComunID = 0;  // the column shown
  int DrawStyle = DDS_NUMBER;
  bool AlarmEnable = false;
  bool AlarmAbove = true;  // fires above AlarmValue, else below it
  double AlarmValue = kNoValue;
  bool AlarmSound = false;
  TFontInfo Font;
};

// The edit copy of the meter window and the meter options dialog; never registered.
class TDialPaneX : public TDialPane {};

// A new registered meter pane.
TDialPane* NewDialPane(ObjectId id, bool autoCreated);
