#pragma once
// Quenvar's application: starts the program in its order (tablet flag, interface language,
// default names, sensor table, logger, user settings, the transfer buffer pool, recent files, the
// document and the main frame, the file of the command line), owns the language commands and New
// and Open, opens files given from outside, and at exit saves what it keeps, frees the pool and
// asks for the restart a language change wants. One exists while the program runs (theApp). GUI
// thread only.
#include <memory>
#include <string>
#include <vector>

#include <QMetaObject>

#include "platform/ui/command.h"

class CMainFrame;
class CRuvaDoc;

class CRuvaApp : public platform::CommandTarget {
 public:
  CRuvaApp();  // becomes theApp
  ~CRuvaApp() override;

  // The start; false when the program cannot run. `arguments` are the command line's, without
  // the program: the first that is not an option names a file to open.
  bool InitInstance(const std::vector<std::string>& arguments);
  // The exit work, in the program's order; the restart itself follows once it is done.
  int ExitInstance();

  // UI/Language: a stored "CN" or nothing is rewritten as "VIETNAMESE"; the interface is then
  // Vietnamese or English. (Virtual so that a test can look at the Chinese texts.)
  virtual void SelectUiLanguage();
  // A language command: after OK to string 681 the value is stored, a restart is asked for and
  // the main window closes; the program starts again on the experiment's file (the one saved at
  // the close's question included). The language already stored does nothing.
  void OnLanguage(const std::wstring& value);

  // Opens a file as the document, after asking to save the one open; refused while collecting
  // or replaying. False when nothing was opened (a file that cannot be read leaves a new
  // document).
  bool OpenDocumentFile(const std::wstring& path);
  void OnFileNew();
  void OnFileOpen();

  // While the program is idle: the graph or table under the mouse takes the keyboard focus (a
  // graph unless its value editor is open, a table unless a cell is being edited).
  void OnIdle();

  CRuvaDoc* GetDocument() const { return document_.get(); }
  CMainFrame* GetMainFrame() const { return frame_.get(); }

  int m_bPadMode = 0;  // the tablet layout: a screen above 96 dots per inch
  int m_bRestart = 0;  // a language change asked to start again

 private:
  void BindCommands();

  std::vector<std::string> options_;  // the command line's options, kept for a restart
  std::unique_ptr<CRuvaDoc> document_;
  std::unique_ptr<CMainFrame> frame_;
  bool logStarted_ = false;
  int idleX_ = -1, idleY_ = -1;  // where the mouse was at the last idle pass
  QMetaObject::Connection idle_;
};

// The application while it exists, else null.
extern CRuvaApp* theApp;
