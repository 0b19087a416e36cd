#pragma once
// The course tree: the picture of a server's store in memory. The root stands for the storage
// folder, its sub-nodes are the courses and the folders below them, each node lists its
// experiment files. Paths are "\"-separated from the root ("\Optics\lens.zov"); names are
// compared exactly, case included. Times are local-time texts "%Y-%m-%d %H:%M:%S", so comparing
// two as texts compares them in time.
//
// Shared by both programs: look-up and removal. The server's own: the newer-than filter that
// answers dir_req, adding nodes and files as they are made through the protocol, and the scan of
// the storage folder, which stays within bounds whatever the folder holds.
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

class TDirNode;
class TStoreFolder;

struct TFileItem {
  // A "file" element with the attributes name, size, auth, time.
  pugi::xml_node ToXml(pugi::xml_node parent) const;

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
