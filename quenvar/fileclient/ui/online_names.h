#pragma once
// The names the online-files dialogs make and check: the copy of a downloaded experiment that a
// user opens, and a new course's name, tried out on the local disk before the server is asked.
#include <string>

// The user's name as it may stand in a file name: path separators, the characters a Windows peer
// cannot hold in a name and control characters become "_".
std::wstring SafeUserName(const std::wstring& name);

// A file's name up to its last "." (the whole name when it has none or starts with its only one).
std::wstring CopyBaseName(const std::wstring& fileName);

// Where the copy of `fileName` opened by `user` goes in `folder`: base + "_" + user (unless the
// base holds that already), then ".ruva", or "(1).ruva" up to "(99).ruva", the first that is not
// taken; with all taken, the name without an extension. `user` is made safe here.
std::string ChooseCopyPath(const std::string& folder, const std::wstring& fileName, const std::wstring& user);

// Checks a typed course name and tries it out below `localFolder` (the server's local folder,
// made when missing) as the server would create it: 0 when it passes, with the trimmed name in
// `name`, else the id of the text that says why. The course's own folder does not stay.
unsigned CheckCourseName(const std::wstring& typed, const std::string& localFolder, std::wstring* name);
