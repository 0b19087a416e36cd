#pragma once
// A peer of Pellune's server for tests and benchmarks: a REQ (or DEALER) socket that sends frames
// as given, reads whole replies with a time-out, and speaks the protocol's requests with the
// message classes: the server information, downloads and uploads by chunks. Loopback only.
#include <string>
#include <vector>

struct TFileBlock;
class TMsg;

// A text frame: the text and its NUL.
std::string TextFrame(const std::string& text);

class FileSharePeer {
 public:
  // A socket of `type` (ZMQ_REQ, ZMQ_DEALER, ZMQ_SUB, ...) in `context`, connected to `endpoint`;
  // a SUB socket subscribes to everything. A `receiveQueue` above 0 keeps that many messages at
  // most, and a small kernel buffer: a peer that reads slowly or never.
  FileSharePeer(void* context, const std::string& endpoint, int type, int receiveQueue = 0);
  ~FileSharePeer();
  FileSharePeer(const FileSharePeer&) = delete;
  FileSharePeer& operator=(const FileSharePeer&) = delete;

  // The frames of one message, sent as they are (a DEALER sends the empty delimiter itself).
  bool Send(const std::vector<std::string>& frames);
  // One whole message; false when none came within `timeoutMs`.
  bool Receive(std::vector<std::string>& frames, int timeoutMs = 5000);
  bool Exchange(const std::vector<std::string>& request, std::vector<std::string>& reply, int timeoutMs = 5000);
  // A REQ socket whose answer never came is stuck; this makes it afresh.
  void Reconnect();

  // The message's text frame; the reply's first frame as text (without its NUL).
  bool Ask(const TMsg& msg, std::string& reply, int timeoutMs = 5000);
  bool AskText(const std::string& text, std::string& reply, int timeoutMs = 5000);
  // Downloads a file by chunks of 64 KiB; false when any answer is missing or malformed, or the
  // server refused (a refused file reads as an empty one, as the protocol has it: `bytes` empty).
  bool Download(const std::wstring& path, std::string& bytes, int timeoutMs = 5000);
  // The rest of a download from chunk `index` on (a download that went on after a pause).
  bool DownloadFrom(const std::wstring& path, int index, std::string& bytes, int timeoutMs = 5000);
  // One chunk: its bytes, and whether it was the file's last.
  bool DownloadChunk(const std::wstring& path, int index, std::string& chunk, bool& last, int timeoutMs = 5000);
  // Uploads by chunks of 64 KiB; false when any chunk was refused or unanswered. Stops after
  // `chunkLimit` chunks when it is 0 or more (an upload cut short).
  bool Upload(const std::wstring& path, const std::string& bytes, int chunkLimit = -1, int timeoutMs = 5000);

  void* Socket() const { return socket_; }

 private:
  void Open();

  void* context_;
  std::string endpoint_;
  int type_;
  int receiveQueue_;
  void* socket_ = nullptr;
};

// A port p of 127.0.0.1 such that p, p+1 and p+2 are free right now (a server needs all three),
// from a range below the kernel's ephemeral ports; 0 when none was found.
int FreePortBase();
// A server's sockets for a fake server in `context`: a ROUTER on a free loopback port, a PUB on
// the next; that port, or 0 (and both null) when none could be bound.
int BindServerSockets(void* context, void*& router, void*& pub);

// The chunk record of a download_ack or upload_ack text; false when it is none.
bool ReadBlock(const std::string& text, TFileBlock& block);
