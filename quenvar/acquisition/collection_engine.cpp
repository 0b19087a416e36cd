/*
 * Keeps the engine in use; null until SetCollectionEngine stores one, which CollectionEngine()
 * returns.
 */
#include "quenvar/acquisition/collection_engine.h"

namespace {
ICollectionEngine* g_engine = nullptr;
}  // namespace

ICollectionEngine* CollectionEngine() {
  return g_engine;
}

void SetCollectionEngine(ICollectionEngine* engine) {
  g_engine = engine;
}
