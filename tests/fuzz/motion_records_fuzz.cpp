// Fuzz target: a special-sensor block of the position sensor, decoded for the experiment kind the
// first byte picks (its top bit resets the kinds' references first), and the same block through
// an armed projectile session so that the capture runs on whatever positions come out. The
// decoder must count every whole group once and never hand on a time that is not finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "quenvar/experiments/motion_decoder.h"
#include "quenvar/experiments/motion_projectile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  if (data[0] & 0x80) ResetMotionReferences();
  const auto kind = static_cast<MotionKind>(data[0] % kMotionKindCount);
  const std::uint8_t* bytes = data + 1;
  const std::size_t count = size - 1;

  MotionDecodeCounters counters;
  std::uint64_t handed = 0;
  DecodeMotionRecords(
      kind, bytes, count,
      [&](double x, double y, double e) {
        if (!std::isfinite(e)) std::abort();
        if (kind != MotionKind::Projectile && kind != MotionKind::Pendulum && !IsValidPoint(x, y)) std::abort();
        ++handed;
      },
      counters);
  const std::uint64_t skipped = counters.wrongRecords + counters.echoWindow + counters.garbledTimes +
                                counters.negativeDelays + counters.outOfRange + counters.invalidDistances +
                                counters.jumps + counters.zeroDistances;
  if (counters.groups != count / 30 || counters.trailingBytes != count % 30 || counters.accepted != handed ||
      counters.groups < skipped + handed)
    std::abort();

  ProjectileSession session(GapRandom([] { return 1u; }));
  for (int i = 0; i < 6; ++i) session.AppendTrailPoint(0.01, 0.01, i);
  session.ToggleOrigin();
  session.OnSensorPacket(bytes, count);
  for (int i = 0; i < 4; ++i) session.OnRefreshTick();
  for (int r = 0; r < ProjectileSession::kRuns; ++r)
    if (session.Run(r).Size() > kMaxCapturePoints) std::abort();
  return 0;
}
