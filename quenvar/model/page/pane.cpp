/*
 * Reads, writes, copies and compares the settings every pane shares, all through the one
 * kPaneFields table, so that adding a field to the table carries it through all four at once. The
 * "Pane" element is written inside the derived pane's own element, after its "Broadcast" child,
 * and ReadPaneChild routes those two children back to the base readers.
 */
#include "quenvar/model/page/pane.h"

#include <cstring>

#include "quenvar/model/object/xml_text.h"

namespace {

// The "Pane" element's children in the order they are written.
const ElementField<TPane> kPaneFields[] = {
    Field("Bounds", &TPane::Bounds),
    Field("PaneType", &TPane::PaneType),
    Field("Selected", &TPane::Selected),
    Field("AddNewData", &TPane::AddNewData),
    Field("BackgroundColor", &TPane::BackgroundColor),
    Field("BackgroundTransparent", &TPane::BackgroundTransparent),
};

}  // namespace

bool TPane::ReadXml(pugi::xml_node element) {
  // A null element leaves every field as it was and still reports success.
  if (!element) return true;
  ForEachChildElement(element, [this](const pugi::xml_node& child) { ReadFieldElement(*this, child, kPaneFields); });
  return true;
}

void TPane::WriteXml(platform::XmlWriter& out) const {
  out.StartElement("Pane");
  AppendFieldElements(out, *this, kPaneFields);
  out.EndElement();
}

void TPane::StartPaneElement(platform::XmlWriter& out, const char* name) const {
  StartElement(out, name);
  // Qualified so that the shared "Pane" element is written even when the derived class overrides
  // WriteXml.
  TPane::WriteXml(out);
}

bool TPane::ReadPaneChild(const pugi::xml_node& child) {
  const char* name = child.name();
  if (std::strcmp(name, "Broadcast") == 0) {
    TBroadcast::ReadXml(child);
  } else if (std::strcmp(name, "Pane") == 0) {
    // Qualified for the same reason: only the shared settings are read here, never a derived
    // override.
    TPane::ReadXml(child);
  } else {
    return false;
  }
  return true;
}

void TPane::Assign(const TPane& source, bool withId) {
  TBroadcast::Assign(source, withId);
  CopyFields(*this, source, kPaneFields);
}

int TPane::Differs(const TPane& other, bool skipLayout) const {
  // Only the six fields of kPaneFields are compared here.
  if (!skipLayout && (Bounds != other.Bounds || PaneType != other.PaneType || Selected != other.Selected)) return 1;
  return AddNewData != other.AddNewData || BackgroundColor != other.BackgroundColor ||
                 BackgroundTransparent != other.BackgroundTransparent
             ? 1
             : 0;
}
