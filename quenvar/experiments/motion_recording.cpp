/*
 * Routes each decoded position by mode: in debug mode it goes to the trail, while recording it
 * goes to the record, and when stopped it is dropped. The three buttons only set capture_ and
 * recording_, and Mode, Table and Curves read the same two flags to choose what the window shows.
 * The composition thins its record by time and adds the path's projections onto each axis, while
 * the centrifugal track records every position.
 */
#include "quenvar/experiments/motion_recording.h"

#include "quenvar/model/text/text_conversion.h"

MotionRecordingSession::MotionRecordingSession(MotionKind kind) : kind_(kind), trail_(MotionTrail::LimitOf(kind)) {}

void MotionRecordingSession::OnSensorPacket(const std::uint8_t* bytes, std::size_t count) {
  // The origin is subtracted before OnPosition sees a point; it stays (0, 0) unless ToggleOrigin
  // has set one.
  DecodeMotionRecords(
      kind_, bytes, count, [this](double x, double y, double e) { OnPosition(x - origin_.x0, y - origin_.y0, e); },
      counters_);
}

void MotionRecordingSession::OnPosition(double x, double y, double e) {
  if (!refresh_) return;
  if (!capture_) {
    trail_.Append(x, y, e);
    return;
  }
  if (!recording_) return;
  // Composition thinning keeps a point only when it comes more than 0.075 s after the last kept
  // one: after 1.000 s, 1.070 is dropped and 1.080 is kept.
  if (kind_ != MotionKind::Composition || record_.Empty() || e > record_.t.back() + kThinning)
    record_.AppendPoint(x, y, e);
  // The check follows the append, so the record stops at exactly 500 points and later positions
  // are dropped.
  if (record_.Size() >= kRecordLimit) StopRecording();
}

void MotionRecordingSession::OnRefreshTick() {
  // Runs in every mode; while the trail gets no positions, ticks alternate between adding seven
  // gaps and clearing the flag those gaps set.
  RefreshTick(trail_, [this] { trail_.AppendGap(); });
}

void MotionRecordingSession::DebugMode() {
  // recording_ is left as it is; Mode reports Debug whenever capture_ is off.
  capture_ = false;
  trail_.Clear();
}

void MotionRecordingSession::StartRecording() {
  capture_ = true;
  recording_ = true;
  // Clear empties only x, y and t.
  record_.Clear();
}

void MotionRecordingSession::StopRecording() {
  capture_ = true;
  recording_ = false;
}

bool MotionRecordingSession::ToggleOrigin() {
  return origin_.Toggle(trail_);
}

MotionRecordingMode MotionRecordingSession::Mode() const {
  if (!capture_) return MotionRecordingMode::Debug;
  return recording_ ? MotionRecordingMode::Recording : MotionRecordingMode::Stopped;
}

std::optional<MotionTable> MotionRecordingSession::Table() const {
  return capture_ ? RecordTable(record_, true) : TrailTable(trail_);
}

std::vector<std::vector<CurvePoint>> MotionRecordingSession::Curves() const {
  if (!capture_) return {TrailCurve(trail_)};
  std::vector<CurvePoint> path = RecordCurve(record_);
  if (kind_ != MotionKind::Composition) return {path};
  std::vector<CurvePoint> alongX, alongY;
  for (std::size_t i = 0; i < record_.Size(); ++i) {
    if (IsValidPoint(record_.x[i], record_.y[i])) {
      alongX.push_back({record_.x[i], 0});
      alongY.push_back({0, record_.y[i]});
    } else {
      // An invalid point becomes a break at the same index in all three curves.
      alongX.push_back({static_cast<double>(i + 1), kNoValue});
      alongY.push_back({static_cast<double>(i + 1), kNoValue});
    }
  }
  return {path, alongX, alongY};
}

ChartRanges MotionRecordingSession::Ranges() const {
  if (kind_ == MotionKind::Composition) return {{-0.05, 0.45}, {-0.05, 0.45}};
  return {{-0.05, 0.6}, {-0.05, 0.5}};
}
