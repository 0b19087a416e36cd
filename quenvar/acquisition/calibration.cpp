/*
 * Carries out the calibration arithmetic; any input or result that is not finite or reaches 1e308
 * maps to 1e308, and two-point input is refused before any division by a near-zero span.
 */
#include "quenvar/acquisition/calibration.h"

#include <cmath>

namespace {

constexpr double kNone = 1e308;
constexpr double kSame = 1e-7;

bool IsValue(double x) {
  return std::isfinite(x) && std::fabs(x) < kNone;
}

// Strictly within 1e-7 either way: values 0.5e-7 apart meet, values exactly 1e-7 apart do not.
bool Meet(double a, double b) {
  return a - kSame < b && b < a + kSame;
}

}  // namespace

double UncalibratedValue(double calibrated, const Calibration& calibration) {
  if (!IsValue(calibrated) || calibration.gain == 0) return kNone;
  const double original = (calibrated - calibration.offset) / calibration.gain;
  return IsValue(original) ? original : kNone;
}

Calibration SinglePointCalibration(double original1, double calibrated1) {
  return Calibration{1, calibrated1 - original1};
}

TwoPointRefusal TwoPointCalibration(double original1, double calibrated1, double original2, double calibrated2,
                                    Calibration* result) {
  if (Meet(original1, original2)) return TwoPointRefusal::SameOriginals;
  if (Meet(calibrated1, calibrated2)) return TwoPointRefusal::SameCalibrated;
  const double gain = (calibrated2 - calibrated1) / (original2 - original1);
  // Written as !(gain > 0) so a NaN gain is refused too. Example: (0, 10) and (2, 20) give k = 5,
  // b = 10.
  if (!(gain > 0) || !IsValue(gain)) return TwoPointRefusal::NotRising;
  *result = Calibration{gain, calibrated1 - gain * original1};
  return TwoPointRefusal::None;
}
