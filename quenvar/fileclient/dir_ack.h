#pragma once
// A dir_ack from a server, merged into a connection's copy of the course tree. The text is outside
// input: it is bounded before it is parsed, and only what a store could hold is taken from it
// (TDirNode::FromXml), so the tree stays within its entries and depth and every name in it is
// one that can be a file or folder below the connection's local folder.
#include <cstddef>
#include <string>
#include <string_view>

class TDirNode;

enum class DirAckResult {
  Nothing,      // no node in the reply, or a reply that is none
  Merged,       // the node was merged into the tree
  UnknownNode,  // the reply answers a node the tree does not have
};

// Merges the node a dir_ack carries into the node of `root` it names, after setting its local
// sizes and states from the copies below `localFolder` (a local path; empty: none are known). At
// most `room` folders and files are taken.
DirAckResult MergeDirAck(TDirNode& root, std::string_view text, const std::string& localFolder, std::size_t room);
