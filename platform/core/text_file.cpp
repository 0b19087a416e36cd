#include "platform/core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <utility>

namespace platform {

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {}

AtomicFile::~AtomicFile() {
  Discard();
}

bool AtomicFile::Open() {
  Discard();
  failed_ = false;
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
  if (fd_ < 0 || failed_) {
    failed_ = true;
    return false;
  }
  const char* p = static_cast<const char*>(data);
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
  bool ok = !failed_ && ::fsync(fd_) == 0;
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
  if (afterCr_ && !utf8.empty() && utf8.front() == '\n') {
    converted = "\n";
    utf8.remove_prefix(1);
  }
  converted += ToCrLf(utf8);
  return WriteRaw(converted.data(), converted.size());
}

bool TextFileWriter::WriteRaw(const void* data, std::size_t size) {
  if (size > 0) afterCr_ = static_cast<const char*>(data)[size - 1] == '\r';
  return file_.Write(data, size);
}

std::string ToCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string ToTextStreamBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (const char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string FromTextStreamBytes(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    out += bytes[i];
  }
  return out;
}

bool ReadFile(const std::string& path, std::string& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  if (ok) out = std::move(data);
  return ok;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes) {
  AtomicFile f(path);
  return f.Open() && f.Write(bytes.data(), bytes.size()) && f.Commit();
}

}  // namespace platform
