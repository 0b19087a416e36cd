// The course tree: look-up and removal, the newer-than filter with the exact dir_ack bytes, adding
// courses and files, and the scan of real stores, hostile ones included (link loops, very deep
// trees, names no peer could use, more entries than the limit). Runs in UTC so times are known.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/core/xml_form.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/store_folder.h"
#include "tests/shared/fileshare/store_fixture.h"

namespace {

using namespace store_fixture;

constexpr std::time_t kT0 = 1714557600;  // 2024-05-01 10:00:00 UTC

// Root (10:00) > Optics (09:00, lens.zov 08:00, Part 1 (07:00, p.zov 07:00)), Heat (10:00, new.zov 10:00).
class CourseTreeTest : public ::testing::Test {
 protected:
  // The fixture's times are set by hand; AddNode and AddItem here do not move the root's time.
  CourseTreeTest() {
    root.time = L"2024-05-01 10:00:00";
    optics = AddNode(root, L"Optics", L"2024-05-01 09:00:00");
    AddItem(*optics, L"lens.zov", L"2024-05-01 08:00:00", 100000);
    part1 = AddNode(*optics, L"Part 1", L"2024-05-01 07:00:00");
    AddItem(*part1, L"p.zov", L"2024-05-01 07:00:00");
    heat = AddNode(root, L"Heat", L"2024-05-01 10:00:00");
    AddItem(*heat, L"new.zov", L"2024-05-01 10:00:00");
  }
  // The request is written first and then renamed. The ack therefore repeats the asker's name,
  // option, time and range, and root.ToXml appends only what is newer than time.
  std::string DirAck(const std::wstring& time) {
    pugi::xml_document doc;
    TDirReq req;
    req.option = kDirOptionFile | kDirOptionPath;
    req.time = time;
    req.range[1] = -1;
    pugi::xml_node ack = req.ToXml(doc);
    ack.set_name(kMsgDirAck);
    root.ToXml(ack, time);
    return platform::PrintXml(doc);
  }
  // Held for the fixture's life, so each test of it reads and writes times in UTC.
  UtcZone zone;
  TDirNode root;
  TDirNode* optics;
  TDirNode* part1;
  TDirNode* heat;
};

// Look-ups are exact and case-sensitive. From the root, a path needs its leading backslash and no
// trailing one. A path of 20000 separators just finds nothing.
TEST_F(CourseTreeTest, FindsAndRemovesByExactPaths) {
  EXPECT_EQ(root.FindNode(L""), &root);
  EXPECT_EQ(root.FindNode(L"\\Optics"), optics);
  EXPECT_EQ(root.FindNode(L"\\Optics\\Part 1"), part1);
  EXPECT_EQ(root.FindNode(L"\\optics"), nullptr);  // names are compared with their case
  EXPECT_EQ(root.FindNode(L"Optics"), nullptr);
  EXPECT_EQ(root.FindNode(L"\\Optics\\"), nullptr);
  EXPECT_EQ(root.FindNode(std::wstring(20000, L'\\')), nullptr);
  EXPECT_EQ(optics->FindNode(L"Optics\\Part 1"), part1);  // a path begins with the node's own name
  EXPECT_EQ(root.FindFile(L"\\Optics\\lens.zov"), optics->files[0].get());
  EXPECT_EQ(root.FindFile(L"\\Optics\\Part 1\\p.zov"), part1->files[0].get());
  EXPECT_EQ(optics->FindFile(L"lens.zov"), optics->files[0].get());
  EXPECT_EQ(root.FindFile(L"\\Optics\\LENS.zov"), nullptr);
  EXPECT_EQ(root.FindFile(L"\\Nothing\\lens.zov"), nullptr);

  EXPECT_FALSE(root.RemoveNode(L"\\Nothing\\Part 1"));
  EXPECT_FALSE(root.RemoveFile(L"\\Optics\\missing.zov"));
  EXPECT_TRUE(root.RemoveNode(L"\\Optics\\Part 1"));
  EXPECT_EQ(root.FindNode(L"\\Optics\\Part 1"), nullptr);
  EXPECT_TRUE(root.RemoveFile(L"\\Optics\\lens.zov"));
  EXPECT_TRUE(optics->files.empty());
  // RemoveNode takes "Optics" without the leading separator, which FindNode refused above.
  EXPECT_TRUE(root.RemoveNode(L"Optics"));
  EXPECT_EQ(root.FindNode(L"\\Optics"), nullptr);
  EXPECT_EQ(root.nodes.size(), 1u);
  root.Clear();
  EXPECT_TRUE(root.nodes.empty());

  // Traced from these cases: with 2 both '/' and '\' count as separators, with 1 only '\', with 0
  // neither; -1 means none was found.
  EXPECT_EQ(LastPathSeparator(L"a/b\\c", 2), 3);
  EXPECT_EQ(LastPathSeparator(L"a/b\\c", 1), 3);
  EXPECT_EQ(LastPathSeparator(L"a/b", 2), 1);
  EXPECT_EQ(LastPathSeparator(L"a/b", 1), -1);
  EXPECT_EQ(LastPathSeparator(L"a/b", 0), -1);
  EXPECT_EQ(LastPathSeparator(L"", 2), -1);
}

TEST_F(CourseTreeTest, AnswersWithWhatIsNewerThanTheAskersCopy) {
  // Everything, for a client that has nothing yet.
  EXPECT_EQ(DirAck(L""),
            "<dir_ack name=\"\" option=\"filepath\" time=\"\" range=\"0,-1\">\n"
            "    <path name=\"\" time=\"2024-05-01 10:00:00\">\n"
            "        <path name=\"Optics\" time=\"2024-05-01 09:00:00\">\n"
            "            <path name=\"Part 1\" time=\"2024-05-01 07:00:00\">\n"
            "                <file name=\"p.zov\" size=\"1\" auth=\"TODO:\" time=\"2024-05-01 07:00:00\" />\n"
            "            </path>\n"
            "            <file name=\"lens.zov\" size=\"100000\" auth=\"TODO:\" time=\"2024-05-01 08:00:00\" />\n"
            "        </path>\n"
            "        <path name=\"Heat\" time=\"2024-05-01 10:00:00\">\n"
            "            <file name=\"new.zov\" size=\"1\" auth=\"TODO:\" time=\"2024-05-01 10:00:00\" />\n"
            "        </path>\n"
            "    </path>\n"
            "</dir_ack>\n");
  // Only the newer: Optics is not newer than 09:00, so it is left out with everything below.
  optics->files[0]->time = L"2024-05-01 09:30:00";
  // lens moves to 09:30, yet it is still left out. Optics itself at 09:00 is not newer than the
  // asked time, and the filter does not look below a folder that fails.
  EXPECT_EQ(DirAck(L"2024-05-01 09:00:00"),
            "<dir_ack name=\"\" option=\"filepath\" time=\"2024-05-01 09:00:00\" range=\"0,-1\">\n"
            "    <path name=\"\" time=\"2024-05-01 10:00:00\">\n"
            "        <path name=\"Heat\" time=\"2024-05-01 10:00:00\">\n"
            "            <file name=\"new.zov\" size=\"1\" auth=\"TODO:\" time=\"2024-05-01 10:00:00\" />\n"
            "        </path>\n"
            "    </path>\n"
            "</dir_ack>\n");
  // Nothing newer than the root's own time: the request comes back without a child.
  EXPECT_EQ(DirAck(L"2024-05-01 10:00:00"),
            "<dir_ack name=\"\" option=\"filepath\" time=\"2024-05-01 10:00:00\" range=\"0,-1\" />\n");
  // With nothing newer, ToXml returns false and adds no node to the document.
  pugi::xml_document doc;
  EXPECT_FALSE(root.ToXml(doc, L"2024-05-01 10:00:00"));
  EXPECT_FALSE(doc.first_child());
}

TEST_F(CourseTreeTest, AddingMovesTimesTowardTheRoot) {
  TempStore t;
  MakeFolder(t.store + "/Optics");
  MakeFolder(t.store + "/Optics/Part 1");
  MakeFile(t.store + "/Optics/Part 1/up.zov", "12345");
  // The write time is set after the file is made, so it reads back as 11:00 under the fixture's
  // UTC zone.
  SetWriteTime(t.store + "/Optics/Part 1/up.zov", kT0 + 3600);
  TStoreFolder store;
  ASSERT_TRUE(store.Open(t.store));

  // Size and time come from the store. The new time then raises Part 1, Optics and the root, but
  // not the sibling Heat.
  TFileItem* item = root.AddFile(L"\\Optics\\Part 1\\up.zov", store);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->size, 5);
  EXPECT_EQ(item->auth, L"TODO:");
  EXPECT_EQ(item->time, L"2024-05-01 11:00:00");
  EXPECT_EQ(item->parent, part1);
  EXPECT_EQ(part1->time, L"2024-05-01 11:00:00");
  EXPECT_EQ(optics->time, L"2024-05-01 11:00:00");
  EXPECT_EQ(root.time, L"2024-05-01 11:00:00");
  EXPECT_EQ(heat->time, L"2024-05-01 10:00:00");
  EXPECT_EQ(root.AddFile(L"\\Optics\\Part 1\\up.zov", store), nullptr);  // listed already
  EXPECT_EQ(root.AddFile(L"\\Nowhere\\up.zov", store), nullptr);

  // A file the store does not hold is still listed, with a lower-case auth, size 0 and an empty
  // time.
  TFileItem* missing = root.AddFile(L"\\Heat\\gone.zov", store);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(missing->auth, L"todo:");
  EXPECT_EQ(missing->size, 0);
  EXPECT_EQ(missing->time, L"");

  // A course raises only its parent.
  part1->time = L"2000-01-01 00:00:00";
  TDirNode* course = root.AddChildNode(L"Mechanics");
  EXPECT_EQ(course->parent, &root);
  EXPECT_EQ(root.time, course->time);
  // Times compare correctly as text because every field has a fixed width.
  EXPECT_GT(course->time, L"2024-01-01 00:00:00");
  EXPECT_EQ(root.FindNode(L"\\Mechanics"), course);
}

TEST(CourseScan, ListsExperimentFilesOfTheStoreInNameOrder) {
  UtcZone zone;
  TempStore t;
  MakeFolder(t.store + "/Optics");
  MakeFolder(t.store + "/Optics/Part 1");
  MakeFolder(t.store + "/Heat");
  MakeFile(t.store + "/Optics/x.zov", "xx");
  MakeFile(t.store + "/Optics/b.zov", "b");
  MakeFile(t.store + "/Optics/X.ZOV", "upper");
  MakeFile(t.store + "/Optics/c.ruva", "ruva");
  MakeFile(t.store + "/Optics/C.RUVA", "upper");
  MakeFile(t.store + "/Optics/x.txt", "text");
  MakeFile(t.store + "/Optics/Part 1/deep.zov", "d");
  MakeFile(t.store + "/root.zov", "r");
  MakeSparseFile(t.store + "/Heat/big.zov", 512LL << 20);
  MakeSparseFile(t.store + "/Heat/almost.zov", (512LL << 20) - 1);
  MakeSparseFile(t.store + "/Heat/wrapped.zov", (4LL << 30) + 10);  // the low 32 bits would say 10
  // Folder times are set only after every file is made, because creating entries in a folder would
  // change its write time again.
  SetWriteTime(t.store + "/Optics/x.zov", kT0);
  SetWriteTime(t.store + "/Optics/Part 1", kT0 - 60);
  SetWriteTime(t.store + "/Optics", kT0 + 60);
  SetWriteTime(t.store, kT0 + 120);

  TDirNode root;
  ScanCounts counts;
  // Only lower-case .zov and .ruva names are listed, so X.ZOV, C.RUVA and x.txt are skipped. Files
  // and folders come in name order: Heat before Optics, and b, c, x. Folder times follow the write
  // times set above: kT0+120 gives 10:02 and kT0-60 gives 09:59.
  ASSERT_TRUE(LoadCourseTree(root, t.store, {}, &counts));
  EXPECT_EQ(root.name, L"");
  EXPECT_EQ(root.time, L"2024-05-01 10:02:00");
  ASSERT_EQ(root.nodes.size(), 2u);
  EXPECT_EQ(root.nodes[0]->name, L"Heat");
  TDirNode* optics = root.FindNode(L"\\Optics");
  ASSERT_NE(optics, nullptr);
  EXPECT_EQ(optics->time, L"2024-05-01 10:01:00");
  ASSERT_EQ(optics->files.size(), 3u);
  EXPECT_EQ(optics->files[0]->name, L"b.zov");
  EXPECT_EQ(optics->files[1]->name, L"c.ruva");
  EXPECT_EQ(optics->files[2]->name, L"x.zov");
  EXPECT_EQ(optics->files[2]->size, 2);
  EXPECT_EQ(optics->files[2]->auth, L"TODO:");
  EXPECT_EQ(optics->files[2]->time, L"2024-05-01 10:00:00");
  EXPECT_EQ(optics->files[2]->parent, optics);
  EXPECT_EQ(root.FindNode(L"\\Optics\\Part 1")->time, L"2024-05-01 09:59:00");
  EXPECT_NE(root.FindFile(L"\\Optics\\Part 1\\deep.zov"), nullptr);
  EXPECT_NE(root.FindFile(L"\\root.zov"), nullptr);
  TDirNode* heat = root.FindNode(L"\\Heat");
  ASSERT_EQ(heat->files.size(), 1u);
  EXPECT_EQ(heat->files[0]->name, L"almost.zov");
  // big.zov at 512 MiB and wrapped.zov are refused as too large, while almost.zov, one byte under,
  // is kept. The six files counted are b, c, x, deep, root and almost.
  EXPECT_EQ(counts.tooLarge, 2u);
  EXPECT_EQ(counts.files, 6u);
  EXPECT_EQ(counts.folders, 3u);

  // A store that cannot be opened makes the call fail and leaves root emptied of the previous
  // scan.
  EXPECT_FALSE(LoadCourseTree(root, t.store + "/missing"));
  EXPECT_TRUE(root.nodes.empty());
  EXPECT_TRUE(root.time.empty());
}

TEST(CourseScan, AStoreEditedByHandIsScannedWithinBounds) {
  UtcZone zone;
  TempStore t;
  // A link loop, links out of the store, names no peer could use, a tree deeper than any path.
  MakeFolder(t.store + "/Loop");
  ASSERT_EQ(::symlink("..", (t.store + "/Loop/again").c_str()), 0);
  ASSERT_EQ(::symlink((t.base + "/outside").c_str(), (t.store + "/Out").c_str()), 0);
  ASSERT_EQ(::symlink((t.base + "/canary.txt").c_str(), (t.store + "/Loop/canary.zov").c_str()), 0);
  MakeFile(t.store + "/Loop/back\\slash.zov", "x");
  MakeFile(t.store + "/Loop/two  blanks.zov", "x");
  MakeFile(t.store + "/Loop/con.zov", "x");
  MakeFile(t.store + "/Loop/bad\xFF.zov", "x");
  MakeFile(t.store + "/Loop/fine.zov", "x");
  std::string deep = t.store;
  for (int level = 1; level <= 40; ++level) {
    deep += "/d" + std::to_string(level);
    MakeFolder(deep);
    MakeFile(deep + "/f.zov", "x");
  }
  TDirNode root;
  ScanCounts counts;
  ASSERT_TRUE(LoadCourseTree(root, t.store, {}, &counts));
  // The three links are Loop/again, Out and Loop/canary.zov, and none is followed. The four bad
  // names are the backslash, the double blank, con and the invalid byte.
  EXPECT_EQ(counts.links, 3u);
  EXPECT_EQ(counts.badNames, 4u);
  EXPECT_EQ(counts.tooDeep, 1u);  // the eighth folder is not entered
  EXPECT_FALSE(counts.truncated);
  EXPECT_EQ(root.FindFile(L"\\Loop\\fine.zov")->size, 1);
  EXPECT_EQ(root.FindNode(L"\\Out"), nullptr);
  // Every listed file has a path a peer may ask for: seven folders and the file.
  EXPECT_NE(root.FindFile(L"\\d1\\d2\\d3\\d4\\d5\\d6\\d7\\f.zov"), nullptr);
  EXPECT_EQ(root.FindNode(L"\\d1\\d2\\d3\\d4\\d5\\d6\\d7\\d8"), nullptr);
  // Following either link would have reached files outside the store; this checks none of them
  // changed.
  t.ExpectOutsideUntouched();
  ::unlink((t.store + "/Loop/bad\xFF.zov").c_str());  // a name the temporary folder's cleanup cannot spell
}

// The Many folder takes one entry of the 1000, which leaves room for 999 files.
TEST(CourseScan, StopsAtTheEntryLimitAndSaysSo) {
  UtcZone zone;
  TempStore t;
  MakeFolder(t.store + "/Many");
  for (int i = 0; i < 3000; ++i) MakeFile(t.store + "/Many/f" + std::to_string(i) + ".zov", "");
  TDirNode root;
  ScanCounts counts;
  ScanLimits limits;
  limits.maxEntries = 1000;
  ASSERT_TRUE(LoadCourseTree(root, t.store, limits, &counts));
  EXPECT_TRUE(counts.truncated);
  EXPECT_LE(counts.files + counts.folders, 1000u);
  ASSERT_NE(root.FindNode(L"\\Many"), nullptr);
  EXPECT_EQ(root.FindNode(L"\\Many")->files.size(), 999u);

  ScanCounts all;
  // The default limit is high enough for all 3000 files and their folder, so nothing is cut.
  ASSERT_TRUE(LoadCourseTree(root, t.store, {}, &all));
  EXPECT_FALSE(all.truncated);
  EXPECT_EQ(all.files, 3000u);
}

}  // namespace
