/*
 * Fits polynomials by linear least squares through GSL and derives local slopes from those fits.
 * PolyFitLeastSquares builds a design matrix of powers of x and solves it with a truncated SVD. It
 * reports failure by returning -1 and also by filling the coefficients with the no-value marker;
 * SlopeThroughNeighbours relies on the marker, not the return code. Each GSL object is held by a
 * unique_ptr with GslFree, so every early return frees it.
 */
#include "quenvar/model/numerics/least_squares.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_machine.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr double kNoValue = 1e308;

// GSL's default handler ends the process on any error. Every caller here checks the status
// instead, and nothing in the program wants a bad fit to abort it.
void SilenceGslErrors() {
  static std::once_flag once;
  std::call_once(once, [] { gsl_set_error_handler_off(); });
}

struct GslFree {
  void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
  void operator()(gsl_vector* v) const { gsl_vector_free(v); }
  void operator()(gsl_multifit_linear_workspace* w) const { gsl_multifit_linear_free(w); }
};
template <typename T>
using GslPtr = std::unique_ptr<T, GslFree>;

}  // namespace

int PolyFitLeastSquares(int count, const double* y, int m, const double* x, double* out, bool zeroConstant) {
  // With zeroConstant the constant term is fixed at zero: the m-1 columns start at x, so out[j]
  // multiplies x to the power j+1. Otherwise out[j] multiplies x to the power j. For example, m 3
  // with zeroConstant fits a x + b x².
  const int n = zeroConstant ? m - 1 : m;
  auto fail = [&] {
    // Only the n coefficients the caller asked for are overwritten.
    for (int j = 0; j < n; ++j) out[j] = kNoValue;
    return -1;
  };
  // Fewer points than unknowns cannot determine a fit.
  if (n < 1 || count < n) return fail();
  SilenceGslErrors();

  const auto rows = static_cast<std::size_t>(count);
  const auto cols = static_cast<std::size_t>(n);
  GslPtr<gsl_matrix> design(gsl_matrix_alloc(rows, cols));
  GslPtr<gsl_vector> values(gsl_vector_alloc(rows));
  GslPtr<gsl_vector> coefficients(gsl_vector_alloc(cols));
  GslPtr<gsl_matrix> covariance(gsl_matrix_alloc(cols, cols));
  GslPtr<gsl_multifit_linear_workspace> work(gsl_multifit_linear_alloc(rows, cols));
  // With the error handler off, a failed allocation comes back as null instead of aborting.
  if (!design || !values || !coefficients || !covariance || !work) return fail();

  for (std::size_t i = 0; i < rows; ++i) {
    double power = zeroConstant ? x[i] : 1.0;
    for (std::size_t j = 0; j < cols; ++j) {
      // A power that overflows, such as a large x raised to a high degree, or a non-finite x
      // rejects the whole fit.
      if (!std::isfinite(power)) return fail();
      gsl_matrix_set(design.get(), i, j, power);
      power *= x[i];
    }
    if (!std::isfinite(y[i])) return fail();
    gsl_vector_set(values.get(), i, y[i]);
  }

  // The plain fit truncates singular values below machine epsilon; asking for the rank it kept
  // tells a singular system from a real fit.
  double chiSquare = 0;
  std::size_t rank = 0;
  const int status = gsl_multifit_linear_tsvd(design.get(), values.get(), GSL_DBL_EPSILON, coefficients.get(),
                                              covariance.get(), &chiSquare, &rank, work.get());
  // Fitting a line through points that all share one x keeps rank 1 of 2, so the fit fails.
  if (status != GSL_SUCCESS || rank < cols) return fail();
  for (std::size_t j = 0; j < cols; ++j) {
    const double c = gsl_vector_get(coefficients.get(), j);
    if (!std::isfinite(c)) return fail();
    out[j] = c;
  }
  return 0;
}

double SlopeThroughNeighbours(const std::function<double(int)>& x, const std::function<double(int)>& y, int row) {
  double xs[3], ys[3];
  int kept = 0;
  // Counting in long long keeps row + 1 from overflowing at the int maximum. Rows below zero or
  // beyond it are skipped, and gap points are left out.
  for (long long r = row - 1LL; r <= row + 1LL; ++r) {
    if (r < 0 || r > std::numeric_limits<int>::max()) continue;
    const double xv = x(static_cast<int>(r)), yv = y(static_cast<int>(r));
    if (xv == kNoValue || yv == kNoValue) continue;
    xs[kept] = xv;
    ys[kept] = yv;
    ++kept;
  }
  // A slope needs at least two usable points.
  if (kept < 2) return kNoValue;
  double line[2];
  // A failed fit has already set line[1] to the no-value marker, which this then returns; points x
  // 1,2,3 with y 2,4,6 give a slope of 2.
  PolyFitLeastSquares(kept, ys, 2, xs, line, false);
  return line[1];
}
