#pragma once
// The one document of Quenvar: the experiment with what a document of the program adds to it,
// its file (path, title, modified flag, New, Open, Save, Save As and the question before its
// content is dropped), the collection engine's part in New, Open and clearing, and the commands
// Save and Save As with the enables of the document commands. The model's half (data sets,
// columns, pages, collection state, refresh) is CRuvaDocModel's, the sensor columns and
// collection control CCollectionDoc's.
// g_pCurrentDoc points at it from its construction on. GUI thread only.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/command.h"
#include "quenvar/acquisition/collection_doc.h"

// A window that shows the document: New and Open tell it that the content was replaced.
class IRuvaDocView {
 public:
  virtual void OnUpdate() = 0;

 protected:
  ~IRuvaDocView() = default;
};

class CRuvaDoc : public CCollectionDoc, public platform::CommandTarget {
 public:
  CRuvaDoc();
  ~CRuvaDoc() override;

  // The file: an empty path while untitled; the title is the file's name, or "Untitled".
  const std::wstring& GetPathName() const { return path_; }
  void SetPathName(const std::wstring& path);
  const std::wstring& GetTitle() const { return title_; }
  void SetTitle(const std::wstring& title);
  // Runs whenever the title changed (the frame's caption follows).
  std::function<void()> TitleChanged;

  // Drops the content: the column pools start over, automatic detection goes off, the channels
  // are released and the experiment is cleared.
  void DeleteContents();
  // A new default experiment, untitled and unmodified, with columns for the connected sensors.
  bool OnNewDocument();
  // The experiment of a file. A file that cannot be read shows string 204 and leaves a new
  // untitled experiment (false).
  bool OnOpenDocument(const std::wstring& path);
  // Writes the file. A guidance holding "<" or ">" is refused with string 205, a file larger than
  // Open accepts with string 8083, a failed write shows string 206; either way the file on disk
  // and the modified flag stay as they were.
  bool OnSaveDocument(const std::wstring& path);

  // Before the content is dropped: while modified asks whether to save it (a collection still
  // running ends before the save). False when the user cancelled or the save failed.
  bool SaveModified();
  // Saves to `path`, or after asking for one when it is empty; false when nothing was saved.
  bool DoSave(const std::wstring& path);
  // Save: to the document's own file, or as a new one while untitled.
  bool DoFileSave();

  // The file dialogs' filter, "Quenvar Files (*.ruva)|*.ruva||", and the extension.
  static std::wstring FileFilter();
  static const wchar_t kFileExtension[];

  void AddView(IRuvaDocView* view);
  void RemoveView(IRuvaDocView* view);
  void UpdateAllViews();

 private:
  void BindCommands();

  std::wstring path_;
  std::wstring title_;
  std::vector<IRuvaDocView*> views_;
};

// The document as the shell knows it (g_pCurrentDoc, typed); null while there is none.
CRuvaDoc* CurrentRuvaDoc();

// A document title without its extension (the text from its last "." on), as proposed file
// names take it.
std::wstring TitleWithoutExtension(const std::wstring& title);
