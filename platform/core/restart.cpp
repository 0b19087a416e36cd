/*
 * Records a restart request in an atomic flag. When RestartIfRequested runs, it rebuilds the
 * process's own command line and hands it to a replaceable launcher, by default
 * QProcess::startDetached with an argument list. The launcher lives in a function-local static, so
 * tests can swap it through SetRestartLauncher.
 */
#include "platform/core/restart.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <atomic>

namespace platform {
namespace {

std::atomic<bool> g_requested{false};

bool StartDetached(const CommandLine& command) {
  QStringList arguments;
  for (const std::string& a : command.arguments) arguments << QString::fromStdString(a);
  return QProcess::startDetached(QString::fromStdString(command.program), arguments);
}

ProcessLauncher& Launcher() {
  static ProcessLauncher launcher = StartDetached;
  return launcher;
}

}  // namespace

CommandLine OwnCommandLine() {
  CommandLine command;
  // The executable itself, not argv[0]: the program may have been started through a relative
  // path from another folder, or through PATH.
  command.program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toStdString();
  if (QCoreApplication::instance()) {
    const QStringList arguments = QCoreApplication::arguments();
    // Starting at 1 leaves out the program name; without a QCoreApplication, no arguments are
    // passed on.
    for (int i = 1; i < arguments.size(); ++i) command.arguments.push_back(arguments[i].toStdString());
  }
  return command;
}

void SetRestartLauncher(ProcessLauncher launcher) {
  // An empty function is replaced by the default, so the launcher that is stored can always be
  // called.
  Launcher() = launcher ? std::move(launcher) : ProcessLauncher(StartDetached);
}

void RequestRestart() {
  g_requested = true;
}

void CancelRestart() {
  g_requested = false;
}

bool RestartRequested() {
  return g_requested;
}

bool RestartIfRequested() {
  // exchange reads and clears the flag in one step, so two calls cannot both launch; the request
  // is used up even when the launch fails.
  if (!g_requested.exchange(false)) return false;
  const CommandLine command = OwnCommandLine();
  // An empty path, from an unreadable /proc/self/exe link, gives false without launching anything.
  return !command.program.empty() && Launcher()(command);
}

}  // namespace platform
