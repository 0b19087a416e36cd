#pragma once
// Real stores in temporary folders: files of chosen sizes and times, links, and a canary outside
// the store that no request may reach; course trees made by hand.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/core/text_file.h"
#include "shared/fileshare/course_tree.h"
#include "tests/support/test_support.h"

namespace store_fixture {

inline void MakeFolder(const std::string& path) {
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0) << path;
}

inline void MakeFile(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())) << path;
  ::close(fd);
}

// A file of `size` bytes that takes no room (a hole), for sizes beyond what a test should write.
inline void MakeSparseFile(const std::string& path, off_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

inline void SetWriteTime(const std::string& path, std::time_t time) {
  const struct timespec times[2] = {{time, 0}, {time, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline std::string Read(const std::string& path) {
  std::string bytes;
  platform::ReadFile(path, bytes);
  return bytes;
}

inline bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// A temporary folder holding `store/` and, beside it, `canary.txt` and `outside/secret.txt`.
struct TempStore {
  TempStore() : base(testing_support::MakeTempFolder("store")), store(base + "/store") {
    MakeFolder(store);
    MakeFolder(base + "/outside");
    MakeFile(base + "/canary.txt", "canary");
    MakeFile(base + "/outside/secret.txt", "secret");
  }
  // The canary and the secret are untouched.
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(Read(base + "/canary.txt"), "canary");
    EXPECT_EQ(Read(base + "/outside/secret.txt"), "secret");
  }
  std::string base;
  std::string store;
};

// Local times are texts; the tests pin the zone so they are known.
class UtcZone {
 public:
  UtcZone() {
    const char* old = ::getenv("TZ");
    saved_ = old != nullptr ? old : "";
    hadZone_ = old != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
  }
  ~UtcZone() {
    if (hadZone_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::string saved_;
  bool hadZone_ = false;
};

// A sub-node or a file entry added by hand, as a tree read or scanned would hold it.
inline TDirNode* AddNode(TDirNode& parent, const std::wstring& name, const std::wstring& time) {
  auto node = std::make_unique<TDirNode>();
  node->name = name;
  node->time = time;
  node->parent = &parent;
  parent.nodes.push_back(std::move(node));
  return parent.nodes.back().get();
}

inline TFileItem* AddItem(TDirNode& parent, const std::wstring& name, const std::wstring& time, std::int64_t size = 1) {
  auto item = std::make_unique<TFileItem>();
  item->name = name;
  item->time = time;
  item->size = size;
  item->auth = kFileAuth;
  item->parent = &parent;
  parent.files.push_back(std::move(item));
  return parent.files.back().get();
}

}  // namespace store_fixture
