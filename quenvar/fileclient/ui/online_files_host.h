#pragma once
// What the online-files dialogs ask of the program around them: who works at this station, the
// experiment that is open, and the application's open. The shell fills it for the program; tests
// fill it with their own. GUI thread only.
#include <string>

namespace platform {
class MessageWindow;
}

class IOnlineFilesHost {
 public:
  enum : int { Student = 0, Teacher = 1 };

  virtual int UserRole() const = 0;
  virtual std::wstring UserName() const = 0;
  // The user dialog over `parent`; true when the user pressed OK (role and name may have changed).
  virtual bool EditUser(platform::MessageWindow* parent) = 0;

  // The open experiment's file (empty while it has none) and its title, the file's name.
  virtual std::wstring DocumentPath() const = 0;
  virtual std::wstring DocumentTitle() const = 0;
  // Opens a file as the experiment, as a file opened from outside is; false when nothing opened.
  virtual bool OpenDocument(const std::wstring& path) = 0;

 protected:
  ~IOnlineFilesHost() = default;
};
