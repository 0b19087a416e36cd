#pragma once
// The course tree: the picture of a server's store in memory. The root stands for the storage
// folder, its sub-nodes are the courses and the folders below them, each node lists its
// experiment files. Paths are "\"-separated from the root ("\Optics\lens.zov"); names are
// compared exactly, case included. Times are local-time texts "%Y-%m-%d %H:%M:%S", so comparing
// two as texts compares them in time.
//
// Shared by both programs: look-up and removal. The server's own: the newer-than filter that
// answers dir_req, adding nodes and files as they are made through the protocol, and the scan of
// the storage folder, which stays within bounds whatever the folder holds. The client's own:
// reading a received tree, which takes only what a store could hold (valid names, bounded depth,
// entries and texts), merging it so that newer data wins, and checking the local copies.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

class TDirNode;
class TStoreFolder;

// The author text the server gives every file it lists; clients show it as it comes. A file added
// by path that the store no longer holds gets the lower-case form.
constexpr wchar_t kFileAuth[] = L"TODO:";
constexpr wchar_t kMissingFileAuth[] = L"todo:";

// How much of a received tree a client takes. A server's tree can be no larger: a wire path has
// at most eight names, so a folder lies at most seven below the root.
struct TreeReadLimits {
  int maxDepth = 7;                 // folders below the node read
  std::size_t maxEntries = 100000;  // folders and files
  std::size_t maxTimeBytes = 64;
  std::size_t maxAuthBytes = 255;
};

// What a read of a received tree passed over.
struct TreeReadCounts {
  std::size_t entries = 0;
  std::size_t badEntries = 0;  // invalid names or texts, repeated names, negative sizes
  std::size_t tooDeep = 0;
  bool truncated = false;  // the entry limit was reached
};

struct TFileItem {
  // A "file" element with the attributes name, size, auth, time.
  pugi::xml_node ToXml(pugi::xml_node parent) const;
  // Client: name, size, auth and time from a received "file" element; local size and state 0.
  // False when a peer could not have meant it: an invalid name, a size below 0, texts too long.
  bool FromXml(const pugi::xml_node& element, const TreeReadLimits& limits = {});
  // "\" + course + "\" + name: the path the requests carry.
  std::wstring FullPath() const;

  std::wstring name;
  std::int64_t size = 0;
  std::wstring auth;
  std::wstring time;
  std::int64_t localSize = 0;  // the client's local copy
  int state = 0;               // 0 not downloaded, 1 queued, 2 downloading, 3 downloaded
  TDirNode* parent = nullptr;
};

class TDirNode {
 public:
  TDirNode() = default;
  ~TDirNode();
  TDirNode(const TDirNode&) = delete;
  TDirNode& operator=(const TDirNode&) = delete;

  // The node at a path that begins with this node's own name (on the root: "" is the root,
  // "\Optics" a course); null when there is none.
  TDirNode* FindNode(const std::wstring& path);
  // The entry at a path: the folder part found with FindNode, the last name among its files.
  TFileItem* FindFile(const std::wstring& path);
  // Removes and deletes the sub-node a path names (split at its last "\" or "/"); false when
  // there is none.
  bool RemoveNode(const std::wstring& path);
  bool RemoveFile(const std::wstring& path);
  // Deletes everything below and forgets the parent.
  void Clear();

  // Server: the "path" element of everything newer than `time` (an empty time is older than any),
  // appended to `parent`; a null node, and nothing appended, when this node is not newer.
  pugi::xml_node ToXml(pugi::xml_node parent, const std::wstring& time) const;
  // Server: appends a sub-node stamped now; this node's time is raised to it when older.
  TDirNode* AddChildNode(const std::wstring& name);
  // Server: lists the file a path names, as the store holds it, and raises this node and each
  // ancestor to its time; null when the folder is not in the tree or the file is listed already.
  TFileItem* AddFile(const std::wstring& path, const TStoreFolder& store);

  // Client: replaces the content with a received "path" element. Folders and files that a store
  // could not hold are left out (and counted), as is everything beyond the limits; false, with
  // the node empty, when the element's own name or time is not one.
  bool FromXml(const pugi::xml_node& element, const TreeReadLimits& limits = {}, TreeReadCounts* counts = nullptr);
  // Client: takes what is newer in `other`, a node of the same name: a node newer than `other` is
  // left as it is with everything below, one of the same time only gains what it lacks (times
  // are whole seconds), an entry changes only for a newer one; nothing is ever removed. What this
  // node lacks is moved out of `other`, which is spent; `other`'s sub-nodes have names of their
  // own, and so have its files, as a tree read has them. At most `room` folders and files are
  // added, and `room` is lowered by those added. False when the names differ. Children are found
  // by name through an index, so a merge costs in proportion to both trees' sizes.
  bool Merge(TDirNode&& other, std::size_t& room);
  bool Merge(TDirNode&& other);
  // A deep copy of `other` (its parent aside).
  void CopyFrom(const TDirNode& other);
  // Client: local size and state of every file below from the copies in `folder` (a local path,
  // the folder of this node's parent): state 3 when a regular file of the entry's size lies
  // there, else 0. Links are never followed below `folder`.
  void CheckLocalFiles(const std::string& folder);
  // The path from the root: "" for the root, "\Optics" for a course.
  std::wstring FullPath() const;
  // Folders and files below.
  std::size_t CountEntries() const;

  std::wstring name;
  std::wstring time;
  std::vector<std::unique_ptr<TFileItem>> files;
  std::vector<std::unique_ptr<TDirNode>> nodes;
  TDirNode* parent = nullptr;
};

// The index of the last character of `text` that is one of the first `count` characters of
// "\/"; -1 when there is none or count is 0.
int LastPathSeparator(const std::wstring& text, int count);

// A time as the tree writes it, in local time.
std::wstring LocalTimeText(std::time_t time);
// The time text one second earlier (calendar arithmetic, no zone involved); a text that is no
// time is given back as it is.
std::wstring SecondBefore(const std::wstring& time);

// How far a scan goes, and what it passed over.
struct ScanLimits {
  int maxDepth = 7;                 // folders below the storage folder: a file is then 8 names deep
  std::size_t maxEntries = 100000;  // entries looked at in all
  std::int64_t maxFileSize = 512LL << 20;
  // The server, loading its tree while nothing transfers, removes what transfers cut short by
  // the end of an earlier run left behind.
  bool removeTempFiles = false;
};

struct ScanCounts {
  std::size_t folders = 0;
  std::size_t files = 0;
  std::size_t links = 0;       // symbolic links, never followed
  std::size_t badNames = 0;    // names no peer could use
  std::size_t tooDeep = 0;     // folders beyond the depth, or paths beyond the wire's length
  std::size_t tooLarge = 0;    // experiment files of the size limit or more
  std::size_t unreadable = 0;  // folders that could not be opened or read whole
  std::size_t tempFilesRemoved = 0;
  bool truncated = false;  // the entry limit was reached
};

// Appends the sub-folders of `folder` (as sub-nodes, scanned in turn) and its ".ruva" and ".zov"
// files (case as given) to `node`, in name order. True when the folder could be opened.
bool ScanCourseDir(TDirNode& node, const std::string& folder, const ScanLimits& limits = {},
                   ScanCounts* counts = nullptr);
// Empties the root, stamps it with the storage folder's time and scans the folder; false (and
// an empty tree) when the folder is not found.
bool LoadCourseTree(TDirNode& root, const std::string& folder, const ScanLimits& limits = {},
                    ScanCounts* counts = nullptr);
