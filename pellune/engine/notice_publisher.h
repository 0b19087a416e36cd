#pragma once
// The notice port's own thread. It owns the publisher while it runs, so that the work ZeroMQ does
// on what peers send there (every subscription is kept for as long as its peer stays) never holds
// up a request. Notices come from the server thread through an in-process pair.
//
// The publisher takes subscriptions in hand: every peer subscribes to everything, and whatever a
// peer subscribes to, it gets exactly that one subscription.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "pellune/engine/peer_guard.h"
#include "platform/core/wake_event.h"

class NoticePublisher {
 public:
  // Every notice sent on is counted in `published`.
  explicit NoticePublisher(std::atomic<std::uint64_t>& published);
  ~NoticePublisher();
  NoticePublisher(const NoticePublisher&) = delete;
  NoticePublisher& operator=(const NoticePublisher&) = delete;

  // Takes over `publisher` (an XPUB in manual mode, bound) until Stop; what each peer sends is
  // counted to `guard` as watched socket `watch`. Called on the publisher's thread, which then
  // publishes through this object alone.
  bool Start(void* context, void* publisher, PeerGuard& guard, int watch);
  // Queues a notice frame; false when it cannot be queued (it is then lost, as a notice to a slow
  // subscriber is: the next tree request repairs what it missed).
  bool Publish(const std::string& frame);
  // Ends the thread; the publisher is its starter's again.
  void Stop();

 private:
  void Run();
  void TakeSubscriptions();

  std::atomic<std::uint64_t>& published_;
  void* publisher_ = nullptr;
  void* in_ = nullptr;   // the starter's end of the pair
  void* out_ = nullptr;  // the thread's end
  PeerGuard* guard_ = nullptr;
  int watch_ = -1;
  bool messageStarts_ = true;  // the publisher's next frame begins a message
  platform::WakeEvent stop_;
  std::thread thread_;
};
