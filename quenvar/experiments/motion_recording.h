#pragma once
// The centrifugal track and the composition of motion without their windows: the live trail in
// debug mode, one recorded run that stops itself at 500 points, the buttons' enabling, and the
// rows and curves the windows show. The composition adds a settable origin, a record thinned to
// one point per 0.075 s and the path's projections onto both axes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quenvar/experiments/motion_decoder.h"
#include "quenvar/experiments/motion_trail.h"

enum class MotionRecordingMode {
  Debug,      // positions go to the trail
  Recording,  // positions go to the record
  Stopped,    // positions are dropped; the record stays on show
};

class MotionRecordingSession {
 public:
  static constexpr std::size_t kRecordLimit = 500;
  static constexpr double kThinning = 0.075;  // s between the composition's recorded points

  // `kind` is MotionKind::Centrifugal or MotionKind::Composition.
  explicit MotionRecordingSession(MotionKind kind);

  // The sensor's bytes; every accepted position goes, less the origin, to OnPosition.
  void OnSensorPacket(const std::uint8_t* bytes, std::size_t count);
  // One decoded position, the origin already subtracted.
  void OnPosition(double x, double y, double e);

  // The refresh box: while off, positions are dropped and the timer does not run.
  void SetRefresh(bool on) { refresh_ = on; }
  bool Refresh() const { return refresh_; }
  // The 160 ms tick while refreshing: the trail's new-point flag or seven gap points.
  void OnRefreshTick();

  // The three buttons: debug mode empties the trail; start recording empties the record.
  void DebugMode();
  void StartRecording();
  void StopRecording();
  // The composition's origin button (true when an origin is set after it).
  bool ToggleOrigin();

  MotionRecordingMode Mode() const;
  bool Capturing() const { return capture_; }
  bool DebugEnabled() const { return capture_; }
  bool StartEnabled() const { return !(capture_ && recording_); }
  bool StopEnabled() const { return capture_ && recording_; }
  bool OriginEnabled() const { return !capture_; }

  // What the data sheet shows: the record's rows while capturing, else the trail's newest.
  // Nothing when the sheet should stay as it is.
  std::optional<MotionTable> Table() const;
  // The location view's curves: the record (with its projections onto the axes for the
  // composition) while capturing, else the trail's comet as the only curve.
  std::vector<std::vector<CurvePoint>> Curves() const;
  ChartRanges Ranges() const;

  MotionKind Kind() const { return kind_; }
  const MotionTrail& Trail() const { return trail_; }
  const MotionRecord& Record() const { return record_; }
  const MotionOrigin& Origin() const { return origin_; }
  const MotionDecodeCounters& Counters() const { return counters_; }

 private:
  MotionKind kind_;
  MotionTrail trail_;
  MotionRecord record_;
  MotionOrigin origin_;
  MotionDecodeCounters counters_;
  bool refresh_ = true;
  bool capture_ = false;
  bool recording_ = false;
};
