#pragma once
// The ZeroMQ context of one client manager: every socket of its connections comes from it, and its
// connections' in-process endpoints are named within it, so several managers (tests) can live in
// one process. Every connection must be stopped before the context goes.
class TZmqContext {
 public:
  TZmqContext();
  ~TZmqContext();
  TZmqContext(const TZmqContext&) = delete;
  TZmqContext& operator=(const TZmqContext&) = delete;

  void* Get() const { return context_; }

 private:
  void* context_;
};
