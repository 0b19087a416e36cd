#pragma once
// The TCP link to a collector's Wi-Fi module: one worker thread with a send and a receive queue.
//
// The worker connects, hands each received chunk to the owner window by a posted message, sends
// what the GUI thread queues, and treats 2 s without a byte as a lost module: it reports the loss
// and connects again. Every wait in the worker also watches the wake event, so a stop ends within
// the link's 200 ms bound without forcing the thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "platform/core/messages.h"
#include "platform/core/wake_event.h"
#include "platform/core/worker_thread.h"
#include "quenvar/acquisition/block_pool.h"

// The second parameter of each is the connection's number (0: none was made), which the received
// blocks carry too.
enum : unsigned {
  WM_LINK_DATA = 1652,       // first parameter: the received block, also queued (drain the queue)
  WM_LINK_CONNECTED = 1653,  // the connection is made
  WM_LINK_LOST = 1654,       // failure, peer closed, silence, or the worker ended
};

// The collector's Wi-Fi module as it comes: its address (192.168.10.1, network byte order) and
// port, the defaults of the profile's Collector/ipaddr and port and of the connection dialog.
constexpr int kDefaultLinkPort = 8899;
constexpr std::uint32_t kDefaultLinkAddress = 0x010AA8C0;
constexpr unsigned kLinkSilenceMs = 2000;
constexpr unsigned kLinkStopMs = 200;
constexpr int kLinkPoolWaitMs = 10;  // the worker's pause while the block pool is empty

struct TcpLink {
  TcpLink() = default;
  ~TcpLink();  // stops the worker and gives every queued block back
  TcpLink(const TcpLink&) = delete;
  TcpLink& operator=(const TcpLink&) = delete;

  std::uint32_t address = kDefaultLinkAddress;  // IPv4, network byte order
  int port = kDefaultLinkPort;
  std::atomic<bool> connected{false};
  std::atomic<platform::Handle> owner{0};
  platform::WorkerThread worker;
  platform::WakeEvent wake;
  std::atomic<bool> running{true};
  std::atomic<std::uint64_t> poolWaits{0};  // pauses the worker made for want of a free block
  // Connections made, over every worker; only the worker counts, and one worker ends before the
  // next starts.
  std::uint32_t connections = 0;
  std::mutex receiveLock;
  std::deque<CSerialBlocks*> receiveQueue;
  std::mutex sendLock;
  std::deque<CSerialBlocks*> sendQueue;
};

// Stops a running worker and gives back what it left queued (received or still to send), then
// starts one for the address and port. The caller has set the owner.
bool StartTcpLink(TcpLink& link, std::uint32_t address, int port);
// Asks the worker to stop and waits for it up to 200 ms; false when it has not ended by then. An
// ended worker's queues (received or still to send) go back to the pool.
bool StopTcpLink(TcpLink& link);
// Queues `count` bytes (one frame) for sending; nothing happens unless connected and a block is free.
int QueueTcpSend(TcpLink& link, const std::uint8_t* bytes, int count);
// Takes the oldest received block (the caller deletes it to give it back); null when none waits.
CSerialBlocks* TakeReceivedBlock(TcpLink& link);
