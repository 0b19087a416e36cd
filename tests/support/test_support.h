#pragma once
// What every test may lean on: event pumping with a deadline, the source tree, temporary folders.
#include <functional>
#include <string>

namespace testing_support {

// Processes events until `condition` holds or `timeoutMs` passes; returns the condition's last
// value. Never a fixed sleep: it returns as soon as the condition holds.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes the events that are ready now.
void PumpEvents();

// The repository's root, for fixtures under tests/data/.
std::string SourceDir();
std::string TestData(const std::string& relative);

// A fresh empty folder below the run's temporary root, removed at exit.
std::string MakeTempFolder(const std::string& hint = "t");

}  // namespace testing_support
