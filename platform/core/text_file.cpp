/*
 * Writes files through a temporary sibling made by mkstemp that is renamed over the target only on
 * Commit, and reads whole files under a size cap. TextFileWriter wraps an AtomicFile and converts
 * LF to CR LF as text passes, remembering whether the last byte written was CR so a CR LF split
 * across two calls is not doubled. The order is Open, any number of Write calls, then Commit
 * (Close); a failure at any step sets a flag that makes later writes and the commit fail.
 */
#include "platform/core/text_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/core/unique_fd.h"

namespace platform {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
  Discard();
}

bool AtomicFile::Open() {
  // Reopening drops an earlier unfinished temporary file and its descriptor first.
  Discard();
  failed_ = false;
  // mkstemp fills in the six X characters in place, so the buffer is passed writable and copied to
  // temp_ only afterwards; keeping it beside the target keeps the later rename on one file system.
  std::string tmpl = path_ + ".XXXXXX";
  fd_ = ::mkstemp(tmpl.data());
  if (fd_ < 0) {
    failed_ = true;
    return false;
  }
  temp_ = tmpl;
  // Keep the permissions of the file being replaced, or the usual ones for a new file.
  struct stat st {};
  ::fchmod(fd_, ::stat(path_.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644);
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  // A write before Open or after a failure is recorded, so Commit reports it too.
  if (fd_ < 0 || failed_) {
    failed_ = true;
    return false;
  }
  const char* p = static_cast<const char*>(data);
  // write may take fewer bytes than asked; the loop resumes after them, retries EINTR, and counts
  // 0 as failure so it cannot spin.
  while (size > 0) {
    const ssize_t n = ::write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::Commit() {
  if (fd_ < 0) return false;
  // fsync puts the new contents on disk before the rename makes them the file's contents.
  bool ok = !failed_ && ::fsync(fd_) == 0;
  // close is evaluated first so the descriptor is released even when ok is already false; a failed
  // close also fails the commit.
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  if (ok) ok = ::rename(temp_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_.c_str());
    failed_ = true;
  }
  temp_.clear();
  return ok;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

TextFileWriter::TextFileWriter(std::string path) : file_(std::move(path)) {}

bool TextFileWriter::Write(std::string_view utf8) {
  std::string converted;
  // After Write("a\r"), Write("\nb") passes its leading LF as is, giving "a\r\nb" instead of
  // "a\r\r\nb".
  if (afterCr_ && !utf8.empty() && utf8.front() == '\n') {
    converted = "\n";
    utf8.remove_prefix(1);
  }
  converted += ToCrLf(utf8);
  return WriteRaw(converted.data(), converted.size());
}

bool TextFileWriter::WriteRaw(const void* data, std::size_t size) {
  // An empty write leaves afterCr_ as it was.
  if (size > 0) afterCr_ = static_cast<const char*>(data)[size - 1] == '\r';
  return file_.Write(data, size);
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // "a\r\nb\n" becomes "a\r\nb\r\n"; at i == 0 there is no earlier byte to check, which is what
    // afterCr_ covers across calls.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string ToTextStreamBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    // "\r\n" becomes "\r\r\n", which FromTextStreamBytes turns back into "\r\n".
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string FromTextStreamBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Drops only the CR of a CR LF: "\r\r\n" reads back as "\r\n", a lone CR stays.
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

namespace {

// Faulting in a large buffer page by page costs more than reading the file into it; where the
// system gives huge pages on request, the whole 2 MiB pages inside the buffer take them.
void AskForHugePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // begin rounds the start up and end rounds the end down to 2 MiB: data at 0x1FF000 with size 5
  // MiB gives 0x200000 to 0x600000, two whole pages.
  const auto begin = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace

FileRead ReadFileWithin(const std::string& path, std::size_t limit, std::string& out) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileRead::kCannotRead;
  struct stat st {};
  // A device or pipe has no usable size, so it starts from 0 and the read loop grows the buffer.
  const bool sized = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  const auto size = sized ? static_cast<std::size_t>(st.st_size) : 0;
  if (size > limit) {
    ::close(fd);
    return FileRead::kTooLarge;
  }
  // One byte beyond the limit is enough to know a file is too large.
  const std::size_t cap = limit < SIZE_MAX ? limit + 1 : SIZE_MAX;
  std::string data;
  data.reserve(std::min(size + 1, cap));
  // The advice comes before resize writes into the pages.
  AskForHugePages(data.data(), data.capacity());
  data.resize(std::min(size + 1, cap));  // the byte after a known size shows a file that grew
  std::size_t have = 0;
  bool failed = false;
  while (have < cap) {
    // Grows by doubling from at least 64 KiB, never beyond cap: with unknown size and limit 100000
    // the buffer goes 65536, then min(100001, 131072) = 100001.
    if (have == data.size()) data.resize(std::min(cap, std::max<std::size_t>(have * 2, 65536)));
    const ssize_t n = ::read(fd, data.data() + have, data.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    have += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed) return FileRead::kCannotRead;
  // have can reach limit + 1 only when the file holds more than limit bytes.
  if (have > limit) return FileRead::kTooLarge;
  data.resize(have);
  out = std::move(data);
  return FileRead::kRead;
}

bool ReadFile(const std::string& path, std::string& out) {
  return ReadFileWithin(path, SIZE_MAX, out) == FileRead::kRead;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFile f(path);
  return f.Open() && f.Write(bytes.data(), bytes.size()) && f.Commit();
}

bool CopyFileAtomic(const std::string& from, const std::string& to) {
  const UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  // Only a regular file is copied; a missing source or a directory fails before any temporary file
  // exists.
  if (!source || ::fstat(source.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  AtomicFile target(to);
  if (!target.Open()) return false;
  std::vector<char> block(1 << 16);
  for (;;) {
    const ssize_t got = ::read(source.Get(), block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    // Returning here destroys target, whose destructor discards its temporary file, so an existing
    // `to` is untouched.
    if (got < 0) return false;
    if (got == 0) break;
    if (!target.Write(block.data(), static_cast<std::size_t>(got))) return false;
  }
  return target.Commit();
}

}  // namespace platform
