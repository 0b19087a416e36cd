#pragma once
// Clients of the resource server under test: each test's connections share a ZeroMQ context of
// their own and keep their downloads below a temporary folder; a window records what they post.
// A fake server (raw sockets on loopback) answers as the test scripts it, for hostile peers.
#include <dirent.h>
#include <unistd.h>
#include <zmq.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/narrow_text.h"
#include "platform/core/window.h"
#include "quenvar/fileclient/file_client.h"
#include "quenvar/fileclient/zmq_context.h"
#include "shared/fileshare/fileshare_msg.h"
#include "shared/fileshare/fileshare_socket.h"
#include "tests/support/test_support.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace client_fixture {

struct Posted {
  unsigned message;
  platform::WParam wParam;
  platform::LParam lParam;
};

class RecordingWindow : public platform::MessageWindow {
 public:
  platform::LResult WindowProc(unsigned message, platform::WParam wParam, platform::LParam lParam) override {
    posted.push_back({message, wParam, lParam});
    return 0;
  }
  std::size_t Count(unsigned message) const {
    std::size_t n = 0;
    for (const Posted& p : posted) n += p.message == message ? 1 : 0;
    return n;
  }
  std::vector<Posted> posted;
};

// Pumps the client's notices and the posted messages until `condition` holds.
inline bool PumpClient(TFileClient& client, const std::function<bool()>& condition, int timeoutMs = 10000) {
  return testing_support::PumpUntil(
      [&] {
        client.DrainNotifications();
        platform::PumpPostedMessages();
        return condition();
      },
      timeoutMs);
}

inline TServer Entry(int port) {
  TServer entry;
  entry.ipaddr = L"127.0.0.1";
  entry.port = port;
  return entry;
}

// Every regular file below a folder (relative path, bytes), names starting with "." included.
inline std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  if (!std::filesystem::exists(folder, error)) return files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (entry.is_regular_file()) files.push_back(std::filesystem::relative(entry.path(), folder).string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Whether this process holds the file open.
inline bool HoldsOpen(const std::string& path) {
  const std::string wanted = std::filesystem::canonical(path).string();
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(fd.path(), error).string() == wanted) return true;
  }
  return false;
}

inline std::size_t ThreadCount() {
  std::size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.exists() ? 1 : 0;
  return n;
}

// A server's description as get_server_info_ack carries it.
inline std::string ServerInfo(const std::string& label, const std::string& name = "Lab") {
  pugi::xml_document doc;
  pugi::xml_node ack = doc.append_child(kMsgGetServerInfoAck);
  TServer server;
  server.label = Utf8ToWide(label);
  server.name = Utf8ToWide(name);
  server.ToXml(ack);
  return platform::PrintXml(ack);
}

// A dir_ack for the node `name` carrying `node` (the XML of a "path" element, or nothing).
inline std::string DirAck(const std::string& name, const std::string& node) {
  return "<dir_ack name=\"" + name + "\" option=\"filepath\" time=\"\" range=\"0,-1\">" + node + "</dir_ack>";
}

// One request as a ROUTER hears it: the peer's identity and the request's frames.
struct Heard {
  std::string identity;
  std::vector<std::string> frames;
  std::string Name() const { return frames.empty() ? std::string() : GetMsgName(frames[0]); }
  std::string Text() const {
    return frames.empty() ? std::string() : std::string(FrameText(frames[0].data(), frames[0].size()));
  }
};

// A server that answers only as the test tells it: a ROUTER on the request port, a PUB on the
// next one, on loopback.
class FakeServer {
 public:
  explicit FakeServer(void* context) { port = BindServerSockets(context, router_, pub_); }
  ~FakeServer() {
    CloseSocketNoLinger(router_);
    CloseSocketNoLinger(pub_);
  }

  // The next request, while `client` is pumped; false when none came in time.
  bool Next(TFileClient& client, Heard& heard, int timeoutMs = 10000) {
    return PumpClient(
        client, [&] { return TryNext(heard); }, timeoutMs);
  }
  // Answers every request with `answer` until `done` holds, while `client` is pumped.
  bool Serve(TFileClient& client, const std::function<void(const Heard&)>& answer, const std::function<bool()>& done,
             int timeoutMs = 10000) {
    return PumpClient(
        client,
        [&] {
          Heard heard;
          while (TryNext(heard)) answer(heard);
          return done();
        },
        timeoutMs);
  }
  // Answers a request with frames as given (texts need their NUL: TextFrame).
  void Reply(const Heard& heard, const std::vector<std::string>& frames) {
    Send(heard.identity, ZMQ_SNDMORE);
    Send(std::string(), ZMQ_SNDMORE);
    for (std::size_t i = 0; i < frames.size(); ++i) Send(frames[i], i + 1 < frames.size() ? ZMQ_SNDMORE : 0);
  }
  void ReplyText(const Heard& heard, const std::string& text) { Reply(heard, {TextFrame(text)}); }
  void Publish(const std::string& text) { SendText(pub_, text); }

  int port = 0;

 private:
  bool TryNext(Heard& heard) {
    std::vector<std::string> frames;
    for (;;) {
      zmq_msg_t msg;
      zmq_msg_init(&msg);
      if (zmq_msg_recv(&msg, router_, frames.empty() ? ZMQ_DONTWAIT : 0) < 0) {
        zmq_msg_close(&msg);
        return false;
      }
      frames.emplace_back(static_cast<const char*>(zmq_msg_data(&msg)), zmq_msg_size(&msg));
      const bool more = zmq_msg_more(&msg) != 0;
      zmq_msg_close(&msg);
      if (!more) break;
    }
    if (frames.size() < 2) return false;
    heard.identity = frames[0];
    heard.frames.assign(frames.begin() + 2, frames.end());  // after the empty delimiter
    return true;
  }
  void Send(const std::string& frame, int flags) { zmq_send(router_, frame.data(), frame.size(), flags); }

  void* router_ = nullptr;
  void* pub_ = nullptr;
};

}  // namespace client_fixture
