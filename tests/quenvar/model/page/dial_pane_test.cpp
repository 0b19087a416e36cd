// The meter pane model: what its comparison reports, how an edit copy moves its subscription,
// how it follows its destroyed column, and the "ViewDial" element byte for byte and read back.
// The page's use of meters is tested in pane_view_test.cpp.
#include <functional>
#include <string>

#include "quenvar/model/page/dial_pane.h"
#include "tests/quenvar/model/model_fixture.h"

namespace model_test {
namespace {

class DialPane : public ModelTest {
 protected:
  // Each test's columns go into this one set.
  TVarSet* set = AddSet(kDefaultVarSetId, L"Data Set");
};

// Each case changes one member of a copy and checks the number Differs returns. A column change
// gives 2. A limit, side or sound change counts 1 only while the alarm is on. Switching the alarm,
// the draw style or italic gives 1. Bounds give 0 with the second argument true.
TEST_F(DialPane, TheAlarmCountsOnlyWhileItIsOn) {
  struct Case {
    const char* what;
    bool alarm;
    std::function<void(TDialPaneX&)> change;
    int result;
  } const cases[] = {
      {"column", false, [](TDialPaneX& m) { m.DialComunID = 9; }, 2},
      {"limit, alarm off", false, [](TDialPaneX& m) { m.AlarmValue = 3; }, 0},
      {"limit, alarm on", true, [](TDialPaneX& m) { m.AlarmValue = 3; }, 1},
      {"side, alarm off", false, [](TDialPaneX& m) { m.AlarmAbove = false; }, 0},
      {"sound, alarm on", true, [](TDialPaneX& m) { m.AlarmSound = true; }, 1},
      {"alarm switched", false, [](TDialPaneX& m) { m.AlarmEnable = true; }, 1},
      {"draw style", false, [](TDialPaneX& m) { m.DrawStyle = DDS_DIAL; }, 1},
      {"italic", false, [](TDialPaneX& m) { m.Font.Italic = true; }, 1},
      {"bounds", false, [](TDialPaneX& m) { m.Bounds.top = 1; }, 0},
  };
  for (const Case& c : cases) {
    TDialPaneX base;
    base.AlarmEnable = c.alarm;
    TDialPaneX changed;
    // Assign makes the copy equal to base, so the case's change is the only difference.
    changed.Assign(base, true);
    c.change(changed);
    EXPECT_EQ(base.Differs(changed, true), c.result) << c.what;
  }
}

TEST_F(DialPane, AnEditPublishesTheChangeAndMovesTheSubscriptionToANewColumn) {
  TVarColumn* first = AddColumn(set, L"A");
  TVarColumn* second = AddColumn(set, L"B");
  TDialPane* meter = NewDialPane(0, false);
  meter->DialComunID = first->ID;
  Subscribe(first->ID, meter->ID);
  Spy* spy = Watch({meter});

  TDialPaneX copy;
  copy.Assign(*meter, true);
  copy.Font.Italic = true;
  // Same column, so the subscription stays on first. The edit still sends one BC_DIALPANE from the
  // meter and marks the document modified.
  meter->ApplyEdit(copy);
  EXPECT_TRUE(meter->Font.Italic);
  EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_DIALPANE, 0, 0, meter->ID}}));
  EXPECT_TRUE(first->BroadcastTos.count(meter->ID));
  EXPECT_TRUE(doc.IsModified());

  copy.DialComunID = second->ID;
  // A new column moves the subscription from first to second and sends one more message.
  meter->ApplyEdit(copy);
  EXPECT_FALSE(first->BroadcastTos.count(meter->ID));
  EXPECT_TRUE(second->BroadcastTos.count(meter->ID));
  EXPECT_EQ(spy->Take().size(), 1u);
  // A copy equal to the meter changes nothing, and no message is sent.
  meter->ApplyEdit(copy);
  EXPECT_TRUE(spy->Take().empty());
}

TEST_F(DialPane, ADestroyedColumnIsLetGoOrTakesAnAutoCreatedMeterAlong) {
  // Both cases run in one fixture, each with its own column, page and meter.
  for (const bool autoCreated : {false, true}) {
    TVarColumn* column = AddColumn(set, L"A");
    TPaneView* page = AddPage();
    TDialPane* meter = NewDialPane(0, autoCreated);
    page->DialPanes.push_back(meter);
    meter->DialComunID = column->ID;
    Subscribe(column->ID, meter->ID);
    const ObjectId id = meter->ID;
    Spy* spy = Watch({meter});
    set->VarColumns.clear();
    DestroyObject(column);
    // An auto-created meter is destroyed and removed from its page. Otherwise the meter stays, its
    // DialComunID drops to 0, and it announces the change once.
    if (autoCreated) {
      EXPECT_EQ(FindObject(id), nullptr);
      EXPECT_TRUE(page->DialPanes.empty());
    } else {
      EXPECT_EQ(meter->DialComunID, 0u);
      EXPECT_EQ(spy->Take(), (std::vector<Received>{{BC_DIALPANE, 0, 0, id}}));
    }
  }
}

TEST_F(DialPane, ADeletionOfAnotherObjectIsNeitherHandledNorPassedOn) {
  TVarColumn* shown = AddColumn(set, L"A");
  TVarColumn* other = AddColumn(set, L"B");
  TDialPane* meter = NewDialPane(0, true);
  meter->DialComunID = shown->ID;
  SpyWindow window;
  // Messages the meter passes on reach this window as WM_BROADCAST.
  TBroadcast::AddWindow(window.GetSafeHwnd(), meter);
  TBroadcastMsg msg;
  msg.code = BC_DELETED;
  msg.sender = other;
  // The deleted object is not the shown column. The meter returns false, keeps its column and
  // forwards nothing.
  EXPECT_FALSE(meter->OnBroadcast(msg));
  EXPECT_EQ(meter->DialComunID, shown->ID);
  EXPECT_TRUE(window.Take().empty());
  msg.code = BC_LIVE_VALUE;
  msg.sender = shown;
  // A live value from the shown column is passed on unchanged, with the column as sender.
  EXPECT_TRUE(meter->OnBroadcast(msg));
  EXPECT_EQ(window.Take(), (std::vector<Received>{{BC_LIVE_VALUE, 0, 0, shown->ID}}));
}

TEST_F(DialPane, ACloneShowsTheSameColumnUnderANewId) {
  TVarColumn* column = AddColumn(set, L"A");
  TDialPaneX source;
  source.ID = 55;
  source.DialComunID = column->ID;
  source.DrawStyle = DDS_DIAL;
  // The clone takes the style, gets an id other than 55 and is subscribed to the source's column.
  TDialPane* clone = TDialPane::Clone(source);
  EXPECT_NE(clone->ID, 55u);
  EXPECT_EQ(clone->DrawStyle, DDS_DIAL);
  EXPECT_TRUE(column->BroadcastTos.count(clone->ID));
}

// The Broadcast block, then the Pane block, then the meter's own fields, then its Font. An
// AlarmValue of kNoValue is written as empty text.
const char* const kDialXml =
    "<ViewDial ID=\"103\">\n"
    "    <Broadcast>\n"
    "        <ID>103</ID>\n"
    "        <IDT>8</IDT>\n"
    "        <Visible>1</Visible>\n"
    "        <AutoCreated>1</AutoCreated>\n"
    "        <BroadcastTos></BroadcastTos>\n"
    "    </Broadcast>\n"
    "    <Pane>\n"
    "        <Bounds>0 0 0 0</Bounds>\n"
    "        <PaneType>2</PaneType>\n"
    "        <Selected>0</Selected>\n"
    "        <AddNewData>1</AddNewData>\n"
    "        <BackgroundColor>16777215</BackgroundColor>\n"
    "        <BackgroundTransparent>0</BackgroundTransparent>\n"
    "    </Pane>\n"
    "    <DialComunID>5</DialComunID>\n"
    "    <DrawStyle>1</DrawStyle>\n"
    "    <AlarmEnable>0</AlarmEnable>\n"
    "    <AlarmAbove>1</AlarmAbove>\n"
    "    <AlarmValue></AlarmValue>\n"
    "    <AlarmSound>0</AlarmSound>\n"
    "    <Font>\n"
    "        <Size>9</Size>\n"
    "        <Family>SegoUI</Family>\n"
    "        <Bold>1</Bold>\n"
    "        <Italic>0</Italic>\n"
    "    </Font>\n"
    "</ViewDial>\n";

TEST_F(DialPane, TheElementIsWrittenByteForByteAndReadBack) {
  TDialPane* meter = NewDialPane(103, true);
  meter->DialComunID = 5;
  meter->DrawStyle = DDS_DIAL;
  // Members not set here come out at their defaults, for example AlarmAbove 1 and Font size 9,
  // bold.
  EXPECT_EQ(Print(*meter), kDialXml);

  pugi::xml_document document;
  TDialPaneX read;
  read.AlarmValue = 7;
  read.ReadXml(Parse(document, kDialXml));
  EXPECT_EQ(read.AlarmValue, 7);  // an element without text leaves the limit alone
  // With the limit back at kNoValue, the text matches again, so every other element was read.
  read.AlarmValue = kNoValue;
  EXPECT_EQ(Print(read), kDialXml);
  TDialPaneX copy;
  // The explicit template argument lets the TDialPaneX copy bind as a TDialPane&.
  EXPECT_EQ(RoundTrip<TDialPane>(*meter, copy), kDialXml);

  meter->AlarmValue = -0.25;
  read.ReadXml(Parse(document, Print(*meter)));
  // A negative fraction travels through the text exactly.
  EXPECT_EQ(read.AlarmValue, -0.25);
}

}  // namespace
}  // namespace model_test
