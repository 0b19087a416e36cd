#pragma once
// Where a program finds its resources and keeps what it writes. Everything follows
// XDG_CONFIG_HOME, XDG_DATA_HOME and HOME, so a test points all of it at a temporary folder.
#include <string>

namespace platform {

// "Quenvar", "Pellune" or "Dravik"; names the data and profile folders.
void SetProgramName(const std::string& name);
std::string ProgramName();

// The folder of read-only resources (Utils/ and the like): the executable's folder unless
// overridden (tests and the installed layout override it).
void SetProgramFolder(const std::string& folder);
std::string ProgramFolder();

std::string HomeFolder();
// The name the user logged in with.
std::string LoginName();
// $XDG_DATA_HOME/<Program>: recvfiles, userfiles, serverfiles and other written data.
std::string UserDataFolder();
// $XDG_CONFIG_HOME/<Program>: the profile settings.
std::string ProfileFolder();

// mkdir -p; true when the folder exists afterwards.
bool MakeFolders(const std::string& path);
bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// Joins with one "/" between, accepting "\" in `b` as a separator.
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace platform
