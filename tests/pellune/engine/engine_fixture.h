#pragma once
// A real engine on loopback over a real store in a temporary folder, with canaries beside the
// store that no request may reach, and peers built from the protocol's message classes.
#include <zmq.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <memory>
#include <random>
#include <string>

#include "pellune/engine/file_server.h"
#include "platform/core/narrow_text.h"
#include "platform/core/paths.h"
#include "platform/core/timers.h"
#include "shared/fileshare/fileshare_msg.h"
#include "tests/shared/fileshare/store_fixture.h"
#include "tests/support/test_support.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace engine_fixture {

using namespace store_fixture;

inline std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

inline QByteArray Sha256(const std::string& bytes) {
  return QCryptographicHash::hash(QByteArray::fromRawData(bytes.data(), static_cast<int>(bytes.size())),
                                  QCryptographicHash::Sha256);
}

inline TServerOptions Loopback(TServerOptions options = {}) {
  options.bindAddress = "127.0.0.1";
  return options;
}

// Starts `server` on free loopback ports; the port, or 0 when no start succeeded.
inline int StartOnFreePorts(TFileServer& server, TServer settings, const std::string& dataFolder,
                            TServerOptions options = {}) {
  options = Loopback(options);
  for (int attempt = 0; attempt < 20; ++attempt) {
    settings.port = FreePortBase();
    if (settings.port != 0 && server.Start(settings, dataFolder, options)) return settings.port;
  }
  return 0;
}

// base/: data/serverfiles/T1 (the store), canary.txt, outside/secret.txt.
class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : base(testing_support::MakeTempFolder("engine")), data(base + "/data"), context(zmq_ctx_new()) {
    settings.name = L"Physics lab";
    settings.label = L"T1";
    settings.rootpath = L"serverfiles";
    settings.comment = L"Room 4";
    store = StoragePathOf(settings, data);
    platform::MakeFolders(store);
    MakeFolder(base + "/outside");
    MakeFile(base + "/canary.txt", "canary");
    MakeFile(base + "/outside/secret.txt", "secret");
  }
  ~EngineTest() override {
    peers.clear();
    server.Stop();
    zmq_ctx_term(context);
  }

  // Starts the server; every test's store is filled before.
  void Start(TServerOptions options = {}) {
    port = StartOnFreePorts(server, settings, data, options);
    ASSERT_NE(port, 0) << server.LastError();
  }
  // The settings the server runs with.
  TServer Running() const {
    TServer running = settings;
    running.port = port;
    return running;
  }
  std::string Endpoint(int offset = 0) const { return "tcp://127.0.0.1:" + std::to_string(port + offset); }
  FileSharePeer& Peer(int type = ZMQ_REQ, int offset = 0) {
    peers.push_back(std::make_unique<FileSharePeer>(context, Endpoint(offset), type));
    return *peers.back();
  }
  // A subscriber that hears the notices from now on (a SUB hears nothing until it is joined).
  FileSharePeer& Subscriber() {
    FileSharePeer& sub = Peer(ZMQ_SUB, 1);
    EXPECT_TRUE(testing_support::PumpUntil([&] { return SubscriberJoined(sub); }, 5000));
    // The probes were heard by the earlier subscribers too.
    std::vector<std::string> frames;
    for (FileSharePeer* other : subscribers) {
      while (other->Receive(frames, 50)) {
      }
    }
    subscribers.push_back(&sub);
    return sub;
  }
  // The server answers its description; for a probe after every hostile input.
  bool Answers(FileSharePeer& peer, int timeoutMs = 5000) {
    std::string reply;
    return peer.Ask(TMsg(kMsgGetServerInfoReq), reply, timeoutMs) && GetMsgName(reply) == kMsgGetServerInfoAck;
  }
  bool Answers() { return Answers(Peer()); }
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(Read(base + "/canary.txt"), "canary");
    EXPECT_EQ(Read(base + "/outside/secret.txt"), "secret");
  }

  std::string base;
  std::string data;
  std::string store;
  void* context;
  TServer settings;
  TFileServer server;
  int port = 0;
  std::vector<std::unique_ptr<FileSharePeer>> peers;
  std::vector<FileSharePeer*> subscribers;

 private:
  // A SUB joins a moment after it connects; an added course heard proves it.
  bool SubscriberJoined(FileSharePeer& sub) {
    std::string reply;
    std::vector<std::string> frames;
    if (!Peer().Ask(TStdMsg(kMsgAddCourseReq, 0, 0, 0, L"probe"), reply)) return false;
    const bool heard = sub.Receive(frames, 50);
    Peer().Ask(TStdMsg(kMsgDelCourseReq, 0, 0, 0, L"probe"), reply);
    while (sub.Receive(frames, 50)) {
    }
    return heard;
  }
};

}  // namespace engine_fixture
