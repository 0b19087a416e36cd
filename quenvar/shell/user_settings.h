#pragma once
// Who works at this station: the user's role and name, which the resource-server client reads
// (a teacher may delete courses and files; the name marks the copies a user opens). Kept in the
// profile (section "User"), loaded at start-up and saved at exit; the user dialog edits it.
// GUI thread only.
#include <string>

class UserSettings {
 public:
  enum : int { Student = 0, Teacher = 1 };

  static UserSettings& Instance();

  // From the profile; a missing value keeps what the record holds.
  void Load();
  void Save() const;

  int UserType = Student;
  std::wstring UserName;  // the login name until the user gives another

 private:
  UserSettings();
};
