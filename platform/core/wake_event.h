#pragma once
// A manual-reset event that a poll() can wait on together with a device or a socket.
//
// Worker threads that block in poll() on a port or a socket add `fd()` to the set, so that a
// stop or a new piece of work ends the wait at once instead of after the poll's time-out.
namespace platform {

class WakeEvent {
 public:
  WakeEvent();
  ~WakeEvent();
  WakeEvent(const WakeEvent&) = delete;
  WakeEvent& operator=(const WakeEvent&) = delete;

  bool Valid() const { return fd_ >= 0; }
  // Readable while the event is set.
  int fd() const { return fd_; }
  void Set();
  void Reset();
  bool IsSet() const;
  // Waits up to `ms` for the event; true when it is set. Does not reset it.
  bool Wait(int ms) const;

 private:
  int fd_ = -1;
};

}  // namespace platform
