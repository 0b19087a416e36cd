// The calibration arithmetic on exact points: the reading before calibration, single- and
// two-point calibration and the two points that give none. The dialog that applies it is
// ui/calibration_dlg_test.cpp's; zeroing is the engine's (collection_engine_test.cpp).
#include <gtest/gtest.h>

#include "quenvar/acquisition/calibration.h"

namespace {

constexpr double kNone = 1e308;

TEST(Calibration, TheReadingBeforeCalibrationUndoesGainAndOffset) {
  struct Case {
    double calibrated;
    Calibration calibration;
    double original;
  } const cases[] = {
      {7, {1, 0}, 7},          {7, {2, 1}, 3},
      {-1, {0.5, -2}, 2},      {kNone, {1, 0}, kNone},  // no reading stays no reading
      {kNone, {2, -5}, kNone}, {3, {0, 1}, kNone},      // a gain of 0 has nothing to undo
  };
  for (const Case& c : cases)
    EXPECT_EQ(UncalibratedValue(c.calibrated, c.calibration), c.original) << c.calibrated << " " << c.calibration.gain;
}

TEST(Calibration, OnePointShiftsAndTwoPointsScale) {
  const Calibration one = SinglePointCalibration(24.5, 25);
  EXPECT_EQ(one.gain, 1);
  EXPECT_EQ(one.offset, 0.5);

  struct Case {
    double o1, c1, o2, c2;
    TwoPointRefusal refusal;
    double gain, offset;
  } const cases[] = {
      {1, 0, 3, 100, TwoPointRefusal::None, 50, -50},
      {-2, -1, 2, 1, TwoPointRefusal::None, 0.5, 0},
      {1, 0, 1 + 5e-8, 100, TwoPointRefusal::SameOriginals, 0, 0},  // never divides by (nearly) 0
      {1, 0, 1, 0, TwoPointRefusal::SameOriginals, 0, 0},
      {1, 5, 3, 5 - 5e-8, TwoPointRefusal::SameCalibrated, 0, 0},
      {1, 10, 3, 0, TwoPointRefusal::NotRising, 0, 0},
      {0, 0, 1e-6, 1e303, TwoPointRefusal::NotRising, 0, 0},  // no finite slope
  };
  for (const Case& c : cases) {
    Calibration result{7, 7};
    EXPECT_EQ(TwoPointCalibration(c.o1, c.c1, c.o2, c.c2, &result), c.refusal) << c.o1 << " " << c.o2;
    if (c.refusal != TwoPointRefusal::None) {
      EXPECT_EQ(result.gain, 7) << "a refusal leaves the result alone";
      continue;
    }
    EXPECT_EQ(result.gain, c.gain);
    EXPECT_EQ(result.offset, c.offset);
    // Both points now read what they should.
    EXPECT_EQ(result.gain * c.o1 + result.offset, c.c1);
    EXPECT_EQ(result.gain * c.o2 + result.offset, c.c2);
  }
}

}  // namespace
