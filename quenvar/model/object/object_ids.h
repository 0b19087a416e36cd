#pragma once
// Object ids, and the ids a new experiment fixes: files and every layer of the model rely on them.
#include <cstdint>

using ObjectId = std::uint32_t;

constexpr ObjectId kDocumentId = 1;
constexpr ObjectId kDefaultVarSetId = 2;   // the default data set, home of the sensor columns
constexpr ObjectId kTimeColumnId = 3;      // the collection time column of the default data set
constexpr ObjectId kDefaultColumnXId = 4;  // the entered columns X and Y of a new experiment
constexpr ObjectId kDefaultColumnYId = 5;
// Files write ids as signed decimals, so none is larger.
constexpr ObjectId kMaxObjectId = 2147483647;
