/*
 * Serves files to peers and takes them in, in numbered chunks of bsize bytes. A TChunkTable keeps
 * open read files in a multimap by name, so a download can finish on the file it started on after
 * another file takes the path; write files are kept by name, one upload each. Chunk 0 starts a
 * reader's download and a short chunk ends it. ReadAhead fills the next chunk early, and
 * ReadFileBlock uses it only when it still matches. Uploads arrive in order into a temporary file
 * that a short last chunk renames into place, buffered by TBufferPool's blocks.
 */
#include "shared/fileshare/chunk_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <new>

#include "platform/core/narrow_text.h"
#include "platform/core/timers.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/store_folder.h"

namespace {

using ReadMap = std::multimap<std::wstring, std::unique_ptr<TChunkFile>>;

// Makes room for one more entry by closing the one used longest ago.
template <class Map>
void CloseLeastRecentlyUsed(Map& files, std::size_t limit) {
  // Closes entries until the map is below limit, so a limit of 0 empties it. Discard also removes
  // an unfinished upload's temporary file.
  while (!files.empty() && files.size() >= limit) {
    auto oldest = std::min_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
      return a.second->lastUseMs < b.second->lastUseMs;
    });
    oldest->second->Discard();
    files.erase(oldest);
  }
}

template <class Map>
std::size_t CloseIdleIn(Map& files, std::uint64_t now, std::uint64_t idleMs) {
  std::size_t closed = 0;
  for (auto it = files.begin(); it != files.end();) {
    // With idleMs 0, every entry closes.
    if (now - it->second->lastUseMs >= idleMs) {
      it->second->Discard();
      it = files.erase(it);
      ++closed;
    } else {
      ++it;
    }
  }
  return closed;
}

// A local file as it stands, when it is a regular file.
platform::UniqueFd OpenLocalForReading(const std::wstring& path) {
  // O_NONBLOCK keeps the open from waiting on a pipe or device at the path. Once the file is known
  // to be regular, the flags are cleared for plain reads.
  platform::UniqueFd file(::open(WideToUtf8(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file || ::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  ::fcntl(file.Get(), F_SETFL, 0);
  return file;
}

bool IsChunkShape(int index, int bsize) {
  return index >= 0 && bsize >= 1 && bsize <= kChunkSize;
}

// Opens the file at the path as the current read entry of its name; end() when it cannot be.
ReadMap::iterator OpenForReading(TChunkTable& table, const std::wstring& name) {
  // Fails when the open fails, because OpenRead refuses an empty descriptor. The least recently
  // used entry closes before the insert, keeping the map below maxReadFiles. The reader is not
  // added here.
  platform::UniqueFd fd = table.Store() != nullptr ? table.Store()->OpenForReading(name) : OpenLocalForReading(name);
  auto file = std::make_unique<TChunkFile>(table.Pool());
  if (!file->OpenRead(std::move(fd))) return table.readFiles.end();
  CloseLeastRecentlyUsed(table.readFiles, table.maxReadFiles);
  return table.readFiles.emplace(name, std::move(file));
}

// Whether the file at the path now is the one an entry has open.
bool IsFileAtPath(const TChunkTable& table, const std::wstring& name, const TChunkFile& file) {
  struct stat st {};
  const bool found = table.Store() != nullptr ? table.Store()->StatFile(name, st)
                                              : ::stat(WideToUtf8(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // The open file matches only when device, inode, size and modification time all agree, so a
  // rewrite in place counts as another file.
  return found && file.IsFile(st);
}

// Chunk 0: the reader's download starts on the file at the path as it is now, and whatever it
// read of the name before is over.
ReadMap::iterator StartReading(TChunkTable& table, const std::wstring& name, const std::string& reader) {
  ReadMap& files = table.readFiles;
  auto current = files.end();
  // Every entry of the name loses this reader. A replaced entry left with no readers is erased,
  // and the entry not replaced is kept as the file at the path.
  for (auto [it, last] = files.equal_range(name); it != last;) {
    TChunkFile& file = *it->second;
    if (!reader.empty()) file.Release(reader);
    if (file.replaced && file.readers.empty()) {
      it = files.erase(it);
      continue;
    }
    if (!file.replaced) current = it;
    ++it;
  }
  if (current != files.end() && !IsFileAtPath(table, name, *current->second)) {
    // An upload (or a hand in the folder) put another file there: the downloads under way keep
    // the one they started on.
    if (current->second->readers.empty()) {
      files.erase(current);
    } else {
      current->second->replaced = true;
    }
    current = files.end();
  }
  if (current == files.end()) current = OpenForReading(table, name);
  if (current != files.end()) current->second->AddRef(reader);
  return current;
}

// The open file a later chunk is read from: the one the reader started on, else the one at the
// path; end() when neither is open.
ReadMap::iterator FindReading(TChunkTable& table, const std::wstring& name, const std::string& reader) {
  auto current = table.readFiles.end();
  for (auto [it, last] = table.readFiles.equal_range(name); it != last; ++it) {
    // A reader's own entry wins even when it is replaced. Otherwise the entry not replaced is
    // used.
    if (!reader.empty() && it->second->ReadBy(reader)) return it;
    if (!it->second->replaced) current = it;
  }
  return current;
}

// A later chunk: the file the reader started on, else the one at the path.
ReadMap::iterator GoOnReading(TChunkTable& table, const std::wstring& name, const std::string& reader) {
  const auto open = FindReading(table, name, reader);
  return open != table.readFiles.end() ? open : OpenForReading(table, name);
}

}  // namespace

TBufferPool::~TBufferPool() = default;

TBufferPool& TBufferPool::Instance() {
  static TBufferPool pool;
  return pool;
}

// Allocates all blocks in one array, once. Later calls return true and keep the first sizes.
bool TBufferPool::Init(int count, int blockSize) {
  std::lock_guard<std::mutex> guard(lock_);
  if (base_) return true;
  if (count <= 0 || blockSize <= 0) return false;
  base_.reset(new (std::nothrow) char[static_cast<std::size_t>(count) * static_cast<std::size_t>(blockSize)]);
  if (!base_) return false;
  count_ = count;
  blockSize_ = blockSize;
  inUse_.assign(static_cast<std::size_t>(count), 0);
  hint_ = 0;
  return true;
}

char* TBufferPool::Take() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!base_) return nullptr;
  // Searches round-robin from the hint. With 4 blocks and hint 3 it checks slots 3, 0, 1, 2.
  // Returns null when every block is lent or there is no memory.
  for (int step = 0; step < count_; ++step) {
    const int i = (hint_ + step) % count_;
    if (inUse_[static_cast<std::size_t>(i)] == 0) {
      inUse_[static_cast<std::size_t>(i)] = 1;
      hint_ = (i + 1) % count_;
      return base_.get() + static_cast<std::size_t>(i) * static_cast<std::size_t>(blockSize_);
    }
  }
  return nullptr;
}

bool TBufferPool::Give(char* block) {
  std::lock_guard<std::mutex> guard(lock_);
  // Accepts only the start of a block. With 65536-byte blocks, base+131072 frees block 2, while
  // base+100 is refused.
  if (!base_ || block < base_.get()) return false;
  const std::size_t offset = static_cast<std::size_t>(block - base_.get());
  const std::size_t index = offset / static_cast<std::size_t>(blockSize_);
  if (offset % static_cast<std::size_t>(blockSize_) != 0 || index >= static_cast<std::size_t>(count_)) return false;
  inUse_[index] = 0;
  hint_ = static_cast<int>(index);
  return true;
}

int TBufferPool::BlockSize() const {
  std::lock_guard<std::mutex> guard(lock_);
  return blockSize_;
}

int TBufferPool::InUse() const {
  std::lock_guard<std::mutex> guard(lock_);
  return static_cast<int>(std::count(inUse_.begin(), inUse_.end(), 1));
}

// Refuses while any block is lent, since streams set up with setvbuf still buffer in it.
bool TBufferPool::Free() {
  std::lock_guard<std::mutex> guard(lock_);
  if (std::count(inUse_.begin(), inUse_.end(), 1) > 0) return false;
  base_.reset();
  inUse_.clear();
  count_ = blockSize_ = hint_ = 0;
  return true;
}

TChunkFile::~TChunkFile() {
  // A write file destroyed before Close committed it is discarded, so its temporary file is
  // removed.
  if (readMode != 0) {
    Close();
  } else {
    Discard();
  }
}

bool TChunkFile::OpenRead(platform::UniqueFd file) {
  struct stat st {};
  if (!file || ::fstat(file.Get(), &st) != 0) return false;
  // Chunks are read straight into the caller's buffer, one system call each, from the page cache
  // and its read-ahead: a stream buffer would only copy them once more.
  static std::atomic<std::uint64_t> opened{0};
  readFd_ = std::move(file);
  // The serial is process-wide and increasing, so a read ahead matches only the very file it was
  // read from, even after the same name is opened anew.
  serial = ++opened;
  readMode = 1;
  size = st.st_size;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  modified_ = st.st_mtim;
  return true;
}

bool TChunkFile::IsFile(const struct stat& st) const {
  return st.st_dev == device_ && st.st_ino == inode_ && st.st_size == size && st.st_mtim.tv_sec == modified_.tv_sec &&
         st.st_mtim.tv_nsec == modified_.tv_nsec;
}

bool TChunkFile::Release(const std::string& reader) {
  const auto it = std::find(readers.begin(), readers.end(), reader);
  if (it != readers.end()) readers.erase(it);
  return readers.empty();
}

bool TChunkFile::ReadBy(const std::string& reader) const {
  return std::find(readers.begin(), readers.end(), reader) != readers.end();
}

bool TChunkFile::OpenWrite(platform::UniqueFd folder, const std::string& leaf) {
  // The temporary file is created in the same folder as leaf, so Close can rename it into place
  // within that folder.
  platform::UniqueFd file = CreateTempFile(folder.Get(), leaf, temp_);
  if (!file) return false;
  folder_ = std::move(folder);
  leaf_ = leaf;
  file_ = ::fdopen(file.Get(), "wb");
  if (file_ == nullptr) {
    ::unlinkat(folder_.Get(), temp_.c_str(), 0);
    temp_.clear();
    return false;
  }
  file.Release();
  readMode = 0;
  size = 0;
  block_ = pool_.Take();
  // Without a block, each chunk is written whole in one call; the runtime's small buffer would
  // split it in two.
  if (block_ != nullptr) {
    std::setvbuf(file_, block_, _IOFBF, static_cast<std::size_t>(pool_.BlockSize()));
  } else {
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  return true;
}

bool TChunkFile::Seek(std::int64_t pos) {
  if (pos < 0) return false;
  // Reads use pread at position_, so seeking only records the offset.
  if (readFd_) {
    position_ = pos;
    return true;
  }
  if (file_ == nullptr) return false;
  return ::ftello(file_) == pos || ::fseeko(file_, pos, SEEK_SET) == 0;
}

std::size_t TChunkFile::Read(void* buffer, std::size_t n) {
  if (!readFd_) return 0;
  std::size_t done = 0;
  // pread can return fewer bytes than asked. The loop goes on until n bytes, end of file or an
  // error, retrying on EINTR.
  while (done < n) {
    const ssize_t got = ::pread(readFd_.Get(), static_cast<char*>(buffer) + done, n - done,
                                static_cast<off_t>(position_ + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) failed_ = true;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  position_ += static_cast<std::int64_t>(done);
  return done;
}

bool TChunkFile::Write(const void* data, std::size_t n) {
  if (file_ == nullptr || failed_) return false;
  // After one failed write, every later write is refused. size counts only accepted bytes, and
  // WriteFileBlock checks each chunk's offset against it.
  if (n > 0 && std::fwrite(data, 1, n, file_) != n) failed_ = true;
  if (!failed_) size += static_cast<std::int64_t>(n);
  return !failed_;
}

bool TChunkFile::Failed() const {
  return failed_ || (file_ != nullptr && std::ferror(file_) != 0);
}

// The stream closes before its pool block goes back, because fclose still flushes through that
// buffer.
void TChunkFile::CloseStream() {
  readFd_.Reset();
  if (file_ != nullptr) {
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  if (block_ != nullptr) {
    pool_.Give(block_);
    block_ = nullptr;
  }
}

bool TChunkFile::Close() {
  if (readMode != 0) {
    CloseStream();
    size = 0;
    return true;
  }
  if (file_ == nullptr) return false;
  // Flush, the optional fsync, close and rename must all succeed. Any failure discards the
  // temporary file, and the rename never happens.
  bool ok = !Failed() && std::fflush(file_) == 0 && (!sync || ::fsync(::fileno(file_)) == 0);
  CloseStream();
  ok = ok && !failed_ && ::renameat(folder_.Get(), temp_.c_str(), folder_.Get(), leaf_.c_str()) == 0;
  if (ok) {
    temp_.clear();
  } else {
    Discard();
  }
  return ok;
}

void TChunkFile::Discard() {
  CloseStream();
  if (!temp_.empty()) {
    ::unlinkat(folder_.Get(), temp_.c_str(), 0);
    temp_.clear();
  }
}

TChunkTable::~TChunkTable() {
  CloseAll();
}

std::size_t TChunkTable::CloseIdle(std::uint64_t idleMs) {
  const std::uint64_t now = platform::ClockMs();
  return CloseIdleIn(readFiles, now, idleMs) + CloseIdleIn(writeFiles, now, idleMs);
}

void TChunkTable::CloseAll() {
  readFiles.clear();
  writeFiles.clear();
}

bool ReadAhead(TChunkTable& table, const TFileBlock& block, char* buffer, const std::string& reader,
               TChunkAhead& ahead) {
  ahead = TChunkAhead();
  // Prepares chunk index + 1 after the one just served, and INT_MAX has no next index. Uses only a
  // file already open for the reader and leaves lastUseMs alone.
  if (!IsChunkShape(block.index, block.bsize) || block.index == INT_MAX) return false;
  const auto it = FindReading(table, block.filename, reader);
  if (it == table.readFiles.end()) return false;
  TChunkFile& file = *it->second;
  const int index = block.index + 1;
  const std::int64_t offset = static_cast<std::int64_t>(index) * block.bsize;
  // The next chunk may be empty. A 262144-byte file with bsize 131072, after chunk 1, gives offset
  // 262144 and count 0, still a valid read ahead; a larger offset fails.
  const std::int64_t count = std::min<std::int64_t>(block.bsize, file.size - offset);
  if (count < 0 || !file.Seek(offset)) return false;
  if (count > 0 &&
      (file.Read(buffer, static_cast<std::size_t>(count)) != static_cast<std::size_t>(count) || file.Failed())) {
    return false;  // the request reads it again, and finds the failure
  }
  ahead.file = file.serial;
  ahead.index = index;
  ahead.bsize = block.bsize;
  ahead.count = count;
  return true;
}

bool ReadFileBlock(TChunkTable& table, TFileBlock& block, char* buffer, const std::string& reader,
                   const TChunkAhead* ahead) {
  if (!IsChunkShape(block.index, block.bsize)) return false;
  const auto it =
      block.index == 0 ? StartReading(table, block.filename, reader) : GoOnReading(table, block.filename, reader);
  if (it == table.readFiles.end()) return false;
  TChunkFile& file = *it->second;
  file.lastUseMs = platform::ClockMs();
  const std::int64_t offset = static_cast<std::int64_t>(block.index) * block.bsize;
  // An offset past the end goes back as a negative csize, clamped at INT_MIN, and the entry stays
  // open.
  std::int64_t count = std::min<std::int64_t>(block.bsize, file.size - offset);
  if (count < 0) {
    block.csize = static_cast<int>(std::max<std::int64_t>(count, INT_MIN));
    return true;
  }
  // The buffer already holds this chunk only if the read ahead came from this opened file with the
  // same index, chunk size and length.
  const bool readAlready = ahead != nullptr && ahead->file == file.serial && ahead->index == block.index &&
                           ahead->bsize == block.bsize && ahead->count == count;
  // A failed seek or read erases the entry, so the next request opens the file afresh.
  if (!readAlready && !file.Seek(offset)) {
    table.readFiles.erase(it);
    return false;
  }
  if (count > 0 && !readAlready) count = static_cast<std::int64_t>(file.Read(buffer, static_cast<std::size_t>(count)));
  if (file.Failed()) {
    table.readFiles.erase(it);
    return false;
  }
  block.total = file.size;
  block.csize = static_cast<int>(count);
  // A short chunk is the reader's last. For 300000 bytes at bsize 131072, chunk 2 brings 37856
  // bytes and releases the reader, and the entry closes with its last reader. A file of whole
  // chunks ends with an empty one.
  if (count < block.bsize && file.Release(reader)) table.readFiles.erase(it);
  return true;
}

bool WriteFileBlock(TChunkTable& table, const TFileBlock& block, const char* data, const std::string& owner) {
  auto it = table.writeFiles.find(block.filename);
  // Another peer's upload of the name is left alone; this one is refused.
  if (it != table.writeFiles.end() && it->second->owner != owner) return false;
  // Erasing the owner's upload discards its temporary file, and the chunk is refused.
  auto abandon = [&] {
    if (it != table.writeFiles.end()) table.writeFiles.erase(it);
    return false;
  };
  if (!IsChunkShape(block.index, block.bsize) || block.csize < 0 || block.csize > block.bsize) return abandon();
  if (it != table.writeFiles.end() && block.index == 0) {
    table.writeFiles.erase(it);  // the same peer starts again
    it = table.writeFiles.end();
  }
  if (it == table.writeFiles.end()) {
    // A new upload needs chunk 0 and a store. OpenParent gives the folder descriptor and the leaf
    // name.
    if (block.index != 0 || table.Store() == nullptr) return false;
    std::string leaf;
    platform::UniqueFd folder = table.Store()->OpenParent(block.filename, leaf, table.createFolders);
    auto file = std::make_unique<TChunkFile>(table.Pool());
    if (!folder || !file->OpenWrite(std::move(folder), leaf)) return false;
    file->owner = owner;
    file->sync = table.syncOnCommit;
    CloseLeastRecentlyUsed(table.writeFiles, table.maxWriteFiles);
    it = table.writeFiles.emplace(block.filename, std::move(file)).first;
  }
  TChunkFile& file = *it->second;
  file.lastUseMs = platform::ClockMs();
  const std::int64_t offset = static_cast<std::int64_t>(block.index) * block.bsize;
  // Chunks must come in order with every earlier one full: the index must equal nextIndex and the
  // offset the bytes written so far. Going over maxFileSize or a failed write drops the upload.
  if (block.index != file.nextIndex || offset != file.size || file.size + block.csize > table.maxFileSize ||
      !file.Write(data, static_cast<std::size_t>(block.csize))) {
    return abandon();
  }
  ++file.nextIndex;
  // A full chunk keeps the upload open. A shorter one, even an empty one, is the last and commits
  // the file.
  if (block.csize == block.bsize) return true;
  const bool committed = file.Close();
  table.writeFiles.erase(it);
  return committed;
}
