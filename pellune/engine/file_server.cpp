#include "pellune/engine/file_server.h"

#include <sys/stat.h>
#include <zmq.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <system_error>
#include <unordered_map>

#include "pellune/engine/notice_publisher.h"
#include "pellune/engine/peer_guard.h"
#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/timers.h"
#include "platform/core/xml_form.h"
#include "shared/fileshare/chunk_file.h"
#include "shared/fileshare/course_tree.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"
#include "shared/fileshare/safe_name.h"
#include "shared/fileshare/store_folder.h"

namespace {

// The largest frame a peer may send: a 64 KiB chunk with room to spare. A larger one disconnects
// the peer before it is held whole.
constexpr std::int64_t kMaxFrameBytes = 128 << 10;
// A request's XML: real ones are a few hundred bytes, two levels deep.
constexpr std::size_t kMaxRequestText = 16 << 10;
constexpr platform::XmlReadLimits kRequestLimits{16, 1024};
// Frames of one message that are kept; any further ones are received and dropped.
constexpr std::size_t kMaxFrames = 16;
// Messages queued per peer in each direction: a REQ peer has one in flight, so only a peer that
// pipelines without reading reaches it, and what it sends then waits in its own buffers.
constexpr int kQueueLimit = 16;
// Requests served in a row before the idle transfers are looked at again.
constexpr int kBurst = 64;
// What ZeroMQ may hold for peers, counted on the wire. A request peer has one request in flight,
// two frames of kMaxFrameBytes at the most: a well-behaved one needs a fraction of its budget,
// and a whole class uploading at once fits the total. A subscriber sends its greeting and a
// subscription (about a hundred bytes), and every byte it sends is kept while it stays; the
// transfer socket takes a greeting at the most. Subscribers are looked at on every arrival: the
// publisher's work on each subscription is what a flood costs.
constexpr PeerGuard::Budget kRequestBudget{2 * kMaxFrameBytes, 4 << 20, false, 4};
constexpr PeerGuard::Budget kNoticeBudget{1 << 10, 256 << 10, true, 0};
constexpr PeerGuard::Budget kTransferBudget{1 << 10, 64 << 10, true, 0};
constexpr int kPollMs = 250;
// Downloads whose next chunk is read ahead, at the most (a chunk each).
constexpr std::size_t kMaxReadsAhead = 64;
constexpr auto kStartWait = std::chrono::seconds(5);

// One frame, released with its owner.
class Frame {
 public:
  Frame() { zmq_msg_init(&msg_); }
  ~Frame() { zmq_msg_close(&msg_); }
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  void Reset() {
    zmq_msg_close(&msg_);
    zmq_msg_init(&msg_);
  }
  bool Allocate(std::size_t size) {
    zmq_msg_close(&msg_);
    if (zmq_msg_init_size(&msg_, size) == 0) return true;
    zmq_msg_init(&msg_);
    return false;
  }
  // Keeps the first n bytes (the last chunk of a file).
  void Keep(std::size_t n) {
    if (n >= Size()) return;
    zmq_msg_t part;
    if (zmq_msg_init_size(&part, n) != 0) return;
    std::memcpy(zmq_msg_data(&part), Data(), n);
    zmq_msg_move(&msg_, &part);
    zmq_msg_close(&part);
  }
  // Takes the other's content; the other is left empty.
  void Take(Frame& other) { zmq_msg_move(&msg_, &other.msg_); }
  zmq_msg_t* Get() { return &msg_; }
  char* Data() { return static_cast<char*>(zmq_msg_data(&msg_)); }
  std::size_t Size() { return zmq_msg_size(&msg_); }

 private:
  zmq_msg_t msg_;
};

// Who sent a request: the identity of its connection to the request socket.
std::string PeerOf(Frame& identity) {
  return std::string(identity.Data(), identity.Size());
}

bool SendFrame(void* socket, Frame& frame, int flags) {
  while (zmq_msg_send(frame.Get(), socket, flags) < 0) {
    if (zmq_errno() != EINTR) return false;
  }
  return true;
}

// One message as the request socket delivers it: the REQ envelope (the peer's identity and any
// routing frames, up to an empty delimiter), then the request's own frames.
class Message {
 public:
  // 1 for a message, 0 when none is waiting, -1 when the socket failed (errno set).
  int Receive(void* socket) {
    kept_ = dropped_ = 0;
    sourceFd_ = -1;
    wireBytes_ = 0;
    for (;;) {
      Frame scratch;
      Frame& frame = kept_ < kMaxFrames ? frames_[kept_] : scratch;
      frame.Reset();
      int got;
      do {
        got = zmq_msg_recv(frame.Get(), socket, ZMQ_DONTWAIT);
      } while (got < 0 && zmq_errno() == EINTR);
      if (got < 0) {
        const int error = zmq_errno();
        if (error == EAGAIN) return Frames() > 0 ? 1 : 0;
        errno = error;
        return -1;
      }
      const bool more = zmq_msg_more(frame.Get()) != 0;
      // The first frame is the peer's identity, which the socket adds and which may not tell the
      // connection; the rest came on the wire.
      if (Frames() > 0) {
        if (sourceFd_ < 0) sourceFd_ = zmq_msg_get(frame.Get(), ZMQ_SRCFD);
        wireBytes_ += PeerGuard::WireSize(frame.Size());
      }
      if (&frame == &scratch) {
        ++dropped_;
      } else {
        ++kept_;
      }
      if (!more) return 1;
    }
  }

  // The index of the envelope's empty delimiter; false for a message that has none (not from a
  // REQ peer: it cannot be answered).
  bool FindDelimiter(std::size_t& delimiter) {
    for (std::size_t i = 1; i < kept_; ++i) {
      if (frames_[i].Size() == 0) {
        delimiter = i;
        return true;
      }
    }
    return false;
  }
  std::size_t Frames() const { return kept_ + dropped_; }
  // The connection the message came by, and what it took on the wire.
  int SourceFd() const { return sourceFd_; }
  std::uint64_t WireBytes() const { return wireBytes_; }
  // A kept frame, or null for one beyond what was kept.
  Frame* At(std::size_t i) { return i < kept_ ? &frames_[i] : nullptr; }

 private:
  std::array<Frame, kMaxFrames> frames_;
  std::size_t kept_ = 0;
  std::size_t dropped_ = 0;
  int sourceFd_ = -1;
  std::uint64_t wireBytes_ = 0;
};

enum class Request { Unknown, Info, Dir, AddCourse, DelCourse, DeleteFile, Download, Upload };

Request RequestOf(const std::string& name) {
  static const struct {
    const char* name;
    Request request;
  } kRequests[] = {{kMsgGetServerInfoReq, Request::Info},    {kMsgDirReq, Request::Dir},
                   {kMsgAddCourseReq, Request::AddCourse},   {kMsgDelCourseReq, Request::DelCourse},
                   {kMsgDeleteFileReq, Request::DeleteFile}, {kMsgDownloadReq, Request::Download},
                   {kMsgUploadReq, Request::Upload}};
  for (const auto& r : kRequests) {
    if (name == r.name) return r.request;
  }
  return Request::Unknown;
}

void* NewSocket(void* context, int type, std::int64_t maxMessage, int receiveQueue, int sendQueue) {
  void* socket = zmq_socket(context, type);
  if (socket == nullptr) return nullptr;
  const int linger = 0;
  const int keepAlive = 1;
  const int keepAliveIdle = 60;  // seconds: a peer that vanished without a word is reaped
  zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
  zmq_setsockopt(socket, ZMQ_MAXMSGSIZE, &maxMessage, sizeof maxMessage);
  zmq_setsockopt(socket, ZMQ_RCVHWM, &receiveQueue, sizeof receiveQueue);
  zmq_setsockopt(socket, ZMQ_SNDHWM, &sendQueue, sizeof sendQueue);
  zmq_setsockopt(socket, ZMQ_TCP_KEEPALIVE, &keepAlive, sizeof keepAlive);
  zmq_setsockopt(socket, ZMQ_TCP_KEEPALIVE_IDLE, &keepAliveIdle, sizeof keepAliveIdle);
  return socket;
}

bool Bind(void* socket, const std::string& address, int port, std::string& error) {
  const std::string endpoint = "tcp://" + address + ":" + std::to_string(port);
  if (socket != nullptr && zmq_bind(socket, endpoint.c_str()) == 0) return true;
  error = endpoint + ": " + zmq_strerror(zmq_errno());
  return false;
}

void RaiseTimes(TDirNode* node, const std::wstring& time) {
  for (; node != nullptr; node = node->parent) {
    if (node->time < time) node->time = time;
  }
}

}  // namespace

// The server thread's world: its sockets, the store, the course tree and the open transfers.
struct TFileServer::Engine {
  Engine(void* context_, const TServer& settings, std::string storagePath_, const TServerOptions& options_,
         TServerStats& stats_)
      : context(context_), info(settings), storagePath(std::move(storagePath_)), options(options_), stats(stats_) {
    info.rootpath.clear();  // the description tells nobody where the store lies on this disk
    table.maxFileSize = options.maxFileSize - 1;
  }

  bool Open(std::string& error);
  void Serve(const platform::WakeEvent& stop);
  void Close();

  void LoadTree();
  void Handle(Message& message);
  pugi::xml_node ReadRequest(Frame* head, pugi::xml_document& doc, Request& request, TFileBlock& block) const;
  std::string ServerInfo() const;
  std::string Dir(const pugi::xml_node& request);
  std::string CourseOrFile(const pugi::xml_node& request, Request kind);
  std::string Download(TFileBlock& block, Frame& data, const std::string& reader);
  void ReadNextChunk(const TFileBlock& block, const std::string& reader);
  void DropStaleReadsAhead(std::uint64_t now);
  std::string Upload(const pugi::xml_node& request, Frame* chunk, Frame& identity);
  static std::string UploadAck(const pugi::xml_node& request, bool stored);
  bool FolderListed(const std::wstring& path);
  void Publish(const char* name, const std::wstring& value);
  void Send(Message& message, std::size_t delimiter, const std::string& text, Frame* data);
  void CountOpenFiles();
  bool RetryFull(Frame& identity);

  void* context;
  TServer info;
  std::string storagePath;
  TServerOptions options;
  TServerStats& stats;
  void* requests = nullptr;
  void* notices = nullptr;
  void* transfer = nullptr;
  PeerGuard guard{stats.peersDropped};
  int requestWatch = -1;
  NoticePublisher publisher{stats.notices};
  TStoreFolder store;
  TDirNode root;
  TChunkTable table{&store};
  // The next chunk of each download under way, read while its peer takes the last one, by peer.
  struct ReadAheadChunk {
    Frame frame;
    std::wstring filename;
    TChunkAhead chunk;
    std::uint64_t readMs = 0;
  };
  std::unordered_map<std::string, std::unique_ptr<ReadAheadChunk>> readsAhead;
  const std::string errAck = TMsg(kMsgErrAck).ToString();
};

bool TFileServer::Engine::Open(std::string& error) {
  if (!store.Open(storagePath)) {
    error = storagePath + ": " + std::strerror(errno);
    return false;
  }
  requests = NewSocket(context, ZMQ_ROUTER, kMaxFrameBytes, kQueueLimit, kQueueLimit);
  const int mandatory = 1;  // a reply that cannot be queued is dropped here, whole
  zmq_setsockopt(requests, ZMQ_ROUTER_MANDATORY, &mandatory, sizeof mandatory);
  // The notice socket hears only subscriptions, taken in hand one at a time: with a queue of one
  // and a small kernel buffer, ZeroMQ reads a subscriber a message at a time, the next once the
  // publisher has taken the last, and a flood is found after a few.
  notices = NewSocket(context, ZMQ_XPUB, 256, 1, 1000);
  const int manual = 1;
  zmq_setsockopt(notices, ZMQ_XPUB_MANUAL, &manual, sizeof manual);
  const int smallBuffer = 2048;
  zmq_setsockopt(notices, ZMQ_RCVBUF, &smallBuffer, sizeof smallBuffer);
  if (!publisher.AnswerHandshakes(context, notices)) {
    error = "cannot let subscribers in";
    return false;
  }
  // Nothing is ever read from the transfer socket: anything but an empty frame drops its sender.
  transfer = NewSocket(context, ZMQ_REP, 0, 1, 1);
  // Watched before they bind: the guard learns of a connection from its start alone, and one
  // accepted before would go unwatched for its whole life.
  requestWatch = guard.Watch(context, requests, kRequestBudget);
  const int noticeWatch = guard.Watch(context, notices, kNoticeBudget);
  if (requestWatch < 0 || noticeWatch < 0 || guard.Watch(context, transfer, kTransferBudget) < 0 || !guard.Start()) {
    error = "cannot watch the connections";
    return false;
  }
  const std::string& address = options.bindAddress;
  if (!Bind(requests, address, info.port, error) || !Bind(notices, address, info.port + 1, error) ||
      !Bind(transfer, address, info.port + 2, error)) {
    return false;
  }
  if (!publisher.Start(context, notices, guard, noticeWatch)) {
    error = "cannot watch the connections";
    return false;
  }
  return true;
}

void TFileServer::Engine::Close() {
  publisher.Stop();  // the notice socket is this thread's again
  guard.Stop();
  readsAhead.clear();
  table.CloseAll();
  CountOpenFiles();
  for (void** socket : {&requests, &notices, &transfer}) {
    CloseSocketNoLinger(*socket);
    *socket = nullptr;
  }
  store.Close();
  root.Clear();
}

void TFileServer::Engine::LoadTree() {
  ScanLimits limits;
  limits.maxFileSize = options.maxFileSize;
  limits.removeTempFiles = true;
  ScanCounts counts;
  LoadCourseTree(root, storagePath, limits, &counts);
  stats.treeFiles = counts.files;
  stats.tempFilesRemoved = counts.tempFilesRemoved;
}

void TFileServer::Engine::Serve(const platform::WakeEvent& stop) {
  LoadTree();
  stats.serving = true;
  zmq_pollitem_t items[] = {{requests, 0, ZMQ_POLLIN, 0}, {nullptr, stop.fd(), ZMQ_POLLIN, 0}};
  const std::uint64_t sweepEvery = std::clamp<std::uint64_t>(options.idleCloseMs / 4, 1, 1000);
  std::uint64_t lastSweep = platform::ClockMs();
  Message message;
  bool failed = false;
  while (!failed) {
    if (zmq_poll(items, 2, kPollMs) < 0) {
      if (zmq_errno() == EINTR) continue;  // a signal is no reason to stop serving
      break;
    }
    // The stop is looked at once a burst: a look is a system call, and a burst is short.
    if ((items[1].revents & ZMQ_POLLIN) != 0) break;
    for (int served = 0; served < kBurst; ++served) {
      const int got = message.Receive(requests);
      if (got < 0) {
        std::printf("error in zmq_recvmsg: %s\n", zmq_strerror(errno));
        failed = true;
      }
      if (got <= 0) break;
      guard.Delivered(requestWatch, message.SourceFd(), message.WireBytes());
      Handle(message);
    }
    const std::uint64_t now = platform::ClockMs();
    if (now - lastSweep >= sweepEvery) {
      table.CloseIdle(options.idleCloseMs);
      DropStaleReadsAhead(now);
      CountOpenFiles();
      lastSweep = now;
    }
  }
  stats.serving = false;
}

void TFileServer::Engine::CountOpenFiles() {
  stats.openReads = table.readFiles.size();
  stats.openWrites = table.writeFiles.size();
}

// A download request, the one that comes by the thousand, is read without a tree when it has the
// form every peer prints; `block` then holds it and the element is null.
pugi::xml_node TFileServer::Engine::ReadRequest(Frame* head, pugi::xml_document& doc, Request& request,
                                                TFileBlock& block) const {
  request = Request::Unknown;
  // Every peer ends its text with a NUL; anything else, and anything larger than a request can
  // be, is no request.
  if (head == nullptr || head->Size() == 0 || head->Size() > kMaxRequestText || head->Data()[head->Size() - 1] != 0) {
    return {};
  }
  const std::string_view text = FrameText(head->Data(), head->Size());
  const std::string name = GetMsgName(text);
  request = RequestOf(name);
  if (request == Request::Unknown) return {};
  if (request == Request::Download && ReadPrintedBlockMsg(text, kMsgDownloadReq, block)) return {};
  const pugi::xml_node element = ParseXmlElement(doc, text, kRequestLimits);
  if (!element || name != element.name()) {
    request = Request::Unknown;
  } else if (request == Request::Download) {
    block.FromXml(element);
  }
  return element;
}

void TFileServer::Engine::Handle(Message& message) {
  std::size_t delimiter = 0;
  if (!message.FindDelimiter(delimiter)) {
    ++stats.unframed;
    return;
  }
  const std::size_t parts = message.Frames() - delimiter - 1;
  pugi::xml_document doc;
  Request kind = Request::Unknown;
  TFileBlock block;
  const pugi::xml_node request = ReadRequest(message.At(delimiter + 1), doc, kind, block);
  Frame data;
  bool withData = false;
  std::string reader;
  std::string reply;
  if (kind == Request::Unknown) {
    reply = errAck;
  } else if (parts != (kind == Request::Upload ? 2u : 1u)) {
    // Answered once, as a REQ peer expects, and nothing of it is used.
    reply = kind == Request::Upload ? UploadAck(request, false) : errAck;
    ++stats.refused;
  } else {
    switch (kind) {
      case Request::Info:
        reply = ServerInfo();
        break;
      case Request::Dir:
        reply = Dir(request);
        break;
      case Request::AddCourse:
      case Request::DelCourse:
      case Request::DeleteFile:
        reply = CourseOrFile(request, kind);
        break;
      case Request::Download:
        reader = PeerOf(*message.At(0));
        reply = Download(block, data, reader);
        withData = true;
        break;
      case Request::Upload:
        reply = Upload(request, message.At(delimiter + 2), *message.At(0));
        break;
      case Request::Unknown:
        break;
    }
  }
  Send(message, delimiter, reply, withData ? &data : nullptr);
  // A full chunk has a next one, which the peer asks for once it has this one.
  if (withData && block.csize == block.bsize) ReadNextChunk(block, reader);
}

void TFileServer::Engine::Send(Message& message, std::size_t delimiter, const std::string& text, Frame* data) {
  // A peer that has gone, or one whose queue is full, loses its answer; the server never waits.
  if (!SendFrame(requests, *message.At(0), ZMQ_SNDMORE | ZMQ_DONTWAIT) && !RetryFull(*message.At(0))) {
    ++stats.dropped;
    return;
  }
  // Counted before the peer can have it, so whoever holds the answer sees it counted.
  ++stats.requests;
  if (text == errAck) ++stats.errAcks;
  for (std::size_t i = 1; i <= delimiter; ++i) SendFrame(requests, *message.At(i), ZMQ_SNDMORE);
  SendText(requests, text, data != nullptr ? ZMQ_SNDMORE : 0);
  if (data != nullptr) SendFrame(requests, *data, 0);
}

// What a peer's queue holds is counted from the peer's reports of what it took, which the socket
// reads only now and then while it is busy; so a REQ peer, which never has more than one answer
// waiting, can look full for a moment. Reading the reports settles it: a peer that still looks
// full does not read its answers.
bool TFileServer::Engine::RetryFull(Frame& identity) {
  if (zmq_errno() != EAGAIN) return false;
  int events = 0;
  std::size_t size = sizeof events;
  zmq_getsockopt(requests, ZMQ_EVENTS, &events, &size);
  return SendFrame(requests, identity, ZMQ_SNDMORE | ZMQ_DONTWAIT);
}

std::string TFileServer::Engine::ServerInfo() const {
  pugi::xml_document doc;
  pugi::xml_node ack = doc.append_child(kMsgGetServerInfoAck);
  info.ToXml(ack);
  return platform::PrintXml(ack);
}

std::string TFileServer::Engine::Dir(const pugi::xml_node& request) {
  TDirReq req;
  req.FromXml(request);
  pugi::xml_document doc;
  pugi::xml_node ack = doc.append_child(kMsgDirAck);
  for (const pugi::xml_attribute& a : request.attributes()) ack.append_copy(a);
  if (const TDirNode* node = root.FindNode(req.name)) node->ToXml(ack, req.time);
  return platform::PrintXml(ack);
}

std::string TFileServer::Engine::CourseOrFile(const pugi::xml_node& request, Request kind) {
  TStdMsg msg;
  msg.FromXml(request);
  const std::wstring& name = msg.valueStr;
  const char* notice = nullptr;
  switch (kind) {
    case Request::AddCourse:
      msg.msgName = kMsgAddCourseAck;
      msg.errorcode = store.CreateCourse(name);
      if (msg.errorcode == FS_OK && root.FindNode(L"\\" + name) == nullptr) root.AddChildNode(name);
      notice = kMsgAddCoursePub;
      break;
    case Request::DelCourse:
      msg.msgName = kMsgDelCourseAck;
      msg.errorcode = store.RemoveCourse(name);
      if (msg.errorcode == FS_OK) root.RemoveNode(name);
      notice = kMsgDelCoursePub;
      break;
    default:
      msg.msgName = kMsgDeleteFileAck;
      msg.errorcode = store.DeleteFile(name);
      if (msg.errorcode == FS_OK) root.RemoveFile(name);
      notice = kMsgDeleteFilePub;
      break;
  }
  if (msg.errorcode == FS_OK) {
    Publish(notice, name);
  } else {
    ++stats.refused;
  }
  return msg.ToString();
}

std::string TFileServer::Engine::Download(TFileBlock& block, Frame& data, const std::string& reader) {
  // The chunk is read straight into the frame that carries it, unless it was read ahead into
  // that frame. The peer's identity keeps its download on the file it started with when an
  // upload replaces that file meanwhile.
  std::unique_ptr<ReadAheadChunk> ahead;
  if (const auto found = readsAhead.find(reader); found != readsAhead.end()) {
    ahead = std::move(found->second);
    readsAhead.erase(found);
  }
  const bool wasAhead = ahead && ahead->filename == block.filename;
  if (wasAhead) data.Take(ahead->frame);
  if ((wasAhead || data.Allocate(kChunkSize)) &&
      ReadFileBlock(table, block, data.Data(), reader, wasAhead ? &ahead->chunk : nullptr)) {
    data.Keep(static_cast<std::size_t>(std::max(block.csize, 0)));
  } else {
    // What cannot be read is answered as the end of an empty file: the request's own csize and
    // no data.
    data.Reset();
    ++stats.refused;
  }
  CountOpenFiles();
  return BlockMsgText(kMsgDownloadAck, block);
}

void TFileServer::Engine::ReadNextChunk(const TFileBlock& block, const std::string& reader) {
  if (readsAhead.size() >= kMaxReadsAhead) return;
  auto ahead = std::make_unique<ReadAheadChunk>();
  if (!ahead->frame.Allocate(kChunkSize) || !ReadAhead(table, block, ahead->frame.Data(), reader, ahead->chunk)) return;
  ahead->filename = block.filename;
  ahead->readMs = platform::ClockMs();
  readsAhead[reader] = std::move(ahead);
}

// A peer that went away leaves its chunk read ahead; it goes with the idle transfers.
void TFileServer::Engine::DropStaleReadsAhead(std::uint64_t now) {
  for (auto it = readsAhead.begin(); it != readsAhead.end();) {
    if (now - it->second->readMs >= options.idleCloseMs) {
      it = readsAhead.erase(it);
    } else {
      ++it;
    }
  }
}

bool TFileServer::Engine::FolderListed(const std::wstring& path) {
  std::vector<std::string> names;
  if (!SplitWirePath(path, names)) return false;
  return root.FindNode(path.substr(0, path.rfind(L'\\'))) != nullptr;
}

std::string TFileServer::Engine::Upload(const pugi::xml_node& request, Frame* chunk, Frame& identity) {
  TFileBlock block;
  block.FromXml(request);
  // The peer's identity tells its upload from another peer's upload of the same name.
  const std::string owner = PeerOf(identity);
  // Uploads go only into folders the tree lists, never into any the request would make.
  const bool stored = chunk != nullptr && block.csize >= 0 && chunk->Size() == static_cast<std::size_t>(block.csize) &&
                      FolderListed(block.filename) && WriteFileBlock(table, block, chunk->Data(), owner);
  if (stored && block.csize < block.bsize) {
    if (root.AddFile(block.filename, store) != nullptr) {
      Publish(kMsgUploadPub, block.filename);
    } else if (TFileItem* item = root.FindFile(block.filename)) {
      // A file replaced under its name: the tree tells its new size and time to whoever asks.
      struct stat st {};
      if (store.StatFile(block.filename, st)) {
        item->size = st.st_size;
        item->time = LocalTimeText(st.st_mtime);
        RaiseTimes(item->parent, item->time);
      }
    }
  }
  if (!stored) ++stats.refused;
  CountOpenFiles();
  return UploadAck(request, stored);
}

std::string TFileServer::Engine::UploadAck(const pugi::xml_node& request, bool stored) {
  pugi::xml_document doc;
  pugi::xml_node ack = doc.append_copy(request);
  ack.set_name(kMsgUploadAck);
  if (!stored) {
    // A request without a chunk size still gets one: the refusal has to show.
    pugi::xml_node csize = ack.child("csize");
    if (!csize) csize = ack.append_child("csize");
    while (csize.first_child()) csize.remove_child(csize.first_child());
    csize.append_child(pugi::node_pcdata).set_value("0");
  }
  return platform::PrintXml(ack);
}

void TFileServer::Engine::Publish(const char* name, const std::wstring& value) {
  std::string frame = TStdMsg(name, 0, 0, 0, value).ToString();
  frame += '\0';
  publisher.Publish(frame);
}

TFileServer::TFileServer() = default;

TFileServer::~TFileServer() {
  Stop();
}

bool TFileServer::Start(const TServer& settings, const std::string& dataFolder, const TServerOptions& options) {
  if (IsRunning()) {
    lastError_ = "the server runs already";
    return false;
  }
  lastError_.clear();
  if (!IsValidName(settings.label)) {
    lastError_ = "the label is no folder name";
    return false;
  }
  if (!IsServerPort(settings.port)) {
    lastError_ = "the port is not one from " + std::to_string(kMinServerPort) + " to " + std::to_string(kMaxServerPort);
    return false;
  }
  storagePath_ = StoragePathOf(settings, dataFolder);
  if (!platform::MakeFolders(storagePath_)) {
    lastError_ = storagePath_ + ": " + std::strerror(errno);
    return false;
  }
  static_cast<TServer&>(*this) = settings;
  for (auto* counter :
       {&stats_.requests, &stats_.errAcks, &stats_.refused, &stats_.unframed, &stats_.dropped, &stats_.peersDropped,
        &stats_.notices, &stats_.openReads, &stats_.openWrites, &stats_.treeFiles, &stats_.tempFilesRemoved}) {
    *counter = 0;
  }
  // A context of its own: terminating it at the stop waits until every port is really free, so a
  // start on the same ports right after succeeds.
  context_ = zmq_ctx_new();
  zmq_ctx_set(context_, ZMQ_IO_THREADS, std::max(1, options.ioThreads));
  engine_ = std::make_unique<Engine>(context_, settings, storagePath_, options, stats_);
  auto opened = std::make_shared<std::promise<std::string>>();
  std::future<std::string> result = opened->get_future();
  try {
    thread_ = std::thread([engine = engine_.get(), opened, stop = &stop_] {
      std::string error;
      const bool ok = engine->Open(error);
      opened->set_value(ok ? std::string() : error.empty() ? std::string("cannot open") : error);
      if (ok) engine->Serve(*stop);
      engine->Close();
    });
  } catch (const std::system_error& e) {
    opened->set_value(e.what());
  }
  if (result.wait_for(kStartWait) != std::future_status::ready) {
    lastError_ = "the server thread did not answer";
  } else {
    lastError_ = result.get();
  }
  if (lastError_.empty()) return true;
  std::fprintf(stderr, "Pellune: the server cannot start: %s\n", lastError_.c_str());
  const std::string error = lastError_;
  Finish();
  lastError_ = error;
  return false;
}

bool TFileServer::Stop() {
  if (!IsRunning()) return false;
  Finish();
  return true;
}

void TFileServer::Finish() {
  stop_.Set();
  if (thread_.joinable()) thread_.join();
  engine_.reset();
  while (zmq_ctx_term(context_) != 0 && zmq_errno() == EINTR) {
  }
  context_ = nullptr;
  stop_.Reset();
}

std::string StoragePathOf(const TServer& settings, const std::string& dataFolder) {
  std::string root = WideToUtf8(settings.rootpath);
  std::replace(root.begin(), root.end(), '\\', '/');
  const std::string base = !root.empty() && root[0] == '/' ? root : platform::JoinPath(dataFolder, root);
  return platform::JoinPath(base, WideToUtf8(settings.label));
}
