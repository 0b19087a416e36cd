#pragma once
// Files that cross the network in chunks of 64 KiB, kept open across their chunks.
//
// Chunk i covers bytes i x bsize onwards; a chunk shorter than bsize (possibly empty) is the
// last, so a file of an exact multiple of 64 KiB ends with an empty chunk. Reads and writes keep
// tables of their own, keyed by the path exactly as it arrived: a download and an upload of one
// name never share a stream. A write goes into a temporary file beside the target, every write
// checked, and is renamed over the target with its last chunk, so a reader that opened the old
// file keeps reading the old content and a failed upload leaves nothing. Readers of one file
// share its stream, but a download that starts (at chunk 0) reads the file that is at the path
// now: when that is no longer the open one, the open one is kept only for the downloads already
// under way on it, each found again by its reader's identity. Entries a peer abandons are closed
// after an idle time. Offsets are 64-bit.
//
// A table and its files belong to one thread (the server thread, or one client thread); the
// buffer pool is shared by every thread of the process and locks.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/unique_fd.h"

struct TFileBlock;
class TStoreFolder;

// Large blocks lent to files open for writing as their stream buffers, allocated once.
class TBufferPool {
 public:
  TBufferPool() = default;
  ~TBufferPool();
  TBufferPool(const TBufferPool&) = delete;
  TBufferPool& operator=(const TBufferPool&) = delete;

  // The process's pool (Pellune: 50 blocks of 1310720 bytes; Quenvar: 20 of 327680).
  static TBufferPool& Instance();

  // Allocates the blocks; does nothing when they exist. False when they cannot be allocated.
  bool Init(int count, int blockSize);
  // A free block, searched from the hint upward and then from the start; null when none is free.
  char* Take();
  // Gives a block back; it is the next one taken. False for a pointer that is no block.
  bool Give(char* block);
  int BlockSize() const;
  int InUse() const;
  // Releases the blocks, unless some are still lent (false then: a stream still uses them).
  bool Free();

 private:
  mutable std::mutex lock_;
  std::unique_ptr<char[]> base_;
  int blockSize_ = 0;
  int count_ = 0;
  std::vector<unsigned char> inUse_;
  int hint_ = 0;
};

// One open file of a transfer.
class TChunkFile {
 public:
  explicit TChunkFile(TBufferPool& pool) : pool_(pool) {}
  ~TChunkFile();
  TChunkFile(const TChunkFile&) = delete;
  TChunkFile& operator=(const TChunkFile&) = delete;

  // Reading: takes an open regular file.
  bool OpenRead(platform::UniqueFd file);
  // Reading: whether `st` (of the file at the path now) is the file this one opened, unchanged.
  bool IsFile(const struct stat& st) const;
  // Writing: creates a temporary file in `folder` that becomes `leaf` when committed.
  bool OpenWrite(platform::UniqueFd folder, const std::string& leaf);

  // A reader that started at chunk 0 (readers without an identity are counted, not told apart).
  void AddRef(const std::string& reader) { readers.push_back(reader); }
  // Takes the reader off; true when none is left.
  bool Release(const std::string& reader);
  bool ReadBy(const std::string& reader) const;
  bool Seek(std::int64_t pos);
  std::size_t Read(void* buffer, std::size_t n);
  // All n bytes or false.
  bool Write(const void* data, std::size_t n);
  // Reading: closes. Writing: flushes, syncs, closes and renames the temporary file over the
  // target; false when any of it failed, and the temporary file is then gone.
  bool Close();
  // Writing abandoned: the temporary file is removed, the target untouched.
  void Discard();
  bool Failed() const;

  int readMode = 1;
  std::vector<std::string> readers;  // those that started at chunk 0 and have not finished
  bool replaced = false;             // reading: another file took the path; only `readers` go on
  std::int64_t size = 0;             // the length when opened for reading; bytes written so far
  int nextIndex = 0;                 // writing: the chunk expected next
  std::uint64_t serial = 0;          // reading: no other file opened in the process has it
  std::uint64_t lastUseMs = 0;       // platform::ClockMs() of the last chunk
  std::string owner;                 // writing: who started the upload
  bool sync = true;                  // writing: the data reaches the disk before the rename

 private:
  void CloseStream();

  TBufferPool& pool_;
  platform::UniqueFd readFd_;  // reading
  std::int64_t position_ = 0;  // reading: where the next Read starts
  std::FILE* file_ = nullptr;  // writing
  dev_t device_ = 0;
  ino_t inode_ = 0;
  struct timespec modified_ {};
  char* block_ = nullptr;
  platform::UniqueFd folder_;
  std::string leaf_;
  std::string temp_;
  bool failed_ = false;
};

// The open files of one server or one client connection. Paths are opened below `store` (the
// server's storage folder, or the client's folder for a server); without a store, read paths
// are local paths used as they stand (the files a client uploads) and nothing can be written.
class TChunkTable {
 public:
  explicit TChunkTable(const TStoreFolder* store = nullptr, TBufferPool& pool = TBufferPool::Instance())
      : store_(store), pool_(pool) {}
  ~TChunkTable();

  void SetStore(const TStoreFolder* store) { store_ = store; }
  const TStoreFolder* Store() const { return store_; }
  TBufferPool& Pool() const { return pool_; }

  // Closes the entries untouched for `idleMs` (an abandoned upload leaves nothing); how many.
  std::size_t CloseIdle(std::uint64_t idleMs);
  // Closes everything, abandoning unfinished uploads.
  void CloseAll();

  // A path has one current read entry and, while downloads of an older file there go on, the
  // replaced ones they read.
  std::multimap<std::wstring, std::unique_ptr<TChunkFile>> readFiles;
  std::map<std::wstring, std::unique_ptr<TChunkFile>> writeFiles;
  std::size_t maxReadFiles = 256;  // beyond: the least recently used is closed
  std::size_t maxWriteFiles = 64;
  std::int64_t maxFileSize = 512LL << 20;  // a written file never grows beyond
  bool createFolders = false;              // a client's downloads make their course's folder
  bool syncOnCommit = true;                // a client's downloads can be fetched again: no sync

 private:
  const TStoreFolder* store_;
  TBufferPool& pool_;
};

// A chunk read before it was asked for: the one after a chunk just served, read while the reader
// takes that one, so that its request finds the bytes read already.
struct TChunkAhead {
  std::uint64_t file = 0;  // the serial of the open file read; 0 for nothing read
  int index = -1;
  int bsize = 0;
  std::int64_t count = 0;
};

// Reads chunk `index` of `filename` into `buffer` (at least bsize bytes): csize becomes the bytes
// read, negative for a chunk past the end (the file stays open), and total the file's length.
// Chunk 0 starts `reader`'s download on the file at the path now; a later chunk goes on with the
// file the reader started on (a reader without an identity: the current one). False, with the
// block unchanged, when the file cannot be opened or read or the block asks for an index below 0
// or a bsize outside 1..65536.
bool ReadFileBlock(TChunkTable& table, TFileBlock& block, char* buffer, const std::string& reader = {},
                   const TChunkAhead* ahead = nullptr);

// Reads the chunk after `block` of `reader`'s download into `buffer` (at least bsize bytes), as
// ReadFileBlock would read it, and leaves the table as it is; false, with `ahead` empty, when
// there is nothing to read. ReadFileBlock given `ahead` and that buffer reads nothing when it
// finds the same open file and chunk.
bool ReadAhead(TChunkTable& table, const TFileBlock& block, char* buffer, const std::string& reader,
               TChunkAhead& ahead);

// Writes chunk `index` (csize bytes of `data`): index 0 starts the file anew, every other index
// must be the next one of the same owner's upload; the last chunk commits it. False when the
// chunk cannot be stored, and the upload is then abandoned (nothing is left of it).
bool WriteFileBlock(TChunkTable& table, const TFileBlock& block, const char* data, const std::string& owner = {});
