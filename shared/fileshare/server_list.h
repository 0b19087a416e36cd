#pragma once
// A resource server's description: Pellune's own settings, the "server" element of its
// get_server_info_ack, and one entry of Quenvar's saved list of servers.
#include <string>
#include <vector>

#include <pugixml.hpp>

// A server listens on its port and the two above it, so a port above 65533 could never serve.
inline constexpr int kMinServerPort = 5000;
inline constexpr int kMaxServerPort = 65533;
constexpr bool IsServerPort(int port) {
  return port >= kMinServerPort && port <= kMaxServerPort;
}

class TServer {
 public:
  TServer() = default;
  TServer(const TServer&) = default;
  TServer& operator=(const TServer&) = default;
  virtual ~TServer() = default;

  // Appends a "server" element with the children label, name, ipaddr, port, rootpath, comment, in
  // this order, each written also when empty.
  virtual pugi::xml_node ToXml(pugi::xml_node parent) const;
  // False unless the element is named "server"; a child that is missing or has no text keeps its
  // field.
  bool FromXml(const pugi::xml_node& element);

  std::wstring name;
  std::wstring label;
  std::wstring comment;
  std::wstring ipaddr;
  std::wstring rootpath;
  int port = 0;  // 0 when the description gives none: no valid port
};

// Reads the top-level "server" elements of a list file into `list` (emptied first unless
// `append`), each as it stands: a port that is no server port is kept for the caller to refuse. False when the file
// cannot be read or parsed or holds no element; a file larger than any list could be is refused unread.
bool LoadServerList(std::vector<TServer>& list, const std::wstring& path, bool append);
// Replaces the file (written beside it and renamed) with the list's "server" elements, each line
// ending in CR LF; false when anything could not be written, and the old file is then whole.
bool SaveServerList(const std::vector<TServer>& list, const std::wstring& path);
