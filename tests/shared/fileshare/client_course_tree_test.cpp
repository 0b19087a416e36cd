// The client's side of the course tree: reading a received tree (what a store could not hold is
// left out, depth and entries bounded), merging so that newer data wins, deep copies, the local
// copies' states on a real folder and the paths of nodes and files. The dir_ack around it is
// file_client_notices_test.cpp's; the server's side is course_tree_test.cpp's.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/core/narrow_text.h"
#include "platform/core/xml_form.h"
#include "shared/fileshare/course_tree.h"
#include "tests/shared/fileshare/store_fixture.h"

namespace {

using namespace store_fixture;

// Three times of one day in the tree's text form; the merge tests rely on kNine being earlier than
// kTen and kTen earlier than kEleven.
const std::wstring kTen = L"2024-05-01 10:00:00";
const std::wstring kNine = L"2024-05-01 09:00:00";
const std::wstring kEleven = L"2024-05-01 11:00:00";

// A node read back from the XML of a text, as a dir_ack's child carries it.
bool Read(TDirNode& node, const std::string& xml, const TreeReadLimits& limits = {}, TreeReadCounts* counts = nullptr) {
  // A parse failure is recorded but does not stop the helper, so FromXml still runs on whatever
  // element the document then holds.
  pugi::xml_document doc;
  EXPECT_TRUE(platform::ParseXml(doc, xml));
  return node.FromXml(doc.document_element(), limits, counts);
}

// Name, size and time are pasted in unescaped, so a test can hand the reader bad values; a name
// such as "x&#1;y" reaches the reader as a control character after parsing.
std::string File(const std::string& name, const std::string& size = "1",
                 const std::string& time = "2024-05-01 10:00:00") {
  return "<file name=\"" + name + "\" size=\"" + size + "\" auth=\"TODO:\" time=\"" + time + "\" />";
}

// The server writes with an empty time, which is everything, and the client reads it back. The
// fields only the client fills, state and localSize, come out zero. A size of five billion shows
// sizes past 32 bits survive. The four entries counted are the two folders and two files; the root
// is not counted.
TEST(ClientCourseTree, ReadsBackWhatTheServerWritesAndNothingLocal) {
  TDirNode server;
  server.time = kTen;
  TDirNode* optics = AddNode(server, L"Optics", kNine);
  AddItem(*optics, L"lens.ruva", kNine, 100000);
  TDirNode* part = AddNode(*optics, L"Part 1", kNine);
  AddItem(*part, L"p.zov", kNine, 5000000000LL);
  pugi::xml_document doc;
  server.ToXml(doc, L"");

  TDirNode read;
  TreeReadCounts counts;
  ASSERT_TRUE(read.FromXml(doc.document_element(), {}, &counts));
  EXPECT_EQ(read.name, L"");
  EXPECT_EQ(read.time, kTen);
  const TFileItem* lens = read.FindFile(L"\\Optics\\lens.ruva");
  ASSERT_NE(lens, nullptr);
  EXPECT_EQ(lens->size, 100000);
  EXPECT_EQ(lens->auth, L"TODO:");
  EXPECT_EQ(lens->state, 0);
  EXPECT_EQ(lens->localSize, 0);
  EXPECT_EQ(lens->parent, read.FindNode(L"\\Optics"));
  EXPECT_EQ(read.FindFile(L"\\Optics\\Part 1\\p.zov")->size, 5000000000LL);
  EXPECT_EQ(read.FindNode(L"\\Optics\\Part 1")->parent, read.FindNode(L"\\Optics"));
  EXPECT_EQ(counts.entries, 4u);
  EXPECT_EQ(counts.badEntries, 0u);
}

// Traced through the expectations: of the three files kept, the first n1.ruva keeps size 12
// because "12abc" reads as its leading digits. The second n1.ruva is a duplicate and is dropped. A
// size of "many" reads as 0. bare.ruva, with no attributes, is kept with an empty time. "Good" is
// kept once, without its "." child. Every other path and file given is dropped, and 17 of them are
// counted as bad.
TEST(ClientCourseTree, LeavesOutWhatNoStoreCouldHold) {
  const std::string longName(256, 'n');
  TDirNode node;
  TreeReadCounts counts;
  ASSERT_TRUE(Read(node,
                   "<path name=\"\" time=\"2024-05-01 10:00:00\">"
                   "<path name=\"..\" time=\"t\">" +
                       File("in.ruva") +
                       "</path>"
                       "<path name=\"a\\b\" time=\"t\" /><path name=\"/etc\" time=\"t\" /><path name=\"\" time=\"t\" />"
                       "<path name=\"Good\" time=\"t\"><path name=\".\" time=\"t\" /></path>"
                       "<path name=\"Good\" time=\"t\" />" +
                       File("..") + File("a/b.ruva") + File("C:x.ruva") + File("x&#1;y.ruva") + File("CON.ruva") +
                       File("dot.") + File("two  blanks.ruva") + File(longName) + File("neg.ruva", "-5") +
                       File("clock.ruva", "1", "2024&#10;05") + File("n1.ruva", "12abc") + File("n1.ruva", "7") +
                       File("n2.ruva", "many") + "<file name=\"bare.ruva\" /><other name=\"x\" /></path>",
                   {}, &counts));
  ASSERT_EQ(node.nodes.size(), 1u);
  EXPECT_EQ(node.nodes[0]->name, L"Good");
  EXPECT_TRUE(node.nodes[0]->nodes.empty());
  ASSERT_EQ(node.files.size(), 3u);
  EXPECT_EQ(node.files[0]->name, L"n1.ruva");
  EXPECT_EQ(node.files[0]->size, 12);
  EXPECT_EQ(node.files[1]->size, 0);
  EXPECT_EQ(node.files[2]->name, L"bare.ruva");
  EXPECT_EQ(node.files[2]->time, L"");
  EXPECT_EQ(counts.badEntries, 17u);

  // A node that itself is none is not read at all.
  for (const char* bad : {"<path name=\"..\" time=\"t\" />", "<path name=\"x\" time=\"2024&#10;\" />"}) {
    EXPECT_FALSE(Read(node, bad)) << bad;
    EXPECT_TRUE(node.nodes.empty() && node.files.empty() && node.name.empty());
  }
  // A time of 65 characters is refused and one of 64 accepted, so the bound lies between them.
  const std::string longTime(65, '1');
  EXPECT_FALSE(Read(node, "<path name=\"x\" time=\"" + longTime + "\" />"));
  EXPECT_TRUE(Read(node, "<path name=\"x\" time=\"" + longTime.substr(1) + "\" />"));
}

// Twenty nested folders, each with one file. Under the default limits, d0 to d6 are kept, each
// with its f.ruva, and d6 has no child. That makes 7 folders plus 7 files, 14 entries. tooDeep is
// 1 because only the one cut-off subtree is counted, not every level under it.
TEST(ClientCourseTree, TakesNoMoreDepthOrEntriesThanItsLimits) {
  std::string deep = "<path name=\"\" time=\"t\">";
  for (int i = 0; i < 20; ++i) deep += "<path name=\"d" + std::to_string(i) + "\" time=\"t\">" + File("f.ruva");
  for (int i = 0; i < 20; ++i) deep += "</path>";
  deep += "</path>";
  TDirNode node;
  TreeReadCounts counts;
  ASSERT_TRUE(Read(node, deep, {}, &counts));
  std::wstring path;
  for (int i = 0; i < 7; ++i) path += L"\\d" + std::to_wstring(i);
  ASSERT_NE(node.FindNode(path), nullptr);
  EXPECT_TRUE(node.FindNode(path)->nodes.empty());
  EXPECT_NE(node.FindFile(path + L"\\f.ruva"), nullptr);
  EXPECT_EQ(counts.tooDeep, 1u);
  EXPECT_EQ(node.CountEntries(), 14u);

  // With maxEntries 4, only the first four of the ten files are taken and truncated is set. The
  // node is reused, so exactly four also shows the earlier deep tree was replaced.
  std::string wide = "<path name=\"\" time=\"t\">";
  for (int i = 0; i < 10; ++i) wide += File("f" + std::to_string(i) + ".ruva");
  wide += "</path>";
  TreeReadLimits limits;
  limits.maxEntries = 4;
  counts = {};
  ASSERT_TRUE(Read(node, wide, limits, &counts));
  EXPECT_EQ(node.files.size(), 4u);
  EXPECT_TRUE(counts.truncated);
}

// The copy: Optics (09:00, lens 09:00 downloaded, Old 09:00), root 09:00.
class MergeTest : public ::testing::Test {
 protected:
  // state 3 with localSize equal to size marks lens as downloaded. The tests below keep the raw
  // lens pointer across merges, so a merge must update a known file in place.
  MergeTest() {
    copy.time = kNine;
    optics = AddNode(copy, L"Optics", kNine);
    lens = AddItem(*optics, L"lens.ruva", kNine, 10);
    lens->state = 3;
    lens->localSize = 10;
    AddNode(copy, L"Old", kNine);
  }
  TDirNode copy;
  TDirNode* optics;
  TFileItem* lens;
};

// An empty root takes the whole tree, local state included, and the moved file's parent becomes
// the new Optics.
TEST_F(MergeTest, IntoAnEmptyRootEverythingIsTaken) {
  TDirNode fresh;
  ASSERT_TRUE(fresh.Merge(std::move(copy)));
  EXPECT_EQ(fresh.time, kNine);
  const TFileItem* copied = fresh.FindFile(L"\\Optics\\lens.ruva");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->state, 3);
  EXPECT_EQ(copied->parent, fresh.FindNode(L"\\Optics"));
  EXPECT_NE(fresh.FindNode(L"\\Old"), nullptr);
}

// A newer lens replaces size and time. It also resets state and localSize to 0, because the local
// copy no longer matches.
TEST_F(MergeTest, NewerDataWinsAndNothingIsRemoved) {
  TDirNode received;
  received.time = kTen;
  TDirNode* opticsThere = AddNode(received, L"Optics", kTen);
  TFileItem* newer = AddItem(*opticsThere, L"lens.ruva", kTen, 20);
  newer->state = 0;
  AddItem(*opticsThere, L"new.ruva", kTen, 5);
  AddNode(*opticsThere, L"Part 2", kTen);
  ASSERT_TRUE(copy.Merge(std::move(received)));
  EXPECT_EQ(copy.time, kTen);
  EXPECT_EQ(lens->size, 20);
  EXPECT_EQ(lens->state, 0);
  EXPECT_EQ(lens->localSize, 0);
  EXPECT_NE(copy.FindFile(L"\\Optics\\new.ruva"), nullptr);
  EXPECT_NE(copy.FindNode(L"\\Optics\\Part 2"), nullptr);
  EXPECT_NE(copy.FindNode(L"\\Old"), nullptr);  // removals come as notices

  TDirNode other;
  other.name = L"Elsewhere";
  // Roots whose names differ are not merged; the copy's root has an empty name.
  EXPECT_FALSE(copy.Merge(std::move(other)));
}

// The received root at 08:00 is older than the copy's 09:00, so nothing below it is taken, even
// though its Optics claims 11:00.
TEST_F(MergeTest, AnOlderNodeChangesNothingAndOneOfTheSameSecondOnlyAddsWhatIsMissing) {
  TDirNode older;
  older.time = L"2024-05-01 08:00:00";
  AddItem(*AddNode(older, L"Optics", kEleven), L"lost.ruva", kEleven);
  ASSERT_TRUE(copy.Merge(std::move(older)));
  EXPECT_EQ(copy.FindFile(L"\\Optics\\lost.ruva"), nullptr);
  EXPECT_EQ(copy.time, kNine);

  // Times are whole seconds: a file stored in the copy's second is added, and what the copy has
  // of that second stays as it is.
  TDirNode same;
  same.time = kNine;
  TDirNode* opticsThere = AddNode(same, L"Optics", kNine);
  AddItem(*opticsThere, L"lens.ruva", kNine, 99);
  AddItem(*opticsThere, L"second.ruva", kNine, 7);
  ASSERT_TRUE(copy.Merge(std::move(same)));
  EXPECT_EQ(lens->size, 10);
  EXPECT_EQ(lens->state, 3);
  EXPECT_EQ(lens->localSize, 10);
  ASSERT_NE(copy.FindFile(L"\\Optics\\second.ruva"), nullptr);
  EXPECT_EQ(copy.FindFile(L"\\Optics\\second.ruva")->size, 7);
}

// Clearing the source after CopyFrom shows the twin owns separate nodes and files. Every parent
// points inside the twin.
TEST_F(MergeTest, CopiesAreDeepAndPointAtTheirOwnParents) {
  TDirNode twin;
  twin.CopyFrom(copy);
  copy.Clear();
  const TFileItem* copied = twin.FindFile(L"\\Optics\\lens.ruva");
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->state, 3);
  EXPECT_EQ(copied->localSize, 10);
  EXPECT_EQ(copied->parent, twin.FindNode(L"\\Optics"));
  EXPECT_EQ(twin.FindNode(L"\\Optics")->parent, &twin);
  EXPECT_EQ(twin.time, kNine);
}

TEST(ClientCourseTree, AReplyOfAHundredThousandEntriesMergesInBoundedTime) {
  // Each child looked up along its folder's list made such a merge take minutes; by name it takes
  // a fraction of a second. The bound leaves room for a slow, instrumented build.
  constexpr int kEntries = 100000;
  // Each case builds 100,000 siblings of one kind. In the "again" cases the second merge brings
  // the same data at the same time, so every entry is found by name, nothing is added, and the
  // count stays 100,000.
  const struct Case {
    const char* what;
    bool files;
    bool again;  // merged into a copy that holds every entry already, each one looked up
  } cases[] = {{"folders into an empty copy", false, false},
               {"files into an empty copy", true, false},
               {"folders into a copy that has them", false, true},
               {"files into a copy that has them", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string xml = "<path name=\"\" time=\"2024-05-01 10:00:00\">";
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = "e" + std::to_string(i);
      xml += c.files ? File(name + ".ruva") : "<path name=\"" + name + "\" time=\"2024-05-01 10:00:00\" />";
    }
    xml += "</path>";
    TDirNode copy;
    if (c.again) {
      TDirNode first;
      ASSERT_TRUE(Read(first, xml));
      ASSERT_TRUE(copy.Merge(std::move(first)));
    }
    TDirNode received;
    ASSERT_TRUE(Read(received, xml));
    // Only the second merge is timed; reading the XML and any first merge are left out of the
    // measured span.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(copy.Merge(std::move(received)));
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took.count(), 5.0);
    EXPECT_EQ(copy.CountEntries(), static_cast<std::size_t>(kEntries));
    // The copy keeps the order it was given in, and its entries know their folder.
    const std::wstring last = L"e" + std::to_wstring(kEntries - 1) + (c.files ? L".ruva" : L"");
    EXPECT_EQ(c.files ? copy.files.back()->name : copy.nodes.back()->name, last);
    EXPECT_EQ(c.files ? copy.files.back()->parent : copy.nodes.back()->parent, &copy);
  }
}

// With room 3, traced: lens is known and costs nothing. new.ruva takes 1 (room 2), Heat takes 1
// (room 1), and Heat's Part 1 takes the last (room 0). p.ruva, h.ruva and Waves then find no room.
// The copy ends with Optics, lens, Old, new.ruva, Heat and Part 1, six entries.
TEST_F(MergeTest, NoMoreIsAddedThanTheRoomLeftWithWhatLiesBelowCounted) {
  TDirNode received;
  received.time = kTen;
  TDirNode* opticsThere = AddNode(received, L"Optics", kTen);
  AddItem(*opticsThere, L"lens.ruva", kTen, 20);  // known: an update takes no room
  AddItem(*opticsThere, L"new.ruva", kTen, 5);
  TDirNode* heat = AddNode(received, L"Heat", kTen);
  AddItem(*AddNode(*heat, L"Part 1", kTen), L"p.ruva", kTen);
  AddItem(*heat, L"h.ruva", kTen);
  AddNode(received, L"Waves", kTen);
  std::size_t room = 3;
  ASSERT_TRUE(copy.Merge(std::move(received), room));
  EXPECT_EQ(room, 0u);
  EXPECT_EQ(lens->size, 20);
  EXPECT_NE(copy.FindFile(L"\\Optics\\new.ruva"), nullptr);
  ASSERT_NE(copy.FindNode(L"\\Heat\\Part 1"), nullptr);
  EXPECT_EQ(copy.FindNode(L"\\Heat\\Part 1")->parent, copy.FindNode(L"\\Heat"));
  EXPECT_EQ(copy.FindFile(L"\\Heat\\Part 1\\p.ruva"), nullptr);
  EXPECT_EQ(copy.FindFile(L"\\Heat\\h.ruva"), nullptr);
  EXPECT_EQ(copy.FindNode(L"\\Waves"), nullptr);
  EXPECT_EQ(copy.CountEntries(), 6u);
}

// folder.ruva is a folder bearing a file's name. huge.ruva is past 4 GiB, so a size cut to 32 bits
// would not match. link.ruva is a link to a matching file. Linked is a link to the Optics folder
// itself.
TEST(ClientCourseTree, ChecksLocalCopiesBySizeAndNeverThroughALink) {
  TempStore t;
  MakeFolder(t.store + "/Optics");
  MakeFile(t.store + "/Optics/same.ruva", "12345");
  MakeFile(t.store + "/Optics/short.ruva", "1234");
  MakeFolder(t.store + "/Optics/folder.ruva");
  MakeSparseFile(t.store + "/Optics/huge.ruva", (4LL << 30) + 10);
  ASSERT_EQ(::symlink((t.store + "/Optics/same.ruva").c_str(), (t.store + "/Optics/link.ruva").c_str()), 0);
  ASSERT_EQ(::symlink((t.store + "/Optics").c_str(), (t.store + "/Linked").c_str()), 0);

  TDirNode root;
  TDirNode* optics = AddNode(root, L"Optics", kTen);
  TDirNode* linked = AddNode(root, L"Linked", kTen);
  struct Case {
    const wchar_t* name;
    std::int64_t size;
    std::int64_t localSize;
    int state;
  };
  const Case cases[] = {
      {L"same.ruva", 5, 5, 3},   {L"short.ruva", 5, 4, 0},
      {L"folder.ruva", 5, 0, 0}, {L"huge.ruva", (4LL << 30) + 10, (4LL << 30) + 10, 3},
      {L"link.ruva", 5, 0, 0},   {L"missing.ruva", 5, 0, 0},
  };
  for (const Case& c : cases) {
    TFileItem* item = AddItem(*optics, c.name, kTen, c.size);
    // Every item starts as state 1 with localSize 99, so each expected value shows the field was
    // rewritten.
    item->state = 1;
    item->localSize = 99;
  }
  AddItem(*linked, L"same.ruva", kTen, 5)->state = 3;
  root.CheckLocalFiles(t.store);
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    const TFileItem* item = optics->FindFile(c.name);
    EXPECT_EQ(item->localSize, c.localSize);
    EXPECT_EQ(item->state, c.state);
  }
  // same.ruva under Linked is found only through the folder link, so its state falls from 3 to 0.
  EXPECT_EQ(linked->files[0]->state, 0);

  // A course checks itself in its parent's folder; a folder that is not there knows no copies.
  optics->files[0]->state = 0;
  // Checked on its own, Optics joins its name to the given folder and looks in store/Optics.
  optics->CheckLocalFiles(t.store);
  EXPECT_EQ(optics->files[0]->state, 3);
  // Against a folder that does not exist, the check resets the state that was just set back to 0.
  root.CheckLocalFiles(t.store + "/nowhere");
  EXPECT_EQ(optics->files[0]->state, 0);
}

// The root's path is empty; every level below adds a backslash and its name, spaces kept as given.
TEST(ClientCourseTree, NamesItsNodesAndFilesByTheirPathsFromTheRoot) {
  TDirNode root;
  TDirNode* a = AddNode(root, L"A", kTen);
  TDirNode* b = AddNode(*a, L"B b", kTen);
  EXPECT_EQ(root.FullPath(), L"");
  EXPECT_EQ(a->FullPath(), L"\\A");
  EXPECT_EQ(AddItem(*a, L"x", kTen)->FullPath(), L"\\A\\x");
  EXPECT_EQ(AddItem(*b, L"y.ruva", kTen)->FullPath(), L"\\A\\B b\\y.ruva");
  EXPECT_EQ(AddItem(root, L"top.ruva", kTen)->FullPath(), L"\\top.ruva");
}

// Covers the leap day of 2024 and a year's end. Empty text, text that is no time, and a time with
// trailing characters all come back unchanged.
TEST(ClientCourseTree, StepsATimeTextBackOneSecond) {
  const struct {
    const wchar_t* time;
    const wchar_t* before;
  } cases[] = {
      {L"2024-05-01 10:00:00", L"2024-05-01 09:59:59"},
      {L"2024-03-01 00:00:00", L"2024-02-29 23:59:59"},
      {L"2025-01-01 00:00:00", L"2024-12-31 23:59:59"},
      {L"", L""},
      {L"not a time", L"not a time"},
      {L"2024-05-01 10:00:00x", L"2024-05-01 10:00:00x"},
  };
  for (const auto& c : cases) EXPECT_EQ(SecondBefore(c.time), c.before) << WideToUtf8(c.time);
}

}  // namespace
