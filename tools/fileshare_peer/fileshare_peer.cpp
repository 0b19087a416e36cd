/*
 * Drives a ZeroMQ socket as a client of the file-share server and sets up fake servers on
 * loopback. Open builds and connects the socket from the stored context, endpoint and type, so
 * Reconnect can drop it and build it again. Send and Receive move whole multipart messages and
 * Exchange pairs them. The text, download and upload calls build on Exchange, using the protocol's
 * message texts and checking each acknowledgement. FreePortBase and BindServerSockets find ports
 * for a server's own sockets.
 */
#include "tools/fileshare_peer/fileshare_peer.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"

std::string TextFrame(const std::string& text) {
  std::string frame = text;
  frame += '\0';
  return frame;
}

FileSharePeer::FileSharePeer(void* context, const std::string& endpoint, int type, int receiveQueue)
    : context_(context), endpoint_(endpoint), type_(type), receiveQueue_(receiveQueue) {
  Open();
}

FileSharePeer::~FileSharePeer() {
  CloseSocketNoLinger(socket_);
}

void FileSharePeer::Open() {
  socket_ = zmq_socket(context_, type_);
  const int linger = 0;
  zmq_setsockopt(socket_, ZMQ_LINGER, &linger, sizeof linger);
  if (type_ == ZMQ_SUB) zmq_setsockopt(socket_, ZMQ_SUBSCRIBE, "", 0);
  if (receiveQueue_ > 0) {
    const int buffer = 64 << 10;
    // The receive high-water mark and the 64 KiB kernel buffer are set only for a positive queue;
    // otherwise the library's defaults hold.
    zmq_setsockopt(socket_, ZMQ_RCVHWM, &receiveQueue_, sizeof receiveQueue_);
    zmq_setsockopt(socket_, ZMQ_RCVBUF, &buffer, sizeof buffer);
  }
  zmq_connect(socket_, endpoint_.c_str());
}

void FileSharePeer::Reconnect() {
  CloseSocketNoLinger(socket_);
  Open();
}

bool FileSharePeer::Send(const std::vector<std::string>& frames) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Every frame but the last carries ZMQ_SNDMORE, so the frames leave as one message; an empty
    // list sends nothing and returns true.
    const int flags = i + 1 < frames.size() ? ZMQ_SNDMORE : 0;
    while (zmq_send(socket_, frames[i].data(), frames[i].size(), flags) < 0) {
      if (zmq_errno() != EINTR) return false;
    }
  }
  return true;
}

bool FileSharePeer::Receive(std::vector<std::string>& frames, int timeoutMs) {
  frames.clear();
  zmq_pollitem_t item{socket_, 0, ZMQ_POLLIN, 0};
  int ready;
  do {
    // Only this wait is bounded by timeoutMs, and an interrupted poll starts again with the full
    // time-out.
    ready = zmq_poll(&item, 1, timeoutMs);
  } while (ready < 0 && zmq_errno() == EINTR);
  if (ready <= 0) return false;
  for (;;) {
    zmq_msg_t msg;
    zmq_msg_init(&msg);
    int got;
    do {
      // ZeroMQ delivers the parts of a message together, so once the first part is ready these
      // blocking reads find the rest at hand.
      got = zmq_msg_recv(&msg, socket_, 0);
    } while (got < 0 && zmq_errno() == EINTR);
    if (got < 0) {
      zmq_msg_close(&msg);
      return false;
    }
    frames.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
    const bool more = zmq_msg_more(&msg) != 0;
    zmq_msg_close(&msg);
    if (!more) return true;
  }
}

bool FileSharePeer::Exchange(const std::vector<std::string>& request, std::vector<std::string>& reply, int timeoutMs) {
  return Send(request) && Receive(reply, timeoutMs);
}

bool FileSharePeer::AskText(const std::string& text, std::string& reply, int timeoutMs) {
  std::vector<std::string> frames;
  if (!Exchange({TextFrame(text)}, frames, timeoutMs) || frames.empty()) return false;
  reply = std::string(FrameText(frames[0].data(), frames[0].size()));
  return true;
}

bool FileSharePeer::Ask(const TMsg& msg, std::string& reply, int timeoutMs) {
  return AskText(msg.ToString(), reply, timeoutMs);
}

bool ReadBlock(const std::string& text, TFileBlock& block) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text);
  if (!element) return false;
  // Reset first, so a reused block starts from defaults before FromXml reads the element.
  block = TFileBlock();
  block.FromXml(element);
  return true;
}

bool FileSharePeer::DownloadChunk(const std::wstring& path, int index, std::string& chunk, bool& last, int timeoutMs) {
  TFileBlock block;
  block.filename = path;
  block.index = index;
  std::vector<std::string> reply;
  if (!Exchange({TextFrame(BlockMsgText(kMsgDownloadReq, block))}, reply, timeoutMs) || reply.size() != 2) return false;
  TFileBlock got;
  // The ack must carry this chunk's index and a csize equal to the data frame's length, where a
  // negative csize counts as 0.
  if (GetMsgName(reply[0]) != kMsgDownloadAck ||
      !ReadBlock(std::string(FrameText(reply[0].data(), reply[0].size())), got) || got.index != index ||
      static_cast<std::size_t>(std::max(got.csize, 0)) != reply[1].size()) {
    return false;
  }
  chunk = std::move(reply[1]);
  // Only a chunk shorter than bsize marks the end; a full chunk makes DownloadFrom ask for the
  // next index.
  last = got.csize < block.bsize;
  return true;
}

bool FileSharePeer::Download(const std::wstring& path, std::string& bytes, int timeoutMs) {
  return DownloadFrom(path, 0, bytes, timeoutMs);
}

bool FileSharePeer::DownloadFrom(const std::wstring& path, int index, std::string& bytes, int timeoutMs) {
  bytes.clear();
  // When a chunk fails, the bytes gathered so far stay in `bytes` and false is returned.
  for (bool last = false; !last; ++index) {
    std::string chunk;
    if (!DownloadChunk(path, index, chunk, last, timeoutMs)) return false;
    bytes += chunk;
  }
  return true;
}

bool FileSharePeer::Upload(const std::wstring& path, const std::string& bytes, int chunkLimit, int timeoutMs) {
  TFileBlock block;
  block.filename = path;
  // For a path without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole path is
  // kept.
  const std::wstring source = L"/home/pupil/" + path.substr(path.rfind(L'\\') + 1);
  for (block.index = 0; chunkLimit < 0 || block.index < chunkLimit; ++block.index) {
    const std::size_t offset = static_cast<std::size_t>(block.index) * kChunkSize;
    // The offset is pinned to the size so substr never starts past the end; a chunk beyond the
    // data is empty.
    const std::string chunk = bytes.substr(std::min(offset, bytes.size()), kChunkSize);
    block.csize = static_cast<int>(chunk.size());
    std::string reply;
    std::vector<std::string> frames;
    if (!Exchange({TextFrame(BlockMsgText(kMsgUploadReq, block, &source)), chunk}, frames, timeoutMs) ||
        frames.size() != 1) {
      return false;
    }
    TFileBlock got;
    if (GetMsgName(frames[0]) != kMsgUploadAck ||
        !ReadBlock(std::string(FrameText(frames[0].data(), frames[0].size())), got) || got.csize != block.csize) {
      return false;
    }
    // With 64 KiB chunks and bsize the same, 100000 bytes go as 65536 and 34464 and stop there,
    // while exactly 131072 bytes need a third, empty chunk.
    if (block.csize < block.bsize) return true;
  }
  // Reached only when chunkLimit ran out first, so the upload counts as done though no short chunk
  // was sent; a limit of 0 sends nothing.
  return true;
}

namespace {

bool PortFree(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The bind succeeds only if no socket holds the port at this moment; the port can be taken again
  // right after the close.
  const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return free;
}

}  // namespace

int FreePortBase() {
  static std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> ports(20000, 32000);
  for (int attempt = 0; attempt < 200; ++attempt) {
    const int port = ports(random);
    if (PortFree(port) && PortFree(port + 1) && PortFree(port + 2)) return port;
  }
  return 0;
}

int BindServerSockets(void* context, void*& router, void*& pub) {
  const auto bind = [](void* socket, int port) {
    const int linger = 0;
    zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
    return zmq_bind(socket, ("tcp://127.0.0.1:" + std::to_string(port)).c_str()) == 0;
  };
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int base = FreePortBase();
    router = zmq_socket(context, ZMQ_ROUTER);
    pub = zmq_socket(context, ZMQ_PUB);
    // A port that was free a moment ago can be taken before zmq_bind, so each failed attempt
    // closes both sockets and draws a new base; only base and base + 1 are bound here.
    if (base != 0 && bind(router, base) && bind(pub, base + 1)) return base;
    CloseSocketNoLinger(router);
    CloseSocketNoLinger(pub);
    router = pub = nullptr;
  }
  return 0;
}
