#pragma once
// The notice port's own thread. It owns the publisher while it runs, so that the work ZeroMQ does
// on what peers send there (every subscription is kept for as long as its peer stays) never holds
// up a request. Notices come from the server thread through an in-process pair.
//
// The publisher takes subscriptions in hand: every peer subscribes to everything, and whatever a
// peer subscribes to, it gets exactly that one subscription.
//
// The thread also lets new subscribers in, as the context's authentication handler. ZeroMQ does a
// subscriber's work (its subscriptions, its end) on the thread that owns the publisher and does
// not return to it while more keeps coming, and frees a connection only once that thread has seen
// it end: a peer reconnecting as fast as it is dropped could keep the thread busy for ever and
// make ZeroMQ hold every connection not yet freed. So a handshake completes only once the thread
// has caught up with the subscribers before it, one per pass and a few in a short while. Nobody
// is refused: a ZeroMQ peer refused at the handshake never tries again.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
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

  // Called before `publisher` is bound: from then on its peers' handshakes wait for this object's
  // answer. One per context, since ZeroMQ names the handler's address.
  bool AnswerHandshakes(void* context, void* publisher);
  // Takes over `publisher` (an XPUB in manual mode, bound) until Stop; what each peer sends is
  // counted to `guard` as watched socket `watch`. Called on the publisher's thread, which then
  // publishes through this object alone.
  bool Start(void* context, void* publisher, PeerGuard& guard, int watch);
  // Queues a notice frame; false when it cannot be queued (it is then lost, as a notice to a slow
  // subscriber is: the next tree request repairs what it missed).
  bool Publish(const std::string& frame);
  // Ends the thread (handshakes still waiting are never answered); the publisher is its starter's
  // again.
  void Stop();

 private:
  using Clock = std::chrono::steady_clock;
  struct Handshake {
    std::string route;  // on the handler socket
    std::string id;
  };

  void Run();
  void ForwardNotices();
  // True when the publisher had nothing more to give.
  bool TakeSubscriptions();
  void ReadHandshakes();
  // How long until the next waiting handshake may complete; -1 when none waits.
  int NextAdmissionMs(Clock::time_point now);
  void AdmitOne(Clock::time_point now);

  std::atomic<std::uint64_t>& published_;
  void* publisher_ = nullptr;
  void* in_ = nullptr;   // the starter's end of the pair
  void* out_ = nullptr;  // the thread's end
  void* handler_ = nullptr;
  PeerGuard* guard_ = nullptr;
  int watch_ = -1;
  bool messageStarts_ = true;  // the publisher's next frame begins a message
  std::deque<Handshake> waiting_;
  std::deque<Clock::time_point> admitted_;  // the recent admissions
  platform::WakeEvent stop_;
  std::thread thread_;
};
