#include "quenvar/fileclient/client_thread.h"

#include <zmq.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/xml_form.h"
#include "quenvar/fileclient/chunk_writer.h"
#include "quenvar/fileclient/dir_ack.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/fileclient/pair_text.h"
#include "quenvar/fileclient/server_address.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"
#include "shared/fileshare/fileshare_text.h"
#include "shared/fileshare/safe_name.h"

namespace {

// The largest reply a server may send: a course tree of the entries a client takes. A larger
// one drops the connection before it is held whole.
constexpr std::int64_t kMaxReplyBytes = 16 << 20;
// A notice is one short text.
constexpr std::int64_t kMaxNoticeBytes = 64 << 10;
// What a server may send as one message on each port, as the relay judges it on the wire: a
// reply is the envelope's delimiter, the text and a chunk; a notice one text; the transfer port
// carries nothing worth keeping.
constexpr ZmtpLimits kReplyLimits{3, kMaxReplyBytes + kChunkSize};
constexpr ZmtpLimits kNoticeLimits{1, kMaxNoticeBytes};
constexpr ZmtpLimits kTransferLimits{2, 256};
// A reply that echoes a chunk record, or a request from the GUI, is a few small elements.
constexpr platform::XmlReadLimits kEchoLimits{8, 64};
constexpr std::size_t kMaxGuiText = 1 << 20;
// The GUI's requests wait here while another is in flight; a tree asked for again replaces the
// one still waiting.
constexpr std::size_t kMaxWaitingRequests = 64;
// Texts taken from one socket before the others get their turn.
constexpr int kBatch = 64;
// How often a thread that waits for the GUI to take a notice looks at the stop event.
constexpr int kNoticeWaitMs = 100;
constexpr auto kProgressEvery = std::chrono::milliseconds(10);

const char* ReplyName(int kind) {
  static const char* const kNames[] = {"",
                                       kMsgGetServerInfoAck,
                                       kMsgDirAck,
                                       kMsgAddCourseAck,
                                       kMsgDelCourseAck,
                                       kMsgDeleteFileAck,
                                       kMsgDownloadAck,
                                       kMsgUploadAck};
  return kNames[kind];
}

void* NewSocket(void* context, int type, std::int64_t maxMessage = -1) {
  void* socket = zmq_socket(context, type);
  if (socket == nullptr) return nullptr;
  const int linger = 0;
  zmq_setsockopt(socket, ZMQ_LINGER, &linger, sizeof linger);
  if (maxMessage >= 0) zmq_setsockopt(socket, ZMQ_MAXMSGSIZE, &maxMessage, sizeof maxMessage);
  return socket;
}

// A socket that reaches the server through the relay, which also keeps its connection alive.
void* NewServerSocket(void* context, int type, std::int64_t maxMessage, const ServerRelay& relay) {
  void* socket = NewSocket(context, type, maxMessage);
  if (socket != nullptr && !relay.Route(socket)) {
    CloseSocketNoLinger(socket);
    return nullptr;
  }
  return socket;
}

void SetInt(void* socket, int option, int value) {
  zmq_setsockopt(socket, option, &value, sizeof value);
}

// The parsed element of a short text, or a null node.
pugi::xml_node ParseShort(pugi::xml_document& doc, std::string_view text) {
  return ParseXmlElement(doc, text, kEchoLimits);
}

}  // namespace

// One whole message from the request socket: its text, the chunk frame after it, and how many
// frames there were.
struct Frames {
  Frames() {
    zmq_msg_init(&head);
    zmq_msg_init(&data);
  }
  ~Frames() {
    zmq_msg_close(&head);
    zmq_msg_close(&data);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  // 1 for a message, 0 when none waits, -1 when the socket failed.
  int Receive(void* socket) {
    count = 0;
    for (;;) {
      zmq_msg_t scratch;
      zmq_msg_init(&scratch);
      zmq_msg_t* into = count == 0 ? &head : count == 1 ? &data : &scratch;
      int got;
      do {
        got = zmq_msg_recv(into, socket, count == 0 ? ZMQ_DONTWAIT : 0);
      } while (got < 0 && zmq_errno() == EINTR);
      const bool more = got >= 0 && zmq_msg_more(into) != 0;
      zmq_msg_close(&scratch);
      if (got < 0) return count == 0 && zmq_errno() == EAGAIN ? 0 : -1;
      ++count;
      if (!more) return 1;
    }
  }
  std::string_view Text() const {
    return FrameText(zmq_msg_data(const_cast<zmq_msg_t*>(&head)), zmq_msg_size(const_cast<zmq_msg_t*>(&head)));
  }
  // The chunk record the text of reply `name` echoes; index and csize -1 when it holds none.
  TFileBlock Echo(const char* name) const {
    TFileBlock block;
    block.index = block.csize = -1;
    if (ReadPrintedBlockMsg(Text(), name, block)) return block;
    pugi::xml_document doc;
    if (const pugi::xml_node element = ParseShort(doc, Text())) block.FromXml(element);
    return block;
  }
  std::size_t DataSize() { return zmq_msg_size(&data); }

  zmq_msg_t head;
  zmq_msg_t data;
  int count = 0;
};

// The file being downloaded, as this thread asked for it: where it goes and how far it is.
struct TClientThread::Download {
  // The request for chunk `index`: the text before and after the index, made once.
  std::string Request() const { return before + std::to_string(index) + after; }

  std::wstring path;
  std::int64_t size = 0;  // the tree's: the bytes the file must end with
  int index = 0;          // the chunk asked for next
  std::int64_t received = 0;
  TStoreFolder folder;  // recvfiles/<label>, as it was when the download began
  std::unique_ptr<TChunkTable> table;
  std::unique_ptr<TChunkWriter> writer;  // the only user of the table; gone before it
  std::chrono::steady_clock::time_point lastProgress;
  std::string before;
  std::string after;
};

// The upload: the local file the user chose, read chunk by chunk into the thread's own block.
struct TClientThread::Upload {
  std::wstring serial;  // the GUI's number of the upload, told back with its notices
  std::wstring source;
  std::wstring destination;
  int index = 0;
  int csize = 0;          // bytes of the chunk read for `index`
  std::int64_t size = 0;  // the source's length when it was opened
  bool waiting = false;   // the chunk is read and waits to be sent
  TChunkTable table;      // without a store: the source is a local path used as it stands
};

TClientThread::TClientThread(TFileClient& client, const TServer& entry)
    : client_(client),
      id_(client.id),
      context_(client.context_),
      requestEndpoint_(ServerEndpoint(entry.ipaddr, entry.port)),
      noticeEndpoint_(ServerEndpoint(entry.ipaddr, entry.port + 1)),
      transferEndpoint_(ServerEndpoint(entry.ipaddr, entry.port + 2)),
      host_(WideToUtf8(entry.ipaddr)),
      port_(entry.port),
      chunk_(kChunkSize) {}

TClientThread::~TClientThread() = default;

void TClientThread::Run() {
  const std::string transferPair = "inproc://client.transfer." + std::to_string(id_);
  transferPair_ = NewSocket(context_, ZMQ_PAIR);
  bool ok = relay_.Start(host_, {{port_, kReplyLimits, true},
                                 {port_ + 1, kNoticeLimits, false},
                                 {port_ + 2, kTransferLimits, false}}) &&
            transferPair_ != nullptr && zmq_bind(transferPair_, transferPair.c_str()) == 0;
  try {
    if (ok) transfer_ = std::thread([this, transferPair] { RunTransfer(transferPair); });
  } catch (const std::system_error&) {
    ok = false;
  }
  gui_ = NewSocket(context_, ZMQ_PAIR);
  if (gui_ != nullptr) {
    SetInt(gui_, ZMQ_SNDHWM, client_.options_.noticeQueue);
    SetInt(gui_, ZMQ_SNDTIMEO, kNoticeWaitMs);
    SetInt(gui_, ZMQ_RCVTIMEO, client_.options_.handshakeTimeoutMs);
    zmq_connect(gui_, ("inproc://client.ui." + std::to_string(id_)).c_str());
  }
  // Start's request only says that it waits for the answer.
  std::string text;
  ok = ok && gui_ != nullptr && RecvString(gui_, text, kMaxGuiText) && OpenSockets();
  if (gui_ != nullptr) ToGui(TMsg(ok ? kMsgStartAck : kMsgStartNack).ToString());
  if (ok) Serve();
  CloseSockets();
  // Only once ZeroMQ has let go of its connections to it.
  relay_.Stop();
}

bool TClientThread::OpenSockets() {
  if (!OpenRequestSocket()) return false;
  notices_ = NewServerSocket(context_, ZMQ_SUB, kMaxNoticeBytes, relay_);
  return notices_ != nullptr && zmq_setsockopt(notices_, ZMQ_SUBSCRIBE, "", 0) == 0 &&
         zmq_connect(notices_, noticeEndpoint_.c_str()) == 0;
}

bool TClientThread::OpenRequestSocket() {
  request_ = NewServerSocket(context_, ZMQ_REQ, kMaxReplyBytes, relay_);
  if (request_ == nullptr) return false;
  // A socket made anew after a lost reply gets a monitor of its own: the old one's endpoint may
  // not be free yet.
  const std::string endpoint =
      "inproc://client.monitor." + std::to_string(id_) + "." + std::to_string(monitorGeneration_++);
  if (zmq_socket_monitor(request_, endpoint.c_str(), ZMQ_EVENT_CONNECTED | ZMQ_EVENT_CLOSED | ZMQ_EVENT_DISCONNECTED) !=
      0) {
    return false;
  }
  monitor_ = NewSocket(context_, ZMQ_PAIR);
  return monitor_ != nullptr && zmq_connect(monitor_, endpoint.c_str()) == 0 &&
         zmq_connect(request_, requestEndpoint_.c_str()) == 0;
}

void TClientThread::CloseRequestSocket() {
  if (request_ != nullptr) zmq_socket_monitor(request_, nullptr, 0);
  CloseSocketNoLinger(monitor_);
  CloseSocketNoLinger(request_);
  monitor_ = request_ = nullptr;
}

void TClientThread::CloseSockets() {
  CloseRequestSocket();
  // The transfer thread ends first; its answer is the last text the GUI gets. It also ends on the
  // stop event, so neither side waits for the other.
  if (transfer_.joinable()) {
    SendText(transferPair_, TMsg(kMsgStopReq).ToString(), ZMQ_DONTWAIT);
    client_.stop_.Set();
    transfer_.join();
    std::string stopped;
    if (gui_ != nullptr && TryRecvText(transferPair_, stopped, kMaxGuiText) > 0) ToGui(stopped);
  }
  for (void** socket : {&gui_, &notices_, &transferPair_}) {
    CloseSocketNoLinger(*socket);
    *socket = nullptr;
  }
  // Whatever was under way ends here, and leaves nothing behind.
  download_.reset();
  upload_.reset();
}

void TClientThread::RunTransfer(std::string endpoint) {
  void* pair = NewSocket(context_, ZMQ_PAIR);
  // Nothing is ever read from it: the server looks for the peer, nothing more.
  void* transfer = NewServerSocket(context_, ZMQ_REP, 0, relay_);
  if (pair != nullptr) zmq_connect(pair, endpoint.c_str());
  if (transfer != nullptr) zmq_connect(transfer, transferEndpoint_.c_str());
  zmq_pollitem_t items[] = {{pair, 0, ZMQ_POLLIN, 0}, {nullptr, client_.stop_.fd(), ZMQ_POLLIN, 0}};
  while (pair != nullptr) {
    if (zmq_poll(items, 2, -1) < 0) {
      if (zmq_errno() == EINTR) continue;
      break;
    }
    std::string text;
    const int got = (items[0].revents & ZMQ_POLLIN) != 0 ? TryRecvText(pair, text, kMaxGuiText) : 0;
    if (got < 0 || (got > 0 && GetMsgName(text) == kMsgStopReq)) break;
    if (got == 0 && client_.stop_.IsSet()) break;
  }
  if (pair != nullptr) SendText(pair, TMsg(kMsgStopAck).ToString(), ZMQ_DONTWAIT);
  CloseSocketNoLinger(transfer);
  CloseSocketNoLinger(pair);
}

void TClientThread::Serve() {
  while (running_) {
    // In the order the sockets are served: replies, notices, the GUI's requests, connection events.
    // (The transfer pair carries nothing until the end.)
    zmq_pollitem_t items[] = {{request_, 0, ZMQ_POLLIN, 0},
                              {notices_, 0, ZMQ_POLLIN, 0},
                              {gui_, 0, ZMQ_POLLIN, 0},
                              {monitor_, 0, ZMQ_POLLIN, 0},
                              {nullptr, client_.stop_.fd(), ZMQ_POLLIN, 0}};
    long timeout = -1;
    if (inFlight_ != Request::None) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - std::chrono::steady_clock::now());
      timeout = std::max<long>(0, static_cast<long>(left.count()) + 1);
    }
    if (zmq_poll(items, 5, timeout) < 0) {
      if (zmq_errno() == EINTR) continue;
      break;
    }
    if ((items[4].revents & ZMQ_POLLIN) != 0) break;
    if ((items[0].revents & ZMQ_POLLIN) != 0 && !OnReply()) break;
    if ((items[1].revents & ZMQ_POLLIN) != 0 && !ForwardNotices()) break;
    if ((items[2].revents & ZMQ_POLLIN) != 0 && !ReadRequests()) break;
    if ((items[3].revents & ZMQ_POLLIN) != 0) ReadMonitor();
    if (inFlight_ != Request::None && std::chrono::steady_clock::now() >= deadline_) GiveUp();
    SendNext();
  }
}

bool TClientThread::ReadRequests() {
  for (int taken = 0; taken < kBatch; ++taken) {
    std::string text;
    const int got = TryRecvText(gui_, text, kMaxGuiText);
    if (got < 0) return false;
    if (got == 0) return true;
    const std::string name = GetMsgName(text);
    if (name == kMsgStopReq) return false;
    if (name == kMsgDirReq) {
      QueueControl(Request::Dir, text);
    } else if (name == kMsgAddCourseReq) {
      QueueControl(Request::AddCourse, text);
    } else if (name == kMsgDelCourseReq) {
      QueueControl(Request::DelCourse, text);
    } else if (name == kMsgDeleteFileReq) {
      QueueControl(Request::DeleteFile, text);
    } else if (name == kMsgAddDownloadReq) {
      AddDownload(text);
    } else if (name == kMsgStartUploadReq) {
      StartUpload(text);
    }
  }
  return true;
}

void TClientThread::QueueControl(Request kind, const std::string& text) {
  Control control{kind, text, {}};
  if (kind != Request::Dir) {
    const auto msg = CreateMsgFromText(text);
    if (const auto* std = dynamic_cast<const TStdMsg*>(msg.get())) control.value = std->valueStr;
  }
  if (kind == Request::Dir) {
    const auto waiting =
        std::find_if(control_.begin(), control_.end(), [](const Control& c) { return c.kind == Request::Dir; });
    if (waiting != control_.end()) {
      *waiting = std::move(control);
      return;
    }
  }
  if (control_.size() < kMaxWaitingRequests) control_.push_back(std::move(control));
}

void TClientThread::AddDownload(const std::string& text) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseShort(doc, text);
  if (!element) return;
  TStdMsg msg;
  msg.FromXml(element);
  const Queued file{msg.valueStr, TextToInt64(element.attribute("size").value())};
  const auto same = [&](const Queued& q) { return q.path == file.path; };
  if ((download_ && download_->path == file.path) || std::any_of(queue_.begin(), queue_.end(), same)) return;
  queue_.push_back(file);
  SendNext();
  if (std::any_of(queue_.begin(), queue_.end(), same)) Notice(kMsgDownloadNty, 0, -1, 0, file.path);
}

void TClientThread::StartUpload(const std::string& text) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseShort(doc, text);
  if (!element) return;
  const pugi::xml_node destination = platform::FirstChildElement(element);
  const pugi::xml_node source = platform::NextSiblingElement(destination);
  const char* destinationText = destination ? platform::ElementText(destination) : nullptr;
  const char* sourceText = source ? platform::ElementText(source) : nullptr;
  const std::wstring serial = Utf8ToWide(element.attribute("serial").value());
  if (upload_ || destinationText == nullptr || sourceText == nullptr || !IsValidWirePath(Utf8ToWide(destinationText))) {
    Notice(kMsgUploadNty, 0, kUploadNotSent, 0, serial);
    return;
  }
  upload_ = std::make_unique<Upload>();
  upload_->serial = serial;
  upload_->source = Utf8ToWide(sourceText);
  upload_->destination = Utf8ToWide(destinationText);
  if (!ReadUploadChunk()) EndUpload(kUploadReadFailed);
}

bool TClientThread::ForwardNotices() {
  for (int taken = 0; taken < kBatch; ++taken) {
    std::string text;
    const int got = TryRecvText(notices_, text, kMaxNoticeBytes);
    if (got < 0) {
      std::printf("error in zmq_recvmsg: %s\n", zmq_strerror(zmq_errno()));
      return false;
    }
    if (got == 0) return true;
    const std::string name = GetMsgName(text);
    if ((name == kMsgAddCoursePub || name == kMsgDelCoursePub || name == kMsgUploadPub || name == kMsgDeleteFilePub) &&
        !ToGui(text)) {
      return false;
    }
  }
  return true;
}

void TClientThread::ReadMonitor() {
  while (monitor_ != nullptr) {
    zmq_pollitem_t item{monitor_, 0, ZMQ_POLLIN, 0};
    if (zmq_poll(&item, 1, 0) <= 0) return;
    const int event = ReadMonitorEvent(monitor_);
    if (event == ZMQ_EVENT_CONNECTED) {
      Notice(kMsgConnectStateNty, 0, 0, 0, {});
      askInfo_ = true;
    } else if (event == ZMQ_EVENT_DISCONNECTED) {
      Notice(kMsgConnectStateNty, 1, 0, 0, {});
      // What was in flight went with the connection; its answer can never come.
      if (inFlight_ != Request::None) GiveUp();
    } else if (event < 0) {
      return;
    }
  }
}

void TClientThread::SendNext() {
  while (running_ && inFlight_ == Request::None) {
    if (askInfo_) {
      askInfo_ = false;
      SendRequest(Request::Info, TMsg(kMsgGetServerInfoReq).ToString());
      continue;
    }
    if (!control_.empty()) {
      Control control = std::move(control_.front());
      control_.pop_front();
      inFlightValue_ = control.value;
      if (!SendRequest(control.kind, control.text)) Fail(control.kind);
      continue;
    }
    const bool uploadWaits = upload_ && upload_->waiting;
    const bool downloadWaits = download_ || !queue_.empty();
    if (!uploadWaits && !downloadWaits) return;
    // Both take turns, chunk by chunk.
    if (uploadWaits && (uploadsTurn_ || !downloadWaits)) {
      uploadsTurn_ = false;
      Upload& up = *upload_;
      up.waiting = false;
      TFileBlock block;
      block.filename = up.destination;
      block.index = up.index;
      block.csize = up.csize;
      if (!SendRequest(Request::Upload, BlockMsgText(kMsgUploadReq, block, &up.source), chunk_.data(),
                       static_cast<std::size_t>(up.csize))) {
        EndUpload(kUploadNotSent);
        continue;
      }
      if (up.index == 0) {
        Notice(kMsgUploadNty, 0, kUploadRunning, 0, up.serial);
      } else if (up.index % 2 == 1) {
        const std::int64_t sent = std::int64_t{kChunkSize} * up.index + up.csize;
        Notice(kMsgUploadNty, 0, kUploadRunning, up.size > 0 ? static_cast<int>(sent * 100 / up.size) : 100, up.serial);
      }
      continue;
    }
    uploadsTurn_ = true;
    if (!download_ && !BeginNextDownload()) continue;
    if (!SendRequest(Request::Download, download_->Request())) FailDownload();
    if (download_) download_->writer->Wake();
  }
}

bool TClientThread::SendRequest(Request kind, const std::string& text, const char* data, std::size_t size) {
  const bool sent = SendText(request_, text, data != nullptr ? ZMQ_SNDMORE : 0) &&
                    (data == nullptr || zmq_send(request_, data, size, 0) == static_cast<int>(size));
  if (!sent) {
    if (zmq_errno() == ETERM) running_ = false;
    return false;
  }
  inFlight_ = kind;
  deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(client_.options_.replyTimeoutMs);
  return true;
}

bool TClientThread::OnReply() {
  Frames reply;
  const int got = reply.Receive(request_);
  if (got < 0) {
    std::printf("error in zmq_recvmsg: %s\n", zmq_strerror(zmq_errno()));
    return false;
  }
  if (got == 0) return true;
  const Request kind = inFlight_;
  inFlight_ = Request::None;
  if (kind == Request::None) return true;
  if (GetMsgName(reply.Text()) != ReplyName(static_cast<int>(kind))) {
    // ERR_ACK, or an answer to something never asked.
    Fail(kind);
    return true;
  }
  switch (kind) {
    case Request::Download:
      OnDownloadAck(reply);
      break;
    case Request::Upload:
      OnUploadAck(reply);
      break;
    case Request::Dir:
      if (reply.count == 1) return ToGuiRead(reply);
      break;
    default:
      if (reply.count == 1) return ToGui(std::string(reply.Text()));
      Fail(kind);
      break;
  }
  return true;
}

void TClientThread::OnDownloadAck(Frames& reply) {
  Download& d = *download_;
  const TFileBlock echo = reply.Echo(kMsgDownloadAck);
  // The reply must answer this very request, and carry the bytes it says.
  const int csize = echo.csize;
  bool ok = reply.count == 2 && echo.filename == d.path && echo.index == d.index && echo.bsize == kChunkSize &&
            csize >= 0 && csize <= kChunkSize && reply.DataSize() == static_cast<std::size_t>(csize) &&
            d.received + csize <= d.size;
  const bool last = csize < kChunkSize;
  if (ok && last) ok = d.received + csize == d.size;
  if (ok) {
    TFileBlock block;
    block.filename = d.path;
    block.index = d.index;
    block.csize = csize;
    ok = d.writer->Write(block, reply.data) && (!last || d.writer->Finish());
  }
  if (!ok) {
    FailDownload();
    return;
  }
  d.received += csize;
  ++d.index;
  if (last) {
    const std::wstring path = d.path;
    const int size = static_cast<int>(d.size);
    download_.reset();
    Notice(kMsgDownloadNty, 0, size, 0, path);
  } else if (d.received < d.size) {
    // All bytes in with a chunk still to come (an exact multiple of the chunk size) is not done:
    // the file appears only with that last, empty chunk. The GUI looks every 10 ms, so progress
    // is told no more often.
    const auto now = std::chrono::steady_clock::now();
    if (d.index == 1 || now - d.lastProgress >= kProgressEvery) {
      d.lastProgress = now;
      Notice(kMsgDownloadNty, 0, static_cast<int>(d.received), 0, d.path);
    }
  }
}

void TClientThread::OnUploadAck(Frames& reply) {
  Upload& up = *upload_;
  const TFileBlock echo = reply.Echo(kMsgUploadAck);
  // The echoed source path is never read: the source is the one this thread opened. A chunk the
  // server could not store comes back with csize 0; an empty last chunk was sent with 0.
  if (reply.count != 1 || echo.filename != up.destination || echo.index != up.index || echo.csize != up.csize) {
    EndUpload(kUploadServerFailed);
    return;
  }
  if (up.csize < kChunkSize) {
    EndUpload(kUploadDone);
    return;
  }
  ++up.index;
  if (!ReadUploadChunk()) EndUpload(kUploadReadFailed);
}

void TClientThread::GiveUp() {
  const Request kind = inFlight_;
  inFlight_ = Request::None;
  CloseRequestSocket();
  if (!OpenRequestSocket()) {
    running_ = false;
    return;
  }
  Fail(kind);
  askInfo_ = true;
}

void TClientThread::Fail(Request kind) {
  switch (kind) {
    case Request::Download:
      FailDownload();
      break;
    case Request::Upload:
      EndUpload(kUploadServerFailed);
      break;
    case Request::AddCourse:
    case Request::DelCourse:
    case Request::DeleteFile: {
      const char* ack = ReplyName(static_cast<int>(kind));
      ToGui(TStdMsg(ack, FS_ERR_CANCELLED, 0, 0, inFlightValue_).ToString());
      break;
    }
    default:
      break;
  }
}

bool TClientThread::BeginNextDownload() {
  Queued next = std::move(queue_.front());
  queue_.pop_front();
  auto d = std::make_unique<Download>();
  d->path = std::move(next.path);
  d->size = next.size;
  // The label is read once, under the client's lock, and the folder held open from then on.
  const std::string folder = WideToUtf8(client_.LocalFolder());
  if (!folder.empty() && IsValidWirePath(d->path) && d->size >= 0 && d->size <= client_.options_.maxFileSize &&
      platform::MakeFolders(folder) && d->folder.Open(folder)) {
    // Each chunk is written whole, straight from the frame it came in: a stream buffer from the
    // pool would only copy it once more.
    static TBufferPool unbuffered;
    d->table = std::make_unique<TChunkTable>(&d->folder, unbuffered);
    d->table->createFolders = true;
    d->table->maxFileSize = d->size;
    d->table->syncOnCommit = false;
    d->writer = std::make_unique<TChunkWriter>(*d->table);
    TFileBlock block;
    block.filename = d->path;
    const std::string text = BlockMsgText(kMsgDownloadReq, block);
    const std::size_t index = text.find("<index>0</index>");
    d->before = text.substr(0, index + 7);
    d->after = text.substr(index + 8);
    download_ = std::move(d);
    return true;
  }
  Notice(kMsgDownloadNty, 1, 0, 0, d->path);
  return false;
}

void TClientThread::FailDownload() {
  if (!download_) return;
  const std::wstring path = download_->path;
  download_.reset();  // the temporary file goes with it
  Notice(kMsgDownloadNty, 1, 0, 0, path);
}

bool TClientThread::ReadUploadChunk() {
  Upload& up = *upload_;
  TFileBlock block;
  block.filename = up.source;
  block.index = up.index;
  if (!ReadFileBlock(up.table, block, chunk_.data())) return false;
  if (up.index == 0) up.size = block.total;
  // A source that shrank or failed to read gives fewer bytes than its length promised.
  const std::int64_t expected = std::min<std::int64_t>(kChunkSize, up.size - std::int64_t{kChunkSize} * up.index);
  if (expected < 0 || block.csize != expected) return false;
  up.csize = block.csize;
  up.waiting = true;
  return true;
}

void TClientThread::EndUpload(int state) {
  const std::wstring serial = upload_ ? upload_->serial : std::wstring();
  upload_.reset();  // the source is closed with it
  Notice(kMsgUploadNty, 0, state, state == kUploadDone ? 100 : 0, serial);
}

bool TClientThread::ToGui(const std::string& text) {
  for (;;) {
    if (SendText(gui_, text)) return true;
    // The GUI takes its notices every few milliseconds; it may also be stopping the thread.
    if (zmq_errno() != EAGAIN || client_.stop_.IsSet()) return false;
  }
}

bool TClientThread::ToGuiRead(Frames& reply) {
  // The tree is read here, where the reply lies, so the GUI thread only merges it; it takes no
  // more than the GUI's copy has room for.
  const std::size_t max = client_.options_.maxTreeEntries;
  const std::size_t entries = client_.treeEntries_;
  auto read = ReadDirAck(static_cast<char*>(zmq_msg_data(&reply.head)), zmq_msg_size(&reply.head),
                         WideToUtf8(client_.LocalFolder()), max > entries ? max - entries : 0);
  if (!read) return true;
  for (;;) {
    if (SendObject(gui_, read)) return true;
    if (!read || zmq_errno() != EAGAIN || client_.stop_.IsSet()) return false;
  }
}

bool TClientThread::Notice(const char* name, int errorcode, int value1, int value2, const std::wstring& value) {
  return ToGui(TStdMsg(name, errorcode, value1, value2, value).ToString());
}
