#include "quenvar/fileclient/file_client.h"

#include <zmq.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/timers.h"
#include "platform/core/window.h"
#include "platform/core/xml_form.h"
#include "quenvar/fileclient/client_thread.h"
#include "quenvar/fileclient/dir_ack.h"
#include "quenvar/fileclient/pair_text.h"
#include "quenvar/fileclient/server_address.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"
#include "shared/fileshare/fileshare_text.h"
#include "shared/fileshare/safe_name.h"

namespace {

// The largest text the client thread passes on: its course trees come read, beside their text.
constexpr std::size_t kMaxNoticeText = 1 << 20;
constexpr platform::XmlReadLimits kShortLimits{8, 256};
constexpr std::uint32_t kDoneThrottleMs = 1000;

// A server's display name is shown, never used as a path: it needs only to be printable text of
// a sensible length.
bool IsDisplayName(const std::wstring& name) {
  if (name.size() > kMaxNameBytes) return false;
  for (const wchar_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

std::unique_ptr<TStdMsg> ReadStdMsg(std::string_view text) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text, kShortLimits);
  if (!element) return nullptr;
  auto msg = std::make_unique<TStdMsg>();
  msg->FromXml(element);
  return msg;
}

}  // namespace

TFileClient::TFileClient(void* context, int id_, TFileClientOptions options)
    : id(id_), context_(context), options_(std::move(options)) {}

TFileClient::~TFileClient() {
  Stop();
}

bool TFileClient::Start(const TServer& entry) {
  if (uiPair_ != nullptr || context_ == nullptr || !IsServerPort(entry.port) ||
      ServerEndpoint(entry.ipaddr, entry.port).empty())
    return false;
  void* pair = zmq_socket(context_, ZMQ_PAIR);
  if (pair == nullptr) return false;
  const int timeout = options_.handshakeTimeoutMs;
  zmq_setsockopt(pair, ZMQ_RCVHWM, &options_.noticeQueue, sizeof options_.noticeQueue);
  zmq_setsockopt(pair, ZMQ_RCVTIMEO, &timeout, sizeof timeout);
  zmq_setsockopt(pair, ZMQ_SNDTIMEO, &timeout, sizeof timeout);
  // Another connection of this context with the same id holds the endpoint: nothing is started.
  if (zmq_bind(pair, ("inproc://client.ui." + std::to_string(id)).c_str()) != 0) {
    CloseSocketNoLinger(pair);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(serverLock_);
    server_ = entry;
  }
  stop_.Reset();
  try {
    thread_ = std::thread([worker = std::make_shared<TClientThread>(*this, entry)] { worker->Run(); });
  } catch (const std::system_error&) {
    CloseSocketNoLinger(pair);
    return false;
  }
  std::string reply;
  if (SendMsg(pair, TMsg(kMsgStartReq)) && RecvString(pair, reply) && GetMsgName(reply) == kMsgStartAck) {
    uiPair_ = pair;
    return true;
  }
  stop_.Set();
  thread_.join();
  CloseSocketNoLinger(pair);
  return false;
}

bool TFileClient::Stop() {
  if (uiPair_ == nullptr) return false;
  // The thread may be waiting for the pair to take a notice; the event ends that wait too.
  SendMsg(uiPair_, TMsg(kMsgStopReq), ZMQ_DONTWAIT);
  stop_.Set();
  thread_.join();
  CloseSocketNoLinger(uiPair_);
  uiPair_ = nullptr;
  return true;
}

bool TFileClient::SendToThread(const std::string& text) {
  return uiPair_ != nullptr && SendText(uiPair_, text);
}

bool TFileClient::SendDirReq(const std::wstring& time) {
  TDirReq req;
  req.option = kDirOptionFile | kDirOptionPath;
  // The server sends what is newer than the time asked with, in whole seconds: what came within
  // the copy's own second is asked for again, so it is not missed.
  req.time = SecondBefore(time);
  req.range[0] = 0;
  req.range[1] = -1;
  return SendToThread(req.ToString());
}

bool TFileClient::SendAddCourse(const std::wstring& name) {
  return SendToThread(TStdMsg(kMsgAddCourseReq, 0, 0, 0, name).ToString());
}

bool TFileClient::SendDelCourse(const std::wstring& name) {
  return SendToThread(TStdMsg(kMsgDelCourseReq, 0, 0, 0, name).ToString());
}

bool TFileClient::SendDeleteFile(const std::wstring& path) {
  return SendToThread(TStdMsg(kMsgDeleteFileReq, 0, 0, 0, path).ToString());
}

bool TFileClient::SendAddDownload(const std::wstring& path) {
  // The tree's size goes with the request: the file is complete when it has exactly that many bytes.
  const TFileItem* item = root.FindFile(path);
  if (item == nullptr || !IsValidWirePath(path) || item->size > options_.maxFileSize) return false;
  pugi::xml_document doc;
  pugi::xml_node element = TStdMsg(kMsgAddDownloadReq, 0, 0, 0, path).ToXml(doc);
  element.append_attribute("size") = Int64ToText(item->size).c_str();
  return SendToThread(platform::PrintXml(element));
}

bool TFileClient::SendStartUpload(const std::wstring& localPath, const std::wstring& serverPath) {
  if (!IsValidWirePath(serverPath)) return false;
  pugi::xml_document doc;
  pugi::xml_node element = doc.append_child(kMsgStartUploadReq);
  // The thread tells this number back with the upload's notices: those of an earlier upload
  // still on their way must not end the dialog of this one.
  element.append_attribute("serial") = ++uploadSerial_;
  platform::AppendTextChild(element, "dstfile", WideToUtf8(serverPath));
  platform::AppendTextChild(element, "srcfile", WideToUtf8(localPath));
  if (!SendToThread(platform::PrintXml(element))) return false;
  uploadState = 0;
  uploadPercent = 0;
  return true;
}

std::wstring TFileClient::LocalFolder() const {
  std::lock_guard<std::mutex> guard(serverLock_);
  if (!IsValidName(server_.label)) return {};
  const std::string base = options_.dataFolder.empty() ? platform::UserDataFolder() : options_.dataFolder;
  return Utf8ToWide(platform::JoinPath(platform::JoinPath(base, "recvfiles"), WideToUtf8(server_.label)));
}

TServer TFileClient::Server() const {
  std::lock_guard<std::mutex> guard(serverLock_);
  return server_;
}

std::size_t TFileClient::DrainNotifications(std::size_t max) {
  std::size_t taken = 0;
  std::string text;
  std::unique_ptr<TReceivedDir> read;
  while (uiPair_ != nullptr && taken < max && TryRecvTextAndObject(uiPair_, text, kMaxNoticeText, read) > 0) {
    ++taken;
    if (read) {
      OnDirRead(*read);
    } else {
      HandleNotification(text);
    }
  }
  return taken;
}

void TFileClient::Post(unsigned message, platform::LParam lParam) const {
  if (notifyWindow != 0) platform::PostMessage(notifyWindow, message, static_cast<platform::WParam>(id), lParam);
}

void TFileClient::HandleNotification(std::string_view text) {
  const std::string name = GetMsgName(text);
  if (name == kMsgDownloadNty) {
    OnDownloadNty(text);
  } else if (name == kMsgUploadNty) {
    const auto msg = ReadStdMsg(text);
    if (msg && uploadSerial_ > 0 && msg->valueStr == std::to_wstring(uploadSerial_)) {
      uploadState = msg->value1;
      uploadPercent = msg->value2;
    }
  } else if (name == kMsgConnectStateNty) {
    const auto msg = ReadStdMsg(text);
    const int now = msg && msg->errorcode == 0 ? 1 : 0;
    if (msg && now != connected) {
      connected = now;
      Post(WM_FILECLIENT_CONNECT_STATE, now);
    }
  } else if (name == kMsgDirAck) {
    OnDirAck(text);
  } else if (name == kMsgGetServerInfoAck) {
    OnServerInfo(text);
  } else if (name == kMsgAddCourseAck || name == kMsgDelCourseAck || name == kMsgDeleteFileAck) {
    const auto msg = ReadStdMsg(text);
    if (msg && msg->errorcode != 0) Post(WM_FILECLIENT_ERROR, msg->errorcode);
  } else if (name == kMsgAddCoursePub || name == kMsgUploadPub) {
    SendDirReq(root.time);
  } else if (name == kMsgDelCoursePub || name == kMsgDeleteFilePub) {
    const auto msg = ReadStdMsg(text);
    const bool removed =
        msg && (name == kMsgDelCoursePub ? root.RemoveNode(msg->valueStr) : root.RemoveFile(msg->valueStr));
    if (removed) {
      // The room it leaves is the client thread's to read the next reply into.
      treeEntries_ = root.CountEntries();
      Post(WM_FILECLIENT_LIST_CHANGED, 0);
    }
  }
}

void TFileClient::OnDownloadNty(std::string_view text) {
  const auto msg = ReadStdMsg(text);
  TFileItem* item = msg ? root.FindFile(msg->valueStr) : nullptr;
  if (item == nullptr) return;
  if (msg->errorcode != 0) {
    // Failed: nothing of it was kept.
    item->localSize = 0;
    item->state = kFileNotDownloaded;
  } else {
    item->localSize = msg->value1;
    if (msg->value1 == -1) {
      item->state = kFileQueued;
    } else if (item->localSize < item->size) {
      item->state = kFileDownloading;
    } else {
      item->state = kFileDownloaded;
      const std::uint32_t now = platform::GetTickCount();
      if (doneSeen_ && now - lastDoneTick < kDoneThrottleMs) return;
      doneSeen_ = true;
      lastDoneTick = now;
    }
  }
  Post(WM_FILECLIENT_DOWNLOAD, reinterpret_cast<platform::LParam>(item));
}

void TFileClient::OnDirAck(std::string_view text) {
  std::string copy(text);
  const auto read = ReadDirAck(copy.data(), copy.size(), WideToUtf8(LocalFolder()), options_.maxTreeEntries);
  if (read) OnDirRead(*read);
}

void TFileClient::OnDirRead(TReceivedDir& received) {
  const std::size_t entries = root.CountEntries();
  const std::size_t roomBefore = options_.maxTreeEntries > entries ? options_.maxTreeEntries - entries : 0;
  std::size_t room = roomBefore;
  const DirAckResult result = MergeDirAck(root, std::move(received), room);
  treeEntries_ = entries + (roomBefore - room);
  switch (result) {
    case DirAckResult::Merged:
      Post(WM_FILECLIENT_LIST_CHANGED, 0);
      break;
    case DirAckResult::UnknownNode:
      Post(WM_FILECLIENT_ERROR, FS_ERR_PATH_NOT_FOUND);
      break;
    case DirAckResult::Nothing:
      break;
  }
}

void TFileClient::OnServerInfo(std::string_view text) {
  pugi::xml_document doc;
  const pugi::xml_node element = ParseXmlElement(doc, text, kShortLimits);
  TServer reported;
  if (!element || !reported.FromXml(platform::FirstChildElement(element))) return;
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(serverLock_);
    // A label names a folder on this disk: only one a store could hold is taken.
    const std::wstring label = IsValidName(reported.label) ? reported.label : server_.label;
    const std::wstring name = IsDisplayName(reported.name) ? reported.name : server_.name;
    if (label != server_.label || name != server_.name) {
      server_.label = label;
      server_.name = name;
      changed = true;
    }
  }
  if (changed) Post(WM_FILECLIENT_SERVER_INFO, 0);
  // A description comes with every connection made: the tree starts afresh with it, so what an
  // earlier reply filled it with cannot keep this one's out.
  const bool listed = !root.nodes.empty() || !root.files.empty();
  root.Clear();
  root.time.clear();
  treeEntries_ = 0;
  if (listed) Post(WM_FILECLIENT_LIST_CHANGED, 0);
  if (notifyWindow != 0 && connected == 1) SendDirReq(root.time);
}

int ReadMonitorEvent(void* monitor) {
  zmq_msg_t frame;
  zmq_msg_init(&frame);
  if (zmq_msg_recv(&frame, monitor, 0) < 0) {
    zmq_msg_close(&frame);
    return -1;
  }
  std::uint16_t code = 0;
  const bool whole = zmq_msg_size(&frame) >= sizeof code && zmq_msg_more(&frame) != 0;
  if (whole) std::memcpy(&code, zmq_msg_data(&frame), sizeof code);
  if (zmq_msg_more(&frame) != 0) DropRestOfMessage(monitor);  // the endpoint's name
  zmq_msg_close(&frame);
  return whole ? code : -1;
}
