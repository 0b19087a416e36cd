// Profile settings and the folders they and the programs' data live in.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "tests/support/test_support.h"

using namespace platform;

// Config goes under XDG_CONFIG_HOME and data under XDG_DATA_HOME, each in a folder named after the
// program; without XDG_DATA_HOME data falls back to HomeFolder()/.local/share.
TEST(Paths, FoldersFollowTheXdgVariables) {
  const std::string tmp = testing_support::MakeTempFolder("xdg");
  setenv("XDG_CONFIG_HOME", (tmp + "/cfg").c_str(), 1);
  setenv("XDG_DATA_HOME", (tmp + "/data").c_str(), 1);
  SetProgramName("Pellune");
  EXPECT_EQ(ProfileFolder(), tmp + "/cfg/Pellune");
  EXPECT_EQ(UserDataFolder(), tmp + "/data/Pellune");
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(UserDataFolder(), HomeFolder() + "/.local/share/Pellune");
  // The program name is process-wide, so it is left as Quenvar, the name the profile test uses.
  SetProgramName("Quenvar");
}

// Backslashes count as separators, and making folders that already exist still succeeds.
TEST(Paths, MakeFoldersAcceptsBothSeparatorsAndJoinPathNormalises) {
  const std::string tmp = testing_support::MakeTempFolder("mk");
  EXPECT_TRUE(MakeFolders(tmp + "/a\\b/c"));
  EXPECT_TRUE(FolderExists(tmp + "/a/b/c"));
  EXPECT_TRUE(MakeFolders(tmp + "/a/b/c"));  // already there
  // The trailing and leading separators merge into one slash; an empty base leaves the second part
  // alone.
  EXPECT_EQ(JoinPath("/x/", "\\y\\z"), "/x/y/z");
  EXPECT_EQ(JoinPath("", "y"), "y");
}

// The store is Quenvar.ini in the program's folder under XDG_CONFIG_HOME; switching the name to
// Dravik shows only defaults, and switching back reads every written value again.
TEST(Profile, ValuesRoundTripThroughTheConfigFolderAndDefaultsApply) {
  const std::string tmp = testing_support::MakeTempFolder("profile");
  setenv("XDG_CONFIG_HOME", tmp.c_str(), 1);
  SetProgramName("Quenvar");

  EXPECT_EQ(GetProfileInt(L"UI", L"ConnectDlgAutoShow", 1), 1);
  EXPECT_TRUE(WriteProfileInt(L"UI", L"ConnectDlgAutoShow", 0));
  EXPECT_TRUE(WriteProfileString(L"User", L"UserName", L"Nguyễn Văn An"));
  // Zero, 255, newline and carriage-return bytes put the binary round trip through bytes awkward
  // in a text file.
  const std::vector<std::uint8_t> blob = {0, 1, 2, 255, 10, 13};
  EXPECT_TRUE(WriteProfileBinary(L"MainFrame", L"Placement", blob));

  EXPECT_TRUE(FileExists(tmp + "/Quenvar/Quenvar.ini"));
  // Another program has another store.
  SetProgramName("Dravik");
  EXPECT_EQ(GetProfileString(L"User", L"UserName", L"none"), L"none");
  SetProgramName("Quenvar");

  EXPECT_EQ(GetProfileInt(L"UI", L"ConnectDlgAutoShow", 1), 0);
  EXPECT_EQ(GetProfileString(L"User", L"UserName"), L"Nguyễn Văn An");
  std::vector<std::uint8_t> back;
  ASSERT_TRUE(GetProfileBinary(L"MainFrame", L"Placement", back));
  EXPECT_EQ(back, blob);
  // A missing key makes GetProfileBinary return false.
  EXPECT_FALSE(GetProfileBinary(L"MainFrame", L"Missing", back));
  EXPECT_TRUE(DeleteProfileKey(L"UI", L"ConnectDlgAutoShow"));
  EXPECT_EQ(GetProfileInt(L"UI", L"ConnectDlgAutoShow", 5), 5);
}
