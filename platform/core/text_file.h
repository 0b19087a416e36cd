#pragma once
// Files that replace others atomically, and the text-stream writer that turns LF into CR LF.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Writes beside the target and renames over it on Commit, so a failed write, flush or rename
// leaves the old file whole. Not committed when destroyed means discarded.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  bool Open();
  bool Write(const void* data, std::size_t size);
  // Flushes to disk and renames; false on any failure so far.
  bool Commit();
  void Discard();
  bool IsOpen() const { return fd_ >= 0; }
  bool Failed() const { return failed_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool failed_ = false;
};

// A text stream: every "\n" reaches the file as "\r\n". Failures of any write or of the close
// are remembered and reported by Close.
class TextFileWriter {
 public:
  explicit TextFileWriter(std::string path);
  bool Open() {
    afterCr_ = false;
    return file_.Open();
  }
  bool Write(std::string_view utf8);
  bool WriteRaw(const void* data, std::size_t size);
  bool Close() { return file_.Commit(); }
  void Discard() { file_.Discard(); }
  bool Failed() const { return file_.Failed(); }

 private:
  AtomicFile file_;
  bool afterCr_ = false;  // the last byte written was CR: a leading LF completes its line end
};

// Converts LF to CR LF in memory (an existing CR LF is left alone).
std::string ToCrLf(std::string_view text);

// The bytes a Windows text stream stores: every LF becomes CR LF, also one that follows a CR.
// Unlike ToCrLf this can be undone exactly, so stored bytes that came from CR LF text (rich text
// with its own line ends) read back unchanged instead of gaining a CR on every save.
std::string ToTextStreamBytes(std::string_view text);
// The inverse: each CR LF becomes LF; other bytes stay.
std::string FromTextStreamBytes(std::string_view bytes);

// Whole-file helpers.
enum class FileRead { kRead, kCannotRead, kTooLarge };
// Reads a file of at most `limit` bytes into `out`. A larger one is refused by its size, or, where
// the size is not known beforehand (a device, a file still growing), once limit + 1 bytes came;
// nothing past them is read. `out` changes only when the file was read.
FileRead ReadFileWithin(const std::string& path, std::size_t limit, std::string& out);
// Without a limit; false when the file cannot be read.
bool ReadFile(const std::string& path, std::string& out);
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// Copies a regular file over `to` through an AtomicFile, block by block; false when it could not
// be read whole or written, and an old `to` is then whole.
bool CopyFileAtomic(const std::string& from, const std::string& to);

}  // namespace platform
