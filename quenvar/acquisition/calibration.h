#pragma once
// The arithmetic of a sensor channel's calibration: a gain k and an offset b turn every converted
// reading v into k*v + b. Single- and two-point calibration find k and b from readings before
// calibration ("original" values O) and the values they should read (C); zeroing is the engine's
// (ICollectionEngine::ZeroChannel). 1e308 is no value throughout. Pure functions; the calibration
// dialog applies the results.

struct Calibration {
  double gain = 1;
  double offset = 0;
};

// The reading before calibration of a calibrated value y: (y - b) / k; 1e308 for no value, or
// when there is none to compute (a gain of 0, a result that is no finite number).
double UncalibratedValue(double calibrated, const Calibration& calibration);

// k = 1, b = C1 - O1.
Calibration SinglePointCalibration(double original1, double calibrated1);

// Why two points give no calibration (see TwoPointCalibration).
enum class TwoPointRefusal {
  None,
  SameOriginals,   // O2 within 1e-7 of O1
  SameCalibrated,  // C2 within 1e-7 of C1
  NotRising,       // k is not above 0 (or no finite number)
};

// k = (C2 - C1) / (O2 - O1), b = C1 - k*O1; the checks in that order. Two points that meet
// within 1e-7 never divide.
TwoPointRefusal TwoPointCalibration(double original1, double calibrated1, double original2, double calibrated2,
                                    Calibration* result);
