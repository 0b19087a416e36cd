// Fuzz target: a collector byte stream, cut into chunks as the input says, through the receive
// scan and the packet decoder; the decoder's output is read so that any byte it hands out past
// the packet trips the address sanitizer. Also the Modbus reply framing.
#include <cstddef>
#include <cstdint>

#include "quenvar/acquisition/protocol/collector_frame.h"
#include "quenvar/acquisition/protocol/data_packet.h"
#include "quenvar/acquisition/protocol/modbus_rtu.h"
#include "quenvar/acquisition/protocol/receive_scan.h"

namespace {

struct Sink : FrameHandler, PacketSink {
  PacketContext context;
  DecodeCounters counters;
  unsigned sum = 0;

  void OnFrame(std::uint8_t* frame, std::size_t length) override {
    switch (frame[kFrameIdAt]) {
      case CID_GETDEVINFO: {
        const CollectorDeviceInfo info = ParseIdentification(frame);
        context.inputCount = ChannelCount(info.kind);
        context.sensorIds = info.sensorIds;
        context.variants = info.variants;
        break;
      }
      case CID_OPTION:
        context.clockOffset = ClockOffset(ParseAcknowledgement(frame));
        break;
      case CID_DATA:
        DecodeDataPacket(frame, length, context, *this, counters);
        break;
    }
  }
  bool IsBound(int input) const override { return input != 2; }
  void OnSample(int input, int raw, std::uint8_t variant, double time) override {
    sum += static_cast<unsigned>(input + raw + variant) + (time > 0);
  }
  void OnEvent(int input, int type, double time) override { sum += static_cast<unsigned>(input + type) + (time > 0); }
  void OnBlock(int input, const std::uint8_t* data, std::size_t length, std::uint8_t kind, double) override {
    for (std::size_t i = 0; i < length; ++i) sum += data[i];
    sum += static_cast<unsigned>(input + kind);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first two bytes choose how the stream is cut: fixed pieces or a changing step.
  const std::size_t base = data[0] % 97 + 1;
  const std::size_t stride = data[1] % 13;
  data += 2;
  size -= 2;
  Sink sink;
  ReceiveScanner scanner;
  std::size_t step = base;
  for (std::size_t at = 0; at < size; at += step, step = (step + stride) % 1500 + 1) {
    const std::size_t n = step < size - at ? step : size - at;
    scanner.Feed(data + at, n, at, sink);
  }
  std::size_t length = 0;
  ClassifyModbusReply(data, size, &length);
  return static_cast<int>(sink.sum & 0);
}
