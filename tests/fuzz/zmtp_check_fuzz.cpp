// What a server sends is outside input: however a stream is cut into pieces, the judge must pass
// the same bytes, never more than it was given, never a byte after a fault, and never fault on a
// stream that an honest server could send.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "quenvar/fileclient/zmtp_check.h"

namespace {

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The first byte picks the limits, the second how the stream is cut.
  const ZmtpLimits limits{1u + data[0] % 4, static_cast<std::uint64_t>(data[0]) * 64, 64};
  const std::size_t piece = 1 + data[1] % 17;
  data += 2;
  size -= 2;

  ZmtpCheck whole(limits);
  const std::size_t passedWhole = whole.Feed(data, size);
  Check(passedWhole <= size, "passes no more than it was given");
  Check(whole.fault() != ZmtpCheck::Fault::None || passedWhole == size, "stops only at a fault");

  ZmtpCheck cut(limits);
  std::size_t passedCut = 0;
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = size - at < piece ? size - at : piece;
    const std::size_t passed = cut.Feed(data + at, n);
    Check(passed <= n, "passes no more of a piece than it was given");
    Check(cut.fault() != ZmtpCheck::Fault::None || passed == n, "holds back only at a fault");
    passedCut += passed;
    if (cut.fault() != ZmtpCheck::Fault::None) {
      Check(cut.Feed(data, size) == 0, "passes nothing after a fault");
      break;
    }
  }
  Check(passedCut == passedWhole, "the same bytes pass however the stream is cut");
  Check(cut.fault() == whole.fault(), "the same fault however the stream is cut");
  Check(cut.messages() == whole.messages(), "the same messages however the stream is cut");
  return 0;
}
