/*
 * Builds meter panes, copies and compares them, and moves them to and from the "ViewDial" element
 * through the field table kDialFields plus the Font. Edits arrive as a copy passed to ApplyEdit,
 * which uses the Differs result to decide whether to move the subscription to another column.
 * OnBroadcast relies on that subscription to learn when the shown column is deleted.
 */
#include "quenvar/model/page/dial_pane.h"

#include "quenvar/model/object/document_services.h"
#include "quenvar/model/object/object_registry.h"
#include "quenvar/model/object/xml_text.h"

namespace {

// An alarm limit without text leaves the limit as it was.
bool HasText(const std::string& text, double) {
  return !text.empty();
}

// The children after the pane's own, in the order they are written; the font follows them.
const ElementField<TDialPane> kDialFields[] = {
    Field("DialComunID", &TDialPane::DialComunID),  // sic: files carry this spelling
    Field("DrawStyle", &TDialPane::DrawStyle),     Field("AlarmEnable", &TDialPane::AlarmEnable),
    Field("AlarmAbove", &TDialPane::AlarmAbove),   Field("AlarmValue", &TDialPane::AlarmValue, HasText),
    Field("AlarmSound", &TDialPane::AlarmSound),
};

}  // namespace

TDialPane* NewDialPane(ObjectId id, bool autoCreated) {
  return NewObject<TDialPane>(id, OT_DIALPANE, autoCreated);
}

TDialPane::TDialPane() {
  Type = OT_DIALPANE;
  PaneType = PANE_DIAL;
  Font.Bold = true;
}

void TDialPane::Assign(const TDialPane& source, bool withId) {
  TPane::Assign(source, withId);
  // The table copies every field but the font, which is not in it and is copied separately.
  CopyFields(*this, source, kDialFields);
  Font = source.Font;
}

int TDialPane::Differs(const TDialPane& other, bool skipLayout) const {
  // A new column wins over every other difference, so ApplyEdit sees 2 and moves the subscription
  // even when the look changed too.
  if (DialComunID != other.DialComunID) return 2;
  if (TPane::Differs(other, skipLayout) || DrawStyle != other.DrawStyle || AlarmEnable != other.AlarmEnable) return 1;
  if (AlarmEnable &&
      (AlarmAbove != other.AlarmAbove || AlarmValue != other.AlarmValue || AlarmSound != other.AlarmSound)) {
    return 1;
  }
  return Font != other.Font ? 1 : 0;
}

void TDialPane::ApplyEdit(const TDialPane& edited) {
  const int mask = Differs(edited, true);
  if (!mask) return;
  // Unsubscribes while DialComunID still holds the old column, before Assign overwrites it.
  if (mask == 2) Unsubscribe(DialComunID, ID);
  const ObjectId id = ID;
  // Assign with ids takes the edited copy's ID; the pane's own ID is restored so the registry
  // entry and subscriptions keep matching it.
  Assign(edited, true);
  ID = id;
  if (mask == 2) Subscribe(DialComunID, ID);
  MarkDocumentModified();
  PublishChange(this, BC_DIALPANE);
}

TDialPane* TDialPane::Clone(const TDialPane& source) {
  // Id 0 takes the next free id, and Assign without id keeps it; the copy is never AutoCreated.
  TDialPane* pane = NewDialPane(0, false);
  pane->Assign(source, false);
  Subscribe(pane->DialComunID, pane->ID);
  return pane;
}

bool TDialPane::OnBroadcast(const TBroadcastMsg& msg) {
  if (!(msg.code & BC_DELETED)) return TPane::OnBroadcast(msg);
  // Deletion of any other object, or a message with no sender, is declined with false.
  if (!msg.sender || msg.sender->ID != DialComunID) return false;
  IDocumentServices* doc = DocumentServices();
  if (AutoCreated && doc) {
    // DeletePane may destroy this pane, so the watch is checked before any member is touched.
    const ObjectWatch self(this);
    doc->DeletePane(ID);
    if (!self.Alive()) return true;  // touch nothing of this pane any more
  }
  // A meter the user made, or one that survived, stays on its page showing no column.
  DialComunID = 0;
  PublishChange(this, BC_DIALPANE);
  return true;
}

bool TDialPane::ReadXml(pugi::xml_node element) {
  if (!element) return true;
  for (pugi::xml_node child = platform::FirstChildElement(element); child;
       child = platform::NextSiblingElement(child)) {
    // Pane children first, then the table fields; a Font child is read last, and other names are
    // skipped.
    if (ReadPaneChild(child) || ReadFieldElement(*this, child, kDialFields)) continue;
    if (ElementName(child) == "Font") Font.ReadXml(child);
  }
  return true;
}

void TDialPane::WriteXml(platform::XmlWriter& out) const {
  // Written order: the pane's own children, the dial fields, then the Font.
  StartPaneElement(out, "ViewDial");
  AppendFieldElements(out, *this, kDialFields);
  Font.WriteXml(out);
  out.EndElement();
}
