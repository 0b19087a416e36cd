#pragma once
// The program's one polynomial least-squares fit, shared by the curve fits, the derivative of
// formula columns and the projectile analysis.

namespace quenvar {

// Fits y ≈ out[0] + out[1]·x + … + out[m-1]·x^(m-1) through count points (x[i], y[i]). With
// zeroConstant the constant term is held at 0 and only m - 1 coefficients are fitted: y ≈
// out[0]·x + … + out[m-2]·x^(m-1).
//
// Returns 0 and the coefficients in ascending powers. Returns -1, with every coefficient set
// to the no-value marker 1e308, when no unique fit exists: fewer points than coefficients, no
// coefficient to fit, a value that is not finite, or a singular system (all x equal, say).
int PolyFitLeastSquares(int count, const double* y, int m, const double* x, double* out, bool zeroConstant);

}  // namespace quenvar
