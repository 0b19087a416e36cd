/*
 * Keeps the newest IDocumentServices as current, set by its constructor and cleared only by that
 * same instance's destructor.
 */
#include "quenvar/model/object/document_services.h"

namespace {

IDocumentServices* current = nullptr;

}  // namespace

IDocumentServices::IDocumentServices() {
  current = this;
}

IDocumentServices::~IDocumentServices() {
  if (current == this) current = nullptr;
}

IDocumentServices* DocumentServices() {
  return current;
}

void MarkDocumentModified() {
  if (current) current->SetModifiedFlag(true);
}
