// Chunked transfers on real files: reading by chunks with shared readers, writing through a
// temporary file renamed at the last chunk, failures that leave nothing, the idle sweep on the
// test clock, and the buffer pool (also under threads). The messages that carry the chunks are in
// fileshare_msg_test.cpp.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/narrow_text.h"
#include "platform/core/timers.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/file_find.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/store_folder.h"
#include "tests/shared/fileshare/store_fixture.h"

namespace {

using namespace store_fixture;

std::string Pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 251);
  return bytes;
}

TFileBlock Block(const std::wstring& filename, int index, int csize = 0) {
  TFileBlock block;
  block.filename = filename;
  block.index = index;
  block.csize = csize;
  return block;
}

// The names in a folder, hidden temporary files included.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  const platform::UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY));
  ReadFolderNames(fd.Get(), 1000, names);
  return names;
}

class ChunkFileTest : public ::testing::Test {
 protected:
  ChunkFileTest() {
    pool.Init(4, 256 * 1024);
    MakeFolder(t.store + "/Optics");
    store.Open(t.store);
  }
  ~ChunkFileTest() override {
    table.CloseAll();
    EXPECT_EQ(pool.InUse(), 0);
  }
  // Uploads `bytes` in chunks as a client does; true when every chunk was stored.
  bool Upload(const std::wstring& path, const std::string& bytes, const std::string& owner = {}) {
    for (int index = 0;; ++index) {
      const std::size_t offset = static_cast<std::size_t>(index) * kChunkSize;
      const int csize = static_cast<int>(std::min<std::size_t>(kChunkSize, bytes.size() - offset));
      if (!WriteFileBlock(table, Block(path, index, csize), bytes.data() + offset, owner)) return false;
      if (csize < kChunkSize) return true;
    }
  }
  std::vector<int> ReadSizes(const std::wstring& path, int count) {
    std::vector<int> sizes;
    for (int index = 0; index < count; ++index) {
      TFileBlock block = Block(path, index);
      if (!ReadFileBlock(table, block, buffer.data())) break;
      sizes.push_back(block.csize);
    }
    return sizes;
  }

  TempStore t;
  TBufferPool pool;
  TStoreFolder store;
  TChunkTable table{&store, pool};
  std::string buffer = std::string(kChunkSize, '\0');
};

TEST_F(ChunkFileTest, ReadsByChunksAndClosesAfterTheShortOne) {
  MakeFile(t.store + "/Optics/a.zov", Pattern(100000, 'a'));
  MakeFile(t.store + "/Optics/exact.zov", Pattern(131072, 'e'));
  EXPECT_EQ(ReadSizes(L"\\Optics\\a.zov", 2), (std::vector<int>{65536, 34464}));
  EXPECT_TRUE(table.readFiles.empty());
  EXPECT_EQ(ReadSizes(L"\\Optics\\exact.zov", 3), (std::vector<int>{65536, 65536, 0}));
  EXPECT_TRUE(table.readFiles.empty());

  TFileBlock block = Block(L"\\Optics\\exact.zov", 1);
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data()));
  EXPECT_EQ(block.total, 131072);
  EXPECT_EQ(buffer.substr(0, 65536), Pattern(131072, 'e').substr(65536));
  block = Block(L"\\Optics\\exact.zov", 3);
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data()));
  EXPECT_EQ(block.csize, -65536);
  EXPECT_EQ(table.readFiles.size(), 1u);  // past the end: the file stays open

  // Refused: the block is untouched and nothing is opened.
  for (TFileBlock bad : {Block(L"\\Optics\\missing.zov", 0), Block(L"\\..\\canary.txt", 0),
                         Block(L"\\Optics\\a.zov", -1), Block(L"\\Optics", 0)}) {
    bad.csize = 7;
    EXPECT_FALSE(ReadFileBlock(table, bad, buffer.data()));
    EXPECT_EQ(bad.csize, 7);
  }
  for (int bsize : {0, -1, 65537, 1000000000}) {
    TFileBlock bad = Block(L"\\Optics\\a.zov", 0);
    bad.bsize = bsize;
    EXPECT_FALSE(ReadFileBlock(table, bad, buffer.data())) << bsize;
  }
  EXPECT_EQ(table.readFiles.size(), 1u);
}

TEST_F(ChunkFileTest, TwoReadersShareOneFileUntilBothAreDone) {
  MakeFile(t.store + "/Optics/a.zov", Pattern(100000, 'a'));
  const std::wstring path = L"\\Optics\\a.zov";
  TFileBlock first = Block(path, 0);
  TFileBlock second = Block(path, 0);
  ASSERT_TRUE(ReadFileBlock(table, first, buffer.data()));
  ASSERT_TRUE(ReadFileBlock(table, second, buffer.data()));
  EXPECT_EQ(table.readFiles.size(), 1u);
  first.index = 1;
  ASSERT_TRUE(ReadFileBlock(table, first, buffer.data()));
  EXPECT_EQ(first.csize, 34464);
  EXPECT_EQ(table.readFiles.size(), 1u);
  second.index = 1;
  ASSERT_TRUE(ReadFileBlock(table, second, buffer.data()));
  EXPECT_TRUE(table.readFiles.empty());
}

TEST_F(ChunkFileTest, OffsetsAreSixtyFourBits) {
  MakeSparseFile(t.store + "/Optics/huge.zov", (5LL << 30) + 100);
  TFileBlock block = Block(L"\\Optics\\huge.zov", 81920);  // 5 GiB in
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data()));
  EXPECT_EQ(block.csize, 100);
  EXPECT_EQ(block.total, (5LL << 30) + 100);
  block = Block(L"\\Optics\\huge.zov", 2147483647);
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data()));
  EXPECT_LT(block.csize, 0);
}

TEST_F(ChunkFileTest, UploadsAppearWholeWithTheirLastChunk) {
  const std::string bytes = Pattern(200000, 'u');
  const std::wstring path = L"\\Optics\\up.zov";
  ASSERT_TRUE(WriteFileBlock(table, Block(path, 0, kChunkSize), bytes.data()));
  ASSERT_TRUE(WriteFileBlock(table, Block(path, 1, kChunkSize), bytes.data() + kChunkSize));
  EXPECT_FALSE(Exists(t.store + "/Optics/up.zov"));  // only a hidden temporary file so far
  EXPECT_EQ(Names(t.store + "/Optics").size(), 1u);
  ASSERT_TRUE(WriteFileBlock(table, Block(path, 2, kChunkSize), bytes.data() + 2 * kChunkSize));
  ASSERT_TRUE(WriteFileBlock(table, Block(path, 3, 200000 - 3 * kChunkSize), bytes.data() + 3 * kChunkSize));
  EXPECT_EQ(Read(t.store + "/Optics/up.zov"), bytes);
  EXPECT_EQ(Names(t.store + "/Optics"), (std::vector<std::string>{"up.zov"}));
  EXPECT_TRUE(table.writeFiles.empty());

  // An exact multiple ends with an empty chunk; a later upload of the name replaces the content.
  ASSERT_TRUE(Upload(path, Pattern(131072, 'v')));
  EXPECT_EQ(Read(t.store + "/Optics/up.zov"), Pattern(131072, 'v'));
  ASSERT_TRUE(Upload(path, ""));
  EXPECT_EQ(Read(t.store + "/Optics/up.zov"), "");
  EXPECT_EQ(Names(t.store + "/Optics"), (std::vector<std::string>{"up.zov"}));
}

TEST_F(ChunkFileTest, AnUploadThatCannotBeStoredLeavesNothing) {
  MakeFile(t.store + "/Optics/old.zov", "old");
  const std::string bytes = Pattern(3 * kChunkSize, 'x');
  const std::wstring path = L"\\Optics\\old.zov";
  const struct {
    const char* what;
    std::vector<TFileBlock> chunks;
  } cases[] = {
      {"a chunk out of order", {Block(path, 0, kChunkSize), Block(path, 2, kChunkSize)}},
      {"a repeated chunk", {Block(path, 0, kChunkSize), Block(path, 1, kChunkSize), Block(path, 1, 5)}},
      {"no first chunk", {Block(path, 5, 10)}},
      {"a negative size", {Block(path, 0, kChunkSize), Block(path, 1, -5)}},
      {"more than a chunk", {Block(path, 0, kChunkSize + 1)}},
  };
  for (const auto& c : cases) {
    bool stored = true;
    for (const TFileBlock& chunk : c.chunks) stored = WriteFileBlock(table, chunk, bytes.data());
    EXPECT_FALSE(stored) << c.what;
    EXPECT_TRUE(table.writeFiles.empty()) << c.what;
    EXPECT_EQ(Names(t.store + "/Optics"), (std::vector<std::string>{"old.zov"})) << c.what;
    EXPECT_EQ(Read(t.store + "/Optics/old.zov"), "old") << c.what;
  }
  // Nowhere to go: no folder is made for an upload, and no path leaves the store.
  EXPECT_FALSE(Upload(L"\\Newcourse\\a.zov", "x"));
  EXPECT_FALSE(Exists(t.store + "/Newcourse"));
  EXPECT_FALSE(Upload(L"\\..\\canary.txt", "x"));
  EXPECT_FALSE(Upload(L"\\Optics", "x"));
  EXPECT_TRUE(DirectoryExists(t.store + "/Optics"));
  // Beyond the size limit.
  table.maxFileSize = 2 * kChunkSize;
  EXPECT_FALSE(Upload(path, bytes));
  EXPECT_EQ(Read(t.store + "/Optics/old.zov"), "old");
  t.ExpectOutsideUntouched();
}

TEST_F(ChunkFileTest, AFailedWriteIsReportedAndLeavesTheOldFileWhole) {
  MakeFile(t.store + "/Optics/old.zov", "old");
  const std::string bytes = Pattern(300000, 'w');
  // The file-size limit makes the writes fail as a full disk would, wherever the stream buffer
  // happens to flush: within a chunk, or only at the end.
  for (unsigned long limit : {1000ul, 70000ul, 290000ul}) {
    EXPECT_FALSE(testing_support::WithFileSizeLimit(limit, [&] { return Upload(L"\\Optics\\old.zov", bytes); }))
        << limit;
    EXPECT_EQ(Read(t.store + "/Optics/old.zov"), "old") << limit;
    EXPECT_EQ(Names(t.store + "/Optics"), (std::vector<std::string>{"old.zov"})) << limit;
    EXPECT_TRUE(table.writeFiles.empty());
  }
}

TEST_F(ChunkFileTest, ADownloadKeepsReadingTheOldContentWhileAnUploadReplacesIt) {
  const std::wstring path = L"\\Optics\\lens.zov";
  const std::string before = Pattern(100000, 'a');
  const std::string after = Pattern(70000, 'b');
  MakeFile(t.store + "/Optics/lens.zov", before);
  TFileBlock download = Block(path, 0);
  ASSERT_TRUE(ReadFileBlock(table, download, buffer.data()));
  std::string received = buffer.substr(0, static_cast<std::size_t>(download.csize));

  ASSERT_TRUE(Upload(path, after));
  EXPECT_EQ(Read(t.store + "/Optics/lens.zov"), after);

  download.index = 1;
  ASSERT_TRUE(ReadFileBlock(table, download, buffer.data()));
  received += buffer.substr(0, static_cast<std::size_t>(download.csize));
  EXPECT_EQ(received, before);
  // The next download reads what is there now.
  EXPECT_EQ(ReadSizes(path, 2), (std::vector<int>{65536, 4464}));
}

TEST_F(ChunkFileTest, ADownloadThatStartsReadsTheFileAsItIsNowWhileOneUnderWayKeepsItsOwn) {
  const std::wstring path = L"\\Optics\\lens.zov";
  const std::string before = Pattern(100000, 'a');
  MakeFile(t.store + "/Optics/lens.zov", before);
  TFileBlock early = Block(path, 0);
  ASSERT_TRUE(ReadFileBlock(table, early, buffer.data(), "early"));

  // Rewritten in place (a hand in the folder, not an upload): the same file, grown.
  const std::string edited = Pattern(140000, 'e');
  MakeFile(t.store + "/Optics/lens.zov", edited);
  TFileBlock late = Block(path, 0);
  ASSERT_TRUE(ReadFileBlock(table, late, buffer.data(), "late"));
  EXPECT_EQ(late.total, 140000);
  EXPECT_EQ(table.readFiles.size(), 2u);
  early.index = 1;
  ASSERT_TRUE(ReadFileBlock(table, early, buffer.data(), "early"));
  EXPECT_EQ(early.csize, 100000 - 65536);  // the length it started with
  EXPECT_EQ(table.readFiles.size(), 1u);

  // Deleted: nothing more starts on it.
  ASSERT_EQ(::unlink((t.store + "/Optics/lens.zov").c_str()), 0);
  TFileBlock gone = Block(path, 0);
  EXPECT_FALSE(ReadFileBlock(table, gone, buffer.data(), "other"));
  late.index = 1;
  ASSERT_TRUE(ReadFileBlock(table, late, buffer.data(), "late"));
  EXPECT_EQ(late.csize, 65536);
}

TEST_F(ChunkFileTest, OneUploadOfANameAtATime) {
  const std::wstring path = L"\\Optics\\shared.zov";
  const std::string mine = Pattern(kChunkSize + 10, 'm');
  ASSERT_TRUE(WriteFileBlock(table, Block(path, 0, kChunkSize), mine.data(), "peer A"));
  EXPECT_FALSE(WriteFileBlock(table, Block(path, 0, kChunkSize), mine.data(), "peer B"));
  ASSERT_TRUE(WriteFileBlock(table, Block(path, 1, 10), mine.data() + kChunkSize, "peer A"));
  EXPECT_EQ(Read(t.store + "/Optics/shared.zov"), mine);
}

TEST_F(ChunkFileTest, AChunkReadAheadServesOnlyTheVeryFileAndChunkItWasReadFrom) {
  const std::wstring path = L"\\Optics\\a.zov";
  const std::string old = Pattern(300000, 'o');
  const std::string fresh = Pattern(300000, 'f');
  MakeFile(t.store + "/Optics/a.zov", old);
  auto chunkOf = [](const std::string& bytes, int index) { return bytes.substr(index * kChunkSize, kChunkSize); };
  TFileBlock block = Block(path, 0);
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data(), "A"));
  std::string ahead(kChunkSize, '\0');
  TChunkAhead chunk;
  ASSERT_TRUE(ReadAhead(table, block, ahead.data(), "A", chunk));
  EXPECT_EQ(ahead, chunkOf(old, 1));
  // The request finds the chunk read: nothing is read into the buffer again.
  std::string marked(kChunkSize, 'z');
  block.index = 1;
  ASSERT_TRUE(ReadFileBlock(table, block, marked.data(), "A", &chunk));
  EXPECT_EQ(block.csize, kChunkSize);
  EXPECT_EQ(marked, std::string(kChunkSize, 'z'));
  // Another chunk than the one read ahead is read as ever.
  block.index = 3;
  ASSERT_TRUE(ReadFileBlock(table, block, marked.data(), "A", &chunk));
  EXPECT_EQ(marked, chunkOf(old, 3));

  // B reads without having started at chunk 0, so it reads whatever file is at the path. Its
  // chunk read ahead is of the old file; when another file has taken the path by its request, it
  // gets the new file's bytes, as it would have without a read ahead.
  block = Block(path, 1);
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data(), "B"));
  ASSERT_TRUE(ReadAhead(table, block, ahead.data(), "B", chunk));
  MakeFile(t.base + "/fresh.zov", fresh);
  ASSERT_EQ(std::rename((t.base + "/fresh.zov").c_str(), (t.store + "/Optics/a.zov").c_str()), 0);
  TFileBlock started = Block(path, 0);
  ASSERT_TRUE(ReadFileBlock(table, started, buffer.data(), "C"));
  EXPECT_EQ(buffer, chunkOf(fresh, 0));
  block.index = 2;
  ASSERT_TRUE(ReadFileBlock(table, block, ahead.data(), "B", &chunk));
  EXPECT_EQ(ahead, chunkOf(fresh, 2));
  // A goes on with the file it started on.
  block.index = 4;
  ASSERT_TRUE(ReadFileBlock(table, block, buffer.data(), "A"));
  EXPECT_EQ(buffer.substr(0, block.csize), old.substr(4 * kChunkSize));
  // Past the last chunk there is nothing to read ahead.
  EXPECT_FALSE(ReadAhead(table, block, ahead.data(), "A", chunk));
}

TEST_F(ChunkFileTest, AbandonedEntriesCloseAfterTheIdleTime) {
  platform::testclock::Enable(true);
  MakeFile(t.store + "/Optics/a.zov", Pattern(100000, 'a'));
  TFileBlock download = Block(L"\\Optics\\a.zov", 0);
  ASSERT_TRUE(ReadFileBlock(table, download, buffer.data()));
  const std::string bytes = Pattern(kChunkSize, 'x');
  ASSERT_TRUE(WriteFileBlock(table, Block(L"\\Optics\\half.zov", 0, kChunkSize), bytes.data()));
  EXPECT_EQ(pool.InUse(), 1);  // the upload's; a download reads straight into the caller's buffer
  platform::testclock::Advance(1500);
  EXPECT_EQ(table.CloseIdle(2000), 0u);
  ASSERT_TRUE(WriteFileBlock(table, Block(L"\\Optics\\half.zov", 1, kChunkSize), bytes.data()));
  platform::testclock::Advance(600);
  EXPECT_EQ(table.CloseIdle(2000), 1u);  // the download, untouched for 2.1 s
  EXPECT_EQ(table.writeFiles.size(), 1u);
  platform::testclock::Advance(2000);
  EXPECT_EQ(table.CloseIdle(2000), 1u);
  platform::testclock::Enable(false);
  EXPECT_TRUE(table.readFiles.empty());
  EXPECT_TRUE(table.writeFiles.empty());
  EXPECT_EQ(pool.InUse(), 0);
  EXPECT_EQ(Names(t.store + "/Optics"), (std::vector<std::string>{"a.zov"}));
}

TEST_F(ChunkFileTest, TheTablesAreBounded) {
  table.maxReadFiles = 2;
  for (const char* name : {"a.zov", "b.zov", "c.zov"}) {
    MakeFile(t.store + "/Optics/" + name, Pattern(100000, 'a'));
    TFileBlock block = Block(AnsiToWide(std::string("\\Optics\\") + name), 0);
    ASSERT_TRUE(ReadFileBlock(table, block, buffer.data()));
  }
  EXPECT_EQ(table.readFiles.size(), 2u);
  EXPECT_EQ(table.readFiles.count(L"\\Optics\\a.zov"), 0u);  // the least recently used went
  // More uploads under way than pool blocks: the rest are written without one.
  const std::string bytes = Pattern(kChunkSize + 10, 'w');
  auto upload = [](int i) { return AnsiToWide("\\Optics\\w" + std::to_string(i) + ".zov"); };
  for (int i = 0; i < 6; ++i) ASSERT_TRUE(WriteFileBlock(table, Block(upload(i), 0, kChunkSize), bytes.data()));
  EXPECT_EQ(pool.InUse(), 4);
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(WriteFileBlock(table, Block(upload(i), 1, 10), bytes.data() + kChunkSize));
    EXPECT_EQ(Read(t.store + "/Optics/w" + std::to_string(i) + ".zov"), bytes);
  }
}

TEST_F(ChunkFileTest, WithoutAStoreLocalFilesAreReadAsTheyStand) {
  TChunkTable local(nullptr, pool);
  MakeFile(t.base + "/source.zov", Pattern(70000, 's'));
  ASSERT_EQ(::mkfifo((t.base + "/pipe").c_str(), 0644), 0);
  TFileBlock block = Block(AnsiToWide(t.base + "/source.zov"), 1);
  ASSERT_TRUE(ReadFileBlock(local, block, buffer.data()));
  EXPECT_EQ(block.csize, 70000 - 65536);
  for (const std::string& path : {t.base + "/pipe", t.base, t.base + "/missing"}) {
    TFileBlock bad = Block(AnsiToWide(path), 0);
    EXPECT_FALSE(ReadFileBlock(local, bad, buffer.data())) << path;
  }
  EXPECT_FALSE(WriteFileBlock(local, Block(AnsiToWide(t.base + "/x"), 0, 1), "x"));
  // A client's downloads make the course's folder below its own folder.
  TStoreFolder received;
  MakeFolder(t.base + "/recv");
  ASSERT_TRUE(received.Open(t.base + "/recv"));
  TChunkTable downloads(&received, pool);
  downloads.createFolders = true;
  ASSERT_TRUE(WriteFileBlock(downloads, Block(L"\\Optics\\Part 1\\a.zov", 0, 3), "abc"));
  EXPECT_EQ(Read(t.base + "/recv/Optics/Part 1/a.zov"), "abc");
}

TEST(BufferPool, TakesFromTheHintAndWrapsAround) {
  TBufferPool pool;
  EXPECT_EQ(pool.Take(), nullptr);
  ASSERT_TRUE(pool.Init(50, 1024));
  EXPECT_TRUE(pool.Init(10, 10));  // only the first call allocates
  EXPECT_EQ(pool.BlockSize(), 1024);
  char* b0 = pool.Take();
  char* b1 = pool.Take();
  char* b2 = pool.Take();
  EXPECT_EQ(b1 - b0, 1024);
  EXPECT_EQ(b2 - b0, 2048);
  ASSERT_TRUE(pool.Give(b0));
  EXPECT_EQ(pool.Take(), b0);
  EXPECT_EQ(pool.Take(), b0 + 3 * 1024);
  std::vector<char*> rest;
  while (char* b = pool.Take()) rest.push_back(b);
  EXPECT_EQ(rest.size(), 46u);  // all 50 lent
  ASSERT_TRUE(pool.Give(b2));
  EXPECT_EQ(pool.Take(), b2);
  // A free block below the hint is found by wrapping around.
  ASSERT_TRUE(pool.Give(b1));
  ASSERT_TRUE(pool.Give(rest.back()));
  EXPECT_EQ(pool.Take(), rest.back());
  EXPECT_EQ(pool.Take(), b1);
  EXPECT_FALSE(pool.Give(b0 + 1));
  EXPECT_FALSE(pool.Give(b0 + 50 * 1024));
  EXPECT_FALSE(pool.Free());  // blocks are still lent
}

TEST(BufferPool, NoBlockIsLentTwiceAcrossThreads) {
  TBufferPool pool;
  ASSERT_TRUE(pool.Init(8, 64));
  std::atomic<bool> clash{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, &clash, t] {
      for (int i = 0; i < 20000; ++i) {
        char* block = pool.Take();
        if (block == nullptr) continue;
        block[0] = static_cast<char>(t);
        for (int k = 0; k < 10; ++k) {
          if (block[0] != static_cast<char>(t)) clash = true;
        }
        pool.Give(block);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_FALSE(clash);
  EXPECT_EQ(pool.InUse(), 0);
  EXPECT_TRUE(pool.Free());
}

}  // namespace
