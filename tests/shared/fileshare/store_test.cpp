// The road from the network to the disk: the name and wire-path validator, the store folder that
// confines every path to the store (real temporary stores with links, pipes and canaries), the
// course operations' error codes, and the enumerator beneath the scan. The tree and the scan are
// in course_tree_test.cpp, chunk transfers in chunk_file_test.cpp.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/fileshare/file_find.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/safe_name.h"
#include "shared/fileshare/store_folder.h"
#include "tests/shared/fileshare/store_fixture.h"

namespace {

using namespace store_fixture;
using namespace std::string_literals;

// Each case pins CheckName's verdict. 255 'a's pass and 256 give TooLong. A leading blank, a
// leading dot, and the names CONSOLE and COM0 pass. A doubled or trailing blank, a trailing dot,
// the separators, the listed wildcard and quote characters, and control bytes including an
// embedded NUL all give BadCharacters. So do the reserved device names, matched in any letter case
// and with or without an extension. So do the byte sequences the cases label bad, overlong and
// surrogate.
TEST(SafeName, NamesAPeerCouldUseAndNoOthers) {
  const struct {
    std::string name;
    NameCheck check;
  } cases[] = {
      {"lens.zov", NameCheck::Ok},
      {"Part 1", NameCheck::Ok},
      {" leading blank", NameCheck::Ok},
      {"Quang h\xE1\xBB\x8D"
       "c \xE5\x85\x89",
       NameCheck::Ok},
      {".hidden", NameCheck::Ok},
      {"CONSOLE", NameCheck::Ok},
      {"COM0", NameCheck::Ok},
      {std::string(255, 'a'), NameCheck::Ok},
      {std::string(256, 'a'), NameCheck::TooLong},
      {"", NameCheck::BadCharacters},
      {".", NameCheck::BadCharacters},
      {"..", NameCheck::BadCharacters},
      {"a\\b", NameCheck::BadCharacters},
      {"a/b", NameCheck::BadCharacters},
      {"C:", NameCheck::BadCharacters},
      {"a*b", NameCheck::BadCharacters},
      {"a?b", NameCheck::BadCharacters},
      {"a\"b", NameCheck::BadCharacters},
      {"a<b", NameCheck::BadCharacters},
      {"a>b", NameCheck::BadCharacters},
      {"a|b", NameCheck::BadCharacters},
      {"tab\there", NameCheck::BadCharacters},
      {"line\nbreak", NameCheck::BadCharacters},
      {"nul\0in"s, NameCheck::BadCharacters},
      {"del\x7F", NameCheck::BadCharacters},
      {"x.", NameCheck::BadCharacters},
      {"x ", NameCheck::BadCharacters},
      {"two  blanks", NameCheck::BadCharacters},
      {"CON", NameCheck::BadCharacters},
      {"con.txt", NameCheck::BadCharacters},
      {"Nul", NameCheck::BadCharacters},
      {"aux.tar.gz", NameCheck::BadCharacters},
      {"COM1", NameCheck::BadCharacters},
      {"lpt9.zov", NameCheck::BadCharacters},
      {"bad\xFFutf8", NameCheck::BadCharacters},
      {"over\xC0\xAFlong", NameCheck::BadCharacters},
      {"surrogate\xED\xA0\x80", NameCheck::BadCharacters},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckName(c.name), c.check) << c.name;
  // IsValidName also takes wide strings. The explicit length 3 keeps the NUL inside the string; a
  // constructor without it would stop at the NUL and leave a valid "a".
  EXPECT_TRUE(IsValidName(std::wstring(L"B\u00e0i 1")));
  EXPECT_FALSE(IsValidName(std::wstring(L"a\0b", 3)));
}

// A valid wire path starts with one backslash, separates names with single backslashes and ends on
// a name. Every name in it must pass the name rules, so dot segments, forward slashes, a drive
// letter, a NUL, a device name and a tab are refused at any depth.
TEST(SafeName, WirePathsAreBackslashedValidNamesWithinBounds) {
  std::string deep;
  // Eight rounds build "\d\d\d\d\d\d\d\d": eight one-letter names, the deepest path accepted. The
  // next case adds a ninth name and is refused.
  for (int i = 0; i < 8; ++i) deep += "\\d";
  const struct {
    std::wstring path;
    bool valid;
  } cases[] = {
      {L"\\Optics", true},
      {L"\\Optics\\lens.zov", true},
      {L"\\Optics\\Part 1\\a.zov", true},
      {std::wstring(deep.begin(), deep.end()), true},
      {std::wstring(deep.begin(), deep.end()) + L"\\e", false},  // nine names
      {L"\\" + std::wstring(255, L'a') + L"\\" + std::wstring(255, L'b') + L"\\" + std::wstring(255, L'c') + L"\\" +
           std::wstring(256, L'd'),
       false},  // beyond 1024 bytes
      {L"", false},
      {L"\\", false},
      {L"Optics\\lens.zov", false},
      {L"\\Optics\\", false},
      {L"\\\\Optics", false},
      {L"\\..\\..\\canary.txt", false},
      {L"\\Optics\\..\\..\\canary.txt", false},
      {L"\\.\\lens.zov", false},
      {L"/etc/passwd", false},
      {L"\\C:\\x", false},
      {L"\\Optics/../x", false},
      {std::wstring(L"\\Optics\\a\0b", 11), false},
      {L"\\CON\\x.zov", false},
      {L"\\Optics\\x\ty", false},
  };
  // The wide path is narrowed one character per byte for the failure message, which is enough for
  // these mostly ASCII cases.
  for (const auto& c : cases) EXPECT_EQ(IsValidWirePath(c.path), c.valid) << std::string(c.path.begin(), c.path.end());
  std::vector<std::string> names;
  // A successful split yields the bare names without separators, in order from the top.
  ASSERT_TRUE(SplitWirePath(L"\\Optics\\Part 1\\a.zov", names));
  EXPECT_EQ(names, (std::vector<std::string>{"Optics", "Part 1", "a.zov"}));
  // A refused split leaves the vector empty, even though the previous call had filled it with
  // three names.
  EXPECT_FALSE(SplitWirePath(L"\\a\\..", names));
  EXPECT_TRUE(names.empty());
}

// A real store is given a folder link to the outside, a file link to the canary, a link climbing
// back up, and a FIFO. Only the regular file opens. Every refused path fails in both
// OpenForReading and StatFile: links, dot segments, a Unix path, a folder, a missing file, an
// empty path and a mixed-slash path.
TEST(StoreFolder, EveryPathStaysInsideTheStore) {
  TempStore t;
  MakeFolder(t.store + "/Optics");
  MakeFile(t.store + "/Optics/lens.zov", "lens");
  ASSERT_EQ(::symlink((t.base + "/canary.txt").c_str(), (t.store + "/Optics/link.zov").c_str()), 0);
  ASSERT_EQ(::symlink((t.base + "/outside").c_str(), (t.store + "/Outside").c_str()), 0);
  // The relative target ".." resolves from Optics, so "up" leads back out of the folder it sits
  // in.
  ASSERT_EQ(::symlink("..", (t.store + "/Optics/up").c_str()), 0);
  // A FIFO is no regular file, and a blocking open of a FIFO for reading waits for a writer.
  // Refusing it is what lets this loop finish.
  ASSERT_EQ(::mkfifo((t.store + "/Optics/pipe.zov").c_str(), 0644), 0);
  TStoreFolder store;
  ASSERT_TRUE(store.Open(t.store));

  EXPECT_TRUE(store.OpenForReading(L"\\Optics\\lens.zov"));
  const std::wstring refused[] = {
      L"\\Optics\\link.zov",           L"\\Outside\\secret.txt",
      L"\\Optics\\up\\canary.txt",     L"\\..\\canary.txt",
      L"\\Optics\\..\\..\\canary.txt", L"/etc/passwd",
      L"\\Optics\\pipe.zov",           L"\\Optics",
      L"\\Optics\\missing.zov",        L"",
      L"\\Optics/../../canary.txt",
  };
  for (const std::wstring& path : refused) {
    EXPECT_FALSE(store.OpenForReading(path)) << std::string(path.begin(), path.end());
    struct stat st {};
    EXPECT_FALSE(store.StatFile(path, st)) << std::string(path.begin(), path.end());
  }
  std::string leaf;
  EXPECT_FALSE(store.OpenParent(L"\\Outside\\new.zov", leaf, true));
  // With creation off, a missing parent folder fails the call, and nothing is created on the way.
  EXPECT_FALSE(store.OpenParent(L"\\New\\x.zov", leaf, false));
  EXPECT_FALSE(Exists(t.store + "/New"));
  // With creation on, every missing folder down to the parent is made. The last name comes back in
  // `leaf` for the caller to open beside.
  EXPECT_TRUE(store.OpenParent(L"\\New\\Sub\\x.zov", leaf, true));
  EXPECT_EQ(leaf, "x.zov");
  EXPECT_TRUE(Exists(t.store + "/New/Sub"));
  EXPECT_FALSE(Exists(t.base + "/outside/new.zov"));
  t.ExpectOutsideUntouched();
}

// CreateTempFile makes a file in the given folder whose name IsTempFileName recognises. The name
// stays within 255 characters even for a 255-character leaf, so it cannot be the whole leaf plus a
// suffix.
TEST(StoreFolder, TemporaryFilesAreKnownByTheirNameAlone) {
  const TempStore t;
  const platform::UniqueFd folder(::open(t.store.c_str(), O_RDONLY | O_DIRECTORY));
  for (const std::string& leaf : {std::string("lens.zov"), std::string(255, 'a')}) {
    std::string temp;
    const platform::UniqueFd file = CreateTempFile(folder.Get(), leaf, temp);
    ASSERT_TRUE(file.Valid());
    EXPECT_LE(temp.size(), 255u);
    EXPECT_TRUE(IsTempFileName(temp)) << temp;
  }
  // These near misses show what the check requires: a leading dot, a non-empty leaf, the ".part-"
  // marker (".tmp-" fails), and eight lowercase digits as in 0a1b2c3d. Seven digits or uppercase
  // digits fail.
  for (const char* name : {".lens.zov", "lens.zov.part-0a1b2c3d", ".lens.zov.part-0a1b2c3", ".lens.zov.part-0A1B2C3D",
                           ".lens.zov.tmp-0a1b2c3d", ".part-0a1b2c3d"}) {
    EXPECT_FALSE(IsTempFileName(name)) << name;
  }
}

// Each course operation returns one protocol code per case. The cases run in order against one
// store, so earlier calls shape later ones.
TEST(StoreFolder, CourseOperationsAnswerTheProtocolCodes) {
  TempStore t;
  MakeFolder(t.store + "/Optics");
  MakeFolder(t.store + "/Full");
  MakeFile(t.store + "/Full/a.zov", "a");
  MakeFile(t.store + "/notes.zov", "n");
  // "Linked" is a link to the outside folder. Creation reports it as an existing file, removal as
  // no course, and deletion of it as a file in use. A path through it is not found.
  ASSERT_EQ(::symlink((t.base + "/outside").c_str(), (t.store + "/Linked").c_str()), 0);
  TStoreFolder store;
  ASSERT_TRUE(store.Open(t.store));

  // "OPTICS" and the second Vietnamese name collide with names that differ only in letter case, so
  // the existence check folds case beyond ASCII. A 300-character name reports its length rather
  // than a bad character.
  const struct {
    std::wstring name;
    int code;
  } creations[] = {
      {L"Mechanics", FS_OK},
      {L"Optics", FS_ERR_COURSE_EXISTS},
      {L"OPTICS", FS_ERR_COURSE_EXISTS},
      {L"notes.zov", FS_ERR_FILE_EXISTS},
      {L"Linked", FS_ERR_FILE_EXISTS},
      {L"..", FS_ERR_BAD_NAME},
      {L"a\\b", FS_ERR_BAD_NAME},
      {L"a/b", FS_ERR_BAD_NAME},
      {L"..\\..\\x", FS_ERR_BAD_NAME},
      {L"", FS_ERR_BAD_NAME},
      {L"CON", FS_ERR_BAD_NAME},
      {L"x.", FS_ERR_BAD_NAME},
      {std::wstring(300, L'a'), FS_ERR_NAME_TOO_LONG},
      {L"\u0110\u1ecba l\u00fd", FS_OK},
      {L"\u0111\u1ecbA L\u00dd", FS_ERR_COURSE_EXISTS},  // the same name in other letters' cases
  };
  // Order matters here. "Mechanics" is created first and removed in the next table, and the
  // mixed-case Vietnamese name is tried after its first spelling exists.
  for (const auto& c : creations) {
    EXPECT_EQ(store.CreateCourse(c.name), c.code) << std::string(c.name.begin(), c.name.end());
  }
  EXPECT_TRUE(DirectoryExists(t.store + "/Mechanics"));

  // Removal refuses a course that still holds a file. Every other unusable name answers
  // COURSE_NOT_FOUND rather than BAD_NAME: empty, dots, a separator, a plain file or a link.
  const struct {
    std::wstring name;
    int code;
  } removals[] = {
      {L"Full", FS_ERR_COURSE_NOT_EMPTY},
      {L"Missing", FS_ERR_COURSE_NOT_FOUND},
      {L"", FS_ERR_COURSE_NOT_FOUND},
      {L".", FS_ERR_COURSE_NOT_FOUND},
      {L"..", FS_ERR_COURSE_NOT_FOUND},
      {L"..\\store", FS_ERR_COURSE_NOT_FOUND},
      {L"notes.zov", FS_ERR_COURSE_NOT_FOUND},
      {L"Linked", FS_ERR_COURSE_NOT_FOUND},
      {L"Mechanics", FS_OK},
  };
  for (const auto& c : removals) {
    EXPECT_EQ(store.RemoveCourse(c.name), c.code) << std::string(c.name.begin(), c.name.end());
  }
  // Mechanics is gone, while Full keeps its file and the store folder still stands, so the
  // "..\\store" case removed nothing.
  EXPECT_FALSE(Exists(t.store + "/Mechanics"));
  EXPECT_TRUE(Exists(t.store + "/Full/a.zov"));
  EXPECT_TRUE(DirectoryExists(t.store));

  // The same file is deleted twice. The first call removes it, so the second answers
  // FILE_NOT_FOUND. A folder, or a link to one, answers FILE_IN_USE.
  const struct {
    std::wstring path;
    int code;
  } deletions[] = {
      {L"", FS_ERR_FILE_NOT_FOUND},
      {L"\\", FS_ERR_FILE_NOT_FOUND},
      {L"\\Optics", FS_ERR_FILE_IN_USE},  // a folder is no file to delete
      {L"\\Linked", FS_ERR_FILE_IN_USE},
      {L"\\..\\canary.txt", FS_ERR_FILE_NOT_FOUND},
      {L"\\Linked\\secret.txt", FS_ERR_FILE_NOT_FOUND},
      {L"\\Full\\missing.zov", FS_ERR_FILE_NOT_FOUND},
      {L"\\Full\\a.zov", FS_OK},
      {L"\\Full\\a.zov", FS_ERR_FILE_NOT_FOUND},
  };
  for (const auto& c : deletions) {
    EXPECT_EQ(store.DeleteFile(c.path), c.code) << std::string(c.path.begin(), c.path.end());
  }
  // Optics survived the attempt to delete it as a file.
  EXPECT_TRUE(DirectoryExists(t.store + "/Optics"));
  t.ExpectOutsideUntouched();
}

// FindFile starts a search without making any entry current. Each FindNextFile then makes the next
// entry current and returns whether another follows. The expected list also fixes the order: the
// two dot entries first, then a.zov before b.txt.
TEST(FileFind, EnumeratesWithTheLookAheadLoop) {
  TempStore t;
  MakeFile(t.store + "/a.zov", "12345");
  MakeFile(t.store + "/b.txt", "");
  // Only a.zov's time is pinned. b.txt is checked for its name alone.
  SetWriteTime(t.store + "/a.zov", 1700000000);
  CFileFindEx find;
  ASSERT_TRUE(find.FindFile(t.store + "/*"));
  EXPECT_EQ(find.GetFileName(), "");  // nothing current before the first step
  std::vector<std::string> seen;
  bool more = true;
  while (more) {
    more = find.FindNextFile();
    seen.push_back(find.GetFileName());
    if (find.GetFileName() == "a.zov") {
      EXPECT_EQ(find.GetFilePath(), t.store + "/a.zov");
      EXPECT_EQ(find.GetLength(), 5);
      EXPECT_FALSE(find.IsDirectory());
      EXPECT_TRUE(find.MatchesMask(FILE_ATTRIBUTE_NORMAL));
      std::time_t written = 0;
      EXPECT_TRUE(find.GetLastWriteTime(written));
      EXPECT_EQ(written, 1700000000);
      // The pointer form counts the same instant as a 64-bit number. (1700000000 + 11644473600) ×
      // 10000000 = 133444736000000000.
      std::int64_t fileTime = 0;
      EXPECT_TRUE(find.GetLastWriteTime(&fileTime));
      EXPECT_EQ(fileTime, (1700000000LL + 11644473600LL) * 10000000LL);
    }
    // The dot entries report themselves as directories.
    if (find.IsDots()) {
      EXPECT_TRUE(find.MatchesMask(FILE_ATTRIBUTE_DIRECTORY));
    }
  }
  // The last entry arrives with the call that said nothing follows, and stays current.
  EXPECT_EQ(seen, (std::vector<std::string>{".", "..", "a.zov", "b.txt"}));
  EXPECT_EQ(find.GetFileName(), "b.txt");
  EXPECT_FALSE(find.FindNextFile());

  // A "*.zov" pattern filters the entries, so its first current entry is a.zov with no dot entries
  // before it.
  ASSERT_TRUE(find.FindFile(t.store + "/*.zov"));
  find.FindNextFile();
  EXPECT_EQ(find.GetFileName(), "a.zov");
  ASSERT_TRUE(find.FindFile(t.store + "/*.*"));  // every name, as on the system this came from
  int count = 0;
  // The count rises once per FindNextFile, including the final call that returns false. Four calls
  // therefore mean four entries: both dots and both files.
  for (bool next = true; next; ++count) next = find.FindNextFile();
  EXPECT_EQ(count, 4);

  // A folder looked up by its own path is the one entry found.
  SetWriteTime(t.store, 1600000000);
  // Without a wildcard, a folder path finds that folder as the single entry. FindNextFile returns
  // false at once yet makes it current, named by its last component and carrying the time set just
  // above.
  ASSERT_TRUE(find.FindFile(t.store));
  EXPECT_FALSE(find.FindNextFile());
  EXPECT_TRUE(find.IsDirectory());
  EXPECT_FALSE(find.IsDots());
  EXPECT_EQ(find.GetFileName(), "store");
  std::time_t written = 0;
  EXPECT_TRUE(find.GetLastWriteTime(written));
  EXPECT_EQ(written, 1600000000);

  // A failed FindFile, with or without a wildcard, leaves no current entry. The name is empty, the
  // length zero, and both time getters fail, the pointer form even when handed a null pointer.
  EXPECT_FALSE(find.FindFile(t.store + "/missing*"));
  EXPECT_FALSE(find.FindFile(t.store + "/missing"));
  EXPECT_EQ(find.GetFileName(), "");
  EXPECT_EQ(find.GetLength(), 0);
  EXPECT_FALSE(find.GetLastWriteTime(written));
  EXPECT_FALSE(find.GetLastWriteTime(nullptr));
}

TEST(FileFind, LengthsAreSixtyFourBitsAndLinksAreNotFollowed) {
  TempStore t;
  // 4 << 30 plus 10 is 4294967306 bytes, which would wrap to 10 in 32 bits. Making the file sparse
  // keeps the test from writing it.
  MakeSparseFile(t.store + "/big.zov", (4LL << 30) + 10);
  ASSERT_EQ(::symlink((t.base + "/outside").c_str(), (t.store + "/link").c_str()), 0);
  CFileFindEx find;
  ASSERT_TRUE(find.FindFile(t.store + "/big.zov"));
  find.FindNextFile();
  EXPECT_EQ(find.GetLength(), (4LL << 30) + 10);
  // The link is reported as itself, not followed. It is no directory even though its target is
  // one, and it matches FILE_ATTRIBUTE_REPARSE_POINT.
  ASSERT_TRUE(find.FindFile(t.store + "/link"));
  find.FindNextFile();
  EXPECT_FALSE(find.IsDirectory());
  EXPECT_TRUE(find.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT));

  // The root is the pattern before its last "/": "/" itself when that is the first character,
  // nothing when there is none (the path is then the bare name).
  ASSERT_TRUE(find.FindFile("/*"));
  EXPECT_EQ(find.GetRoot(), "/");
  find.FindNextFile();
  // The path joins root and name without doubling the slash when the root is "/".
  EXPECT_EQ(find.GetFilePath(), "/" + find.GetFileName());
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(t.store.c_str()), 0);
  // The working directory changes only around FindFile and the first step, and is restored before
  // the ASSERT on `found`. A failure therefore cannot leave later tests running inside the store.
  const bool found = find.FindFile("big*");
  find.FindNextFile();
  ASSERT_EQ(::chdir(saved), 0);
  ASSERT_TRUE(found);
  EXPECT_EQ(find.GetRoot(), "");
  EXPECT_EQ(find.GetFilePath(), "big.zov");
}

// DirectoryExists accepts a trailing slash and refuses a file. CreateDirectoryPath makes every
// missing level and succeeds on a folder that already exists. It fails below a file, for a
// 5000-character name, and for an empty path.
TEST(FileFind, FolderOperations) {
  TempStore t;
  EXPECT_TRUE(DirectoryExists(t.store + "/"));
  EXPECT_FALSE(DirectoryExists(t.base + "/canary.txt"));
  EXPECT_TRUE(CreateDirectoryPath(t.store + "/a/b/c/"));
  EXPECT_TRUE(DirectoryExists(t.store + "/a/b/c"));
  EXPECT_TRUE(CreateDirectoryPath(t.store + "/a/b"));
  EXPECT_FALSE(CreateDirectoryPath(t.base + "/canary.txt/x"));
  EXPECT_FALSE(CreateDirectoryPath(t.store + "/" + std::string(5000, 'x')));
  EXPECT_FALSE(CreateDirectoryPath(""));
}

}  // namespace
