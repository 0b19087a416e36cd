// The names the online-files dialogs make and check: a user's name made safe for a file name, the
// copies a user opens and their numbers, and new course names tried out on the local disk as the
// server would create them. The dialogs that use them are online_files_dialog_test.cpp's and
// online_small_dialogs_test.cpp's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/core/paths.h"
#include "platform/core/string_table.h"
#include "platform/core/text.h"
#include "quenvar/fileclient/ui/online_names.h"
#include "quenvar/string_ids.h"
#include "tests/shared/fileshare/store_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace store_fixture;

TEST(OnlineNamesTest, AUserNameLosesSeparatorsAndWhatAWindowsPeerCannotHold) {
  EXPECT_EQ(SafeUserName(L"ann"), L"ann");
  EXPECT_EQ(SafeUserName(L"Nguyễn Văn An"), L"Nguyễn Văn An");
  EXPECT_EQ(SafeUserName(L"../../etc/x"), L".._.._etc_x");
  EXPECT_EQ(SafeUserName(L"a\\b:c*d?e\"f<g>h|i"), L"a_b_c_d_e_f_g_h_i");
  EXPECT_EQ(SafeUserName(std::wstring(L"a\x01\x1F\x7F"
                                      L"b")),
            L"a___b");
}

TEST(OnlineNamesTest, ACopysBaseIsTheNameUpToItsLastDot) {
  EXPECT_EQ(CopyBaseName(L"lens.ruva"), L"lens");
  EXPECT_EQ(CopyBaseName(L"a.b.zov"), L"a.b");
  EXPECT_EQ(CopyBaseName(L"plain"), L"plain");
  EXPECT_EQ(CopyBaseName(L".ruva"), L".ruva");
}

TEST(OnlineNamesTest, CopiesTakeTheUsersMarkOnceAndTheFirstFreeNumber) {
  const std::string folder = testing_support::MakeTempFolder("copies");
  EXPECT_EQ(ChooseCopyPath(folder, L"lens.ruva", L"ann"), folder + "/lens_ann.ruva");
  EXPECT_EQ(ChooseCopyPath(folder, L"lens_ann.ruva", L"ann"), folder + "/lens_ann.ruva");
  EXPECT_EQ(ChooseCopyPath(folder, L"lens.zov", L"a/b"), folder + "/lens_a_b.ruva");
  MakeFile(folder + "/lens_ann.ruva", "");
  MakeFile(folder + "/lens_ann(1).ruva", "");
  EXPECT_EQ(ChooseCopyPath(folder, L"lens.ruva", L"ann"), folder + "/lens_ann(2).ruva");
  for (int n = 2; n <= 99; ++n) MakeFile(folder + "/lens_ann(" + std::to_string(n) + ").ruva", "");
  EXPECT_EQ(ChooseCopyPath(folder, L"lens.ruva", L"ann"), folder + "/lens_ann");
  // A folder above that holds the mark changes nothing.
  const std::string marked = folder + "/x_ann";
  ASSERT_TRUE(platform::MakeFolders(marked));
  EXPECT_EQ(ChooseCopyPath(marked, L"lens.ruva", L"ann"), marked + "/lens_ann.ruva");
}

TEST(OnlineNamesTest, CourseNamesAreRefusedAsTheServerWouldAndAPassingOneLeavesNoFolder) {
  const std::string local = testing_support::MakeTempFolder("probe") + "/recvfiles/T1";
  ASSERT_TRUE(platform::MakeFolders(local + "/Waves"));
  MakeFile(local + "/notes", "");
  struct Case {
    std::wstring typed;
    unsigned refused;
    std::wstring name;
  };
  const std::wstring wide(100, L'\x6F22');  // 300 bytes of UTF-8 in 100 characters
  const Case cases[] = {
      {L"", kStringCourseNameEmpty, L""},
      {L"   \t ", kStringCourseNameBlank, L""},
      {L"a:b", kStringCourseNameSeparators, L""},
      {L"a/b", kStringCourseNameSeparators, L""},
      {L"a\\b", kStringCourseNameSeparators, L""},
      {L"..", kStringCourseNameIllegal, L""},
      {L"a*b", kStringCourseNameIllegal, L""},
      {L"why?", kStringCourseNameIllegal, L""},
      {L"CON", kStringCourseNameIllegal, L""},
      {L"lpt1.txt", kStringCourseNameIllegal, L""},
      {L"dot.", kStringCourseNameIllegal, L""},
      {L"two  blanks", kStringCourseNameIllegal, L""},
      {wide, kStringCourseNameTooLong, L""},
      {L"Waves", kStringCourseExists, L""},
      {L"waves", kStringCourseExists, L""},  // a Windows store could not hold both
      {L"notes", kStringCourseExists, L""},
      {L"  Optics 2 ", 0, L"Optics 2"},
      {L"Quang học", 0, L"Quang học"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.typed));
    std::wstring name = L"unchanged";
    EXPECT_EQ(CheckCourseName(c.typed, local, &name), c.refused);
    EXPECT_EQ(name, c.refused == 0 ? c.name : L"unchanged");
  }
  EXPECT_FALSE(Exists(local + "/Optics 2"));
  EXPECT_FALSE(Exists(local + "/Quang học"));
  // The server's local folder is made when it is missing, and stays.
  const std::string fresh = testing_support::MakeTempFolder("fresh") + "/recvfiles/T2";
  std::wstring name;
  EXPECT_EQ(CheckCourseName(L"Optics", fresh, &name), 0u);
  EXPECT_TRUE(platform::FolderExists(fresh));
  EXPECT_FALSE(Exists(fresh + "/Optics"));
}

}  // namespace
