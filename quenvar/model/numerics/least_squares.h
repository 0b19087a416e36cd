#pragma once
// The program's one polynomial least-squares fit, shared by the curve fits, the derivative of
// formula columns and the projectile analysis.

#include <functional>

// Fits y ≈ out[0] + out[1]·x + … + out[m-1]·x^(m-1) through count points (x[i], y[i]). With
// zeroConstant the constant term is held at 0 and only m - 1 coefficients are fitted: y ≈
// out[0]·x + … + out[m-2]·x^(m-1).
//
// Returns 0 and the coefficients in ascending powers. Returns -1, with every coefficient set
// to the no-value marker 1e308, when no unique fit exists: fewer points than coefficients, no
// coefficient to fit, a value that is not finite, or a singular system (all x equal, say).
int PolyFitLeastSquares(int count, const double* y, int m, const double* x, double* out, bool zeroConstant);

// The local slope dy/dx at `row`: a straight line fitted through the rows row - 1, row and row + 1
// of two series given by their value at a row. Rows before the first, and rows where either
// value is the no-value marker 1e308, are left out. 1e308 when fewer than two rows are left or
// they give no line (equal x).
double SlopeThroughNeighbours(const std::function<double(int)>& x, const std::function<double(int)>& y, int row);
