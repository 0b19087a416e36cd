#pragma once
// A dir_ack from a server, merged into a connection's copy of the course tree. The text is outside
// input: it is bounded before it is parsed, and only what a store could hold is taken from it
// (TDirNode::FromXml), so the tree stays within its entries and depth and every name in it is
// one that can be a file or folder below the connection's local folder.
//
// A reply is read, and its local copies checked, where it arrives (the connection's thread); the
// GUI thread only merges the tree read, which moves what its copy lacks.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "shared/fileshare/course_tree.h"

enum class DirAckResult {
  Nothing,      // no node in the reply, or a reply that is none
  Merged,       // the node was merged into the tree
  UnknownNode,  // the reply answers a node the tree does not have
};

// A dir_ack as read, waiting to be merged.
struct TReceivedDir {
  std::wstring path;  // of the node it answers: "" for the root, "\Optics" for a course
  TDirNode node;      // what the reply carries, with the states of its local copies
};

// Reads the node a dir_ack carries where the text lies (the text is changed), and sets its local
// sizes and states from the copies below `localFolder` (a local path; empty: none are known). At
// most `room` folders and files are taken, and no more are parsed. Null when the reply carries no
// node.
std::unique_ptr<TReceivedDir> ReadDirAck(char* text, std::size_t size, const std::string& localFolder,
                                         std::size_t room);
// Ends the text of a reply, in place, where the "path" or "file" element after its first `count`
// begins, with the end tags of the elements open there, so that a parse builds no more of them.
// The text's new size: `size` when it holds no more; 0 when it cannot be ended so (it is not XML
// as a server writes it, or it nests more than `maxDepth` elements).
std::size_t EndBeforeEntry(char* text, std::size_t size, std::size_t count, int maxDepth);
// Merges a reply read into the node of `root` it answers. At most `room` folders and files are
// added, and `room` is lowered by those added.
DirAckResult MergeDirAck(TDirNode& root, TReceivedDir&& received, std::size_t& room);
// Both on a copy of the text.
DirAckResult MergeDirAck(TDirNode& root, std::string_view text, const std::string& localFolder, std::size_t room);
