#pragma once
// The sine fit y = A·sin(B·x + C) + D, which no transform makes linear.

// Estimates the offset D from the steps of the data above and below it, the amplitude A and the
// angular frequency B from the half waves between crossings of D, and the phase C by a search
// over [-π, π] that minimises the sum of absolute residuals E. When E is not yet below 0.001 per
// point, Newton steps on the least-squares conditions refine the four, and the better of the
// two sets (by E) is kept; `error` is then that E, and -1 when the search alone was good enough.
//
// The result is written with A > 0, B > 0 and C in (-π, π]. Fails, leaving A to D as they were,
// with fewer than 4 points, a value that is not finite or is the no-value marker 1e308, or data
// without a whole half wave about its offset (a line, a constant, a single hump).
bool FitSine(double& a, double& b, double& c, double& d, const double* x, const double* y, int count, double& error);
