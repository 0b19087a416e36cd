// One main for every test binary: the offscreen platform, a private HOME and XDG folders, the C
// locale, the dialog hook on, so no test can touch the user's settings or wait for a person, and
// the source tree as the program folder, whose Utils/ holds the templates.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <clocale>
#include <cstdlib>

#ifdef QUENVAR_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "platform/core/dialog_hook.h"
#include "platform/core/paths.h"
#include "tests/support/test_support.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir root;
  if (!root.isValid()) return 2;
  const QByteArray base = root.path().toLocal8Bit();
  qputenv("HOME", base + "/home");
  qputenv("XDG_CONFIG_HOME", base + "/config");
  qputenv("XDG_DATA_HOME", base + "/data");
  qputenv("XDG_RUNTIME_DIR", base + "/runtime");
  qputenv("QUENVAR_TEST_ROOT", base + "/tmp");
  for (const char* sub : {"/home", "/config", "/data", "/runtime", "/tmp"}) QDir().mkpath(root.path() + sub);
  QFile::setPermissions(root.path() + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  ::testing::InitGoogleTest(&argc, argv);
  TestApplication app(argc, argv);
  std::setlocale(LC_ALL, "C");
  platform::dialoghook::Enable(true);
  // The read-only resources (Utils/) a built program finds beside it.
  platform::SetProgramFolder(testing_support::SourceDir());
  return RUN_ALL_TESTS();
}
