// A server or a pupil in a process of its own, for tests that kill one mid-transfer. Loopback
// only; it ends when its standard input closes (or its test goes).
//
//   fileshare_node server <data folder> <port>
//     Serves <data folder>/serverfiles/T1 on 127.0.0.1 (port 0: any free one) and prints
//     "serving <port>".
//   fileshare_node upload <data folder> <port> <local file> <server path>
//     Connects with a client manager of its own, starts the upload, prints "uploading" once the
//     first chunk went, and from then on takes no notice: the connection's notices fill its queue
//     and the upload stands still after a few chunks, until the process is killed.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "pellune/engine/file_server.h"
#include "platform/core/narrow_text.h"
#include "quenvar/fileclient/file_client_manager.h"
#include "tools/fileshare_peer/fileshare_peer.h"

namespace {

void WaitForInputToClose() {
  char c;
  while (::read(STDIN_FILENO, &c, 1) > 0) {
  }
}

int Serve(const std::string& data, int port) {
  TServer settings;
  settings.name = L"Physics lab";
  settings.label = L"T1";
  settings.rootpath = L"serverfiles";
  TServerOptions options;
  options.bindAddress = "127.0.0.1";
  TFileServer server;
  // A port just freed by a killed server may take a moment to be free again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  do {
    settings.port = port != 0 ? port : FreePortBase();
    if (server.Start(settings, data, options)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  if (!server.IsRunning()) {
    std::fprintf(stderr, "%s\n", server.LastError().c_str());
    return 1;
  }
  std::printf("serving %d\n", settings.port);
  std::fflush(stdout);
  WaitForInputToClose();
  server.Stop();
  return 0;
}

// Takes the connection's notices as the main frame's timer would, until `done` holds.
template <class Done>
bool Poll(TFileClientManager& manager, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    manager.PollAll();
  }
  return true;
}

int Upload(const std::string& data, int port, const std::string& local, const std::string& serverPath) {
  TFileClientManagerOptions options;
  options.dataFolder = data;
  options.client.noticeQueue = 1;
  TFileClientManager manager(options);
  TServer entry;
  entry.ipaddr = L"127.0.0.1";
  entry.port = port;
  TFileClient* client = manager.GetClient(manager.AddClient(entry));
  if (client == nullptr || !Poll(manager, [&] { return client->connected == 1 && !client->LocalFolder().empty(); }) ||
      !client->SendStartUpload(Utf8ToWide(local), Utf8ToWide(serverPath)) ||
      !Poll(manager, [&] { return client->uploadState != 0; }) || client->uploadState != kUploadRunning) {
    std::fprintf(stderr, "the upload did not start\n");
    return 1;
  }
  std::printf("uploading\n");
  std::fflush(stdout);
  WaitForInputToClose();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "server" && argc == 4) return Serve(argv[2], std::atoi(argv[3]));
  if (mode == "upload" && argc == 6) return Upload(argv[2], std::atoi(argv[3]), argv[4], argv[5]);
  std::fprintf(stderr, "usage: fileshare_node server <data> <port> | upload <data> <port> <local> <server path>\n");
  return 2;
}
