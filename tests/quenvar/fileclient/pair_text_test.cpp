// The objects a connection's thread hands to the GUI thread over their in-process pair: only a
// message SendObject made is ever taken for one, whatever other frames come, an object crosses
// whole and in order with the texts, and one nobody takes is deleted with its frame. The
// connection that hands its trees over so is file_client_test.cpp's.
#include <gtest/gtest.h>
#include <zmq.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quenvar/fileclient/pair_text.h"
#include "quenvar/fileclient/zmq_context.h"
#include "shared/fileshare/fileshare_socket.h"
#include "tests/support/test_support.h"

namespace {

std::atomic<int> g_alive{0};

struct Counted {
  explicit Counted(int v) : value(v) { ++g_alive; }
  ~Counted() { --g_alive; }
  Counted(const Counted&) = delete;
  Counted& operator=(const Counted&) = delete;
  int value;
};

// A pair of sockets as a connection has them, in a context of their own.
struct Pair {
  explicit Pair(void* context) : receiver(zmq_socket(context, ZMQ_PAIR)), sender(zmq_socket(context, ZMQ_PAIR)) {
    EXPECT_EQ(zmq_bind(receiver, "inproc://pair-text-test"), 0);
    EXPECT_EQ(zmq_connect(sender, "inproc://pair-text-test"), 0);
  }
  ~Pair() {
    CloseSocketNoLinger(sender);
    CloseSocketNoLinger(receiver);
  }
  // Sends `frames` as one message.
  void Send(const std::vector<std::string>& frames) const {
    for (std::size_t i = 0; i < frames.size(); ++i) {
      ASSERT_GE(zmq_send(sender, frames[i].data(), frames[i].size(), i + 1 < frames.size() ? ZMQ_SNDMORE : 0), 0);
    }
  }
  // The next message as the GUI thread takes it, once one came.
  bool Take(std::string& text, std::unique_ptr<Counted>& object) const {
    int got = 0;
    const bool came =
        testing_support::PumpUntil([&] { return (got = TryRecvTextAndObject(receiver, text, 1024, object)) != 0; });
    return came && got == 1;
  }

  void* receiver;
  void* sender;
};

std::string Bytes(const void* data, std::size_t size) {
  return std::string(static_cast<const char*>(data), size);
}

TEST(PairText, NoMessageButAnObjectsOwnIsTakenForOne) {
  // What an object frame holds, forged: the flag set and a pointer to an object nobody may free.
  Counted decoy(7);
  struct {
    bool sent;
    const Counted* object;
  } forged{true, &decoy};
  static_assert(sizeof forged == sizeof(pair_detail::Held<Counted>));
  const std::string frame = Bytes(&forged, sizeof forged);
  const std::string other = std::string(pair_detail::Mark<int>());
  const std::string mark = std::string(pair_detail::Mark<Counted>());
  const struct {
    std::vector<std::string> frames;
    const char* text;  // as the GUI thread takes it
  } cases[] = {
      {{std::string("<dir_ack />\0", 12), frame}, "<dir_ack />"},
      {{std::string(1, '\0'), frame}, ""},
      {{"", frame}, ""},
      {{std::string("\0\0\0\0\0\0\0\0\0", 9), frame}, ""},
      {{"<dir_ack />", frame, frame}, "<dir_ack />"},
      {{other, frame}, ""},
      {{mark}, ""},
      // An object's mark before anything but one frame of an object's size.
      {{mark, frame + "x"}, ""},
      {{mark, frame, frame}, ""},
  };
  TZmqContext context;
  Pair pair(context.Get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    pair.Send(c.frames);
    pair.Send({"<next />"});
    std::string text;
    std::unique_ptr<Counted> object;
    ASSERT_TRUE(pair.Take(text, object));
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(text, c.text);
    // Nothing of the message is left to be taken for the next.
    ASSERT_TRUE(pair.Take(text, object));
    EXPECT_EQ(text, "<next />");
    object.release();  // never the decoy's to free, should the test fail
  }
  EXPECT_EQ(g_alive, 1);
}

TEST(PairText, AnObjectCrossesWholeAndInOrderWithTheTexts) {
  TZmqContext context;
  Pair pair(context.Get());
  std::thread sender([&] {
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(SendText(pair.sender, "<before />"));
      auto object = std::make_unique<Counted>(i);
      EXPECT_TRUE(SendObject(pair.sender, object));
      EXPECT_EQ(object, nullptr);
    }
  });
  for (int i = 0; i < 100; ++i) {
    std::string text;
    std::unique_ptr<Counted> object;
    ASSERT_TRUE(pair.Take(text, object));
    EXPECT_EQ(text, "<before />");
    EXPECT_EQ(object, nullptr);
    ASSERT_TRUE(pair.Take(text, object));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, i);
    EXPECT_EQ(text, "");
  }
  sender.join();
  EXPECT_EQ(g_alive, 0);
}

TEST(PairText, AnObjectNobodyTakesIsDeletedWithItsFrame) {
  {
    TZmqContext context;
    Pair pair(context.Get());
    for (int i = 0; i < 3; ++i) {
      auto object = std::make_unique<Counted>(i);
      ASSERT_TRUE(SendObject(pair.sender, object));
    }
    // Read as a text, the first goes at once; the others go with the context.
    std::string text;
    ASSERT_TRUE(testing_support::PumpUntil([&] { return TryRecvText(pair.receiver, text, 1024) != 0; }));
    EXPECT_EQ(text, "");
    EXPECT_EQ(g_alive, 2);
  }
  EXPECT_EQ(g_alive, 0);

  // A message that cannot begin keeps its object for the next try.
  TZmqContext context;
  Pair pair(context.Get());
  const int one = 1;
  const int none = 0;
  zmq_setsockopt(pair.sender, ZMQ_SNDHWM, &one, sizeof one);
  zmq_setsockopt(pair.receiver, ZMQ_RCVHWM, &one, sizeof one);
  zmq_setsockopt(pair.sender, ZMQ_SNDTIMEO, &none, sizeof none);
  auto object = std::make_unique<Counted>(5);
  while (SendText(pair.sender, "<filler />")) {
  }
  EXPECT_FALSE(SendObject(pair.sender, object));
  EXPECT_EQ(zmq_errno(), EAGAIN);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->value, 5);
}

}  // namespace
