#pragma once
// Starting the program again after a change that takes effect only at start (the interface
// language): the change asks for the restart, and the program's exit, at its very end, starts its
// own executable again with the arguments it was given, as a detached process started from an
// argument list (never through a shell).
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct CommandLine {
  std::string program;  // the executable's path
  std::vector<std::string> arguments;
};

// The running program's own executable and its arguments (without the program name).
CommandLine OwnCommandLine();

// Starts a command; true when it started. The default starts it detached.
using ProcessLauncher = std::function<bool(const CommandLine&)>;
// Tests pass a launcher that records instead; null restores the default.
void SetRestartLauncher(ProcessLauncher launcher);

// Asks for the restart at exit; the flag belongs to the process and is clear at start.
void RequestRestart();
void CancelRestart();
bool RestartRequested();

// At the very end of the program's exit: when a restart was asked for, clears the request and
// starts the program again. True when it was started.
bool RestartIfRequested();

}  // namespace platform
