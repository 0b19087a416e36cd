// The sine fit: noisy sines of several amplitudes, periods, phases and sample counts recovered
// closely and checked against GSL's nonlinear least squares on the same points; clean data; the
// data it must refuse. The sine as one equation of FitCurve is left to curve_fit_test.cpp.
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "quenvar/model/fit/sine_fit.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Sine {
  double a, b, c, d;
};

struct Samples {
  std::vector<double> x, y;
};

Samples NoisySine(const Sine& s, double x0, double x1, int n, double noise, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  Samples p;
  for (int i = 0; i < n; ++i) {
    const double x = x0 + (x1 - x0) * i / (n - 1);
    p.x.push_back(x);
    p.y.push_back(s.a * std::sin(s.b * x + s.c) + s.d + (noise > 0 ? gauss(random) : 0.0));
  }
  return p;
}

bool Fit(const Samples& p, Sine& s, double& error) {
  s = {-7, -7, -7, -7};
  return FitSine(s.a, s.b, s.c, s.d, p.x.data(), p.y.data(), static_cast<int>(p.x.size()), error);
}

// The phase difference folded into (-π, π].
double PhaseDifference(double c1, double c2) {
  return std::remainder(c1 - c2, 2 * kPi);
}

// The least-squares sine by GSL's trust-region solver, started at `start`: an independent
// answer to the problem that the Newton refinement solves.
int Residuals(const gsl_vector* p, void* data, gsl_vector* f) {
  const auto& s = *static_cast<const Samples*>(data);
  const double a = gsl_vector_get(p, 0), b = gsl_vector_get(p, 1), c = gsl_vector_get(p, 2), d = gsl_vector_get(p, 3);
  for (std::size_t i = 0; i < s.x.size(); ++i) gsl_vector_set(f, i, a * std::sin(b * s.x[i] + c) + d - s.y[i]);
  return GSL_SUCCESS;
}

Sine GslLeastSquaresSine(const Samples& samples, const Sine& start) {
  Samples data = samples;
  gsl_multifit_nlinear_fdf fdf{};
  fdf.f = Residuals;
  fdf.n = data.x.size();
  fdf.p = 4;
  fdf.params = &data;
  const gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
  gsl_multifit_nlinear_workspace* work =
      gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &params, data.x.size(), 4);
  double initial[4] = {start.a, start.b, start.c, start.d};
  gsl_vector_view x0 = gsl_vector_view_array(initial, 4);
  gsl_multifit_nlinear_init(&x0.vector, &fdf, work);
  int info = 0;
  gsl_multifit_nlinear_driver(200, 1e-14, 1e-14, 1e-14, nullptr, nullptr, &info, work);
  const gsl_vector* p = gsl_multifit_nlinear_position(work);
  const Sine result{gsl_vector_get(p, 0), gsl_vector_get(p, 1), gsl_vector_get(p, 2), gsl_vector_get(p, 3)};
  gsl_multifit_nlinear_free(work);
  return result;
}

TEST(FitSine, RecoversNoisySinesOfManyShapes) {
  const struct {
    Sine truth;
    double x0, x1;
    int samples;
    double noise;  // standard deviation, in units of y
    bool refined = true;
  } cases[] = {
      // A pendulum: 2 s period over 10 s at 20 samples per second.
      {{0.3, kPi, 0.4, 0.0}, 0, 10, 200, 0.01},
      {{0.3, kPi, -2.6, 0.0}, 0, 10, 200, 0.01},
      {{2.0, 2 * kPi / 0.8, 1.5, 5.0}, 0, 4, 120, 0.05},
      {{2.0, 2 * kPi / 0.8, -0.9, -5.0}, 0, 4, 400, 0.05},
      {{50.0, 2 * kPi / 30, 3.0, 20.0}, 10, 130, 60, 1.0},
      // Residuals below 0.001 per point: the searched values stand, unrefined.
      {{0.005, 2 * kPi / 1.5, 0.0, 0.002}, 0, 6, 300, 0.0001, false},
      // Dense noisy data crosses its offset several times on each pass.
      {{1.0, 1.0, 2.2, 0.0}, 0, 30, 1000, 0.02},
      {{0.8, 2 * kPi / 0.5, -0.2, 1.0}, 0, 3, 1500, 0.05},
      {{1.0, 1.0, -1.4, 0.5}, -12, 12, 48, 0.02},
      // Not a whole number of periods, so the mean is not the offset.
      {{1.0, 2.0, 0.7, 3.0}, 0, 7.5, 150, 0.02},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "A " << c.truth.a << " period " << 2 * kPi / c.truth.b << " phase " << c.truth.c
                                    << " samples " << c.samples);
    const Samples p = NoisySine(c.truth, c.x0, c.x1, c.samples, c.noise, 29);
    Sine fit{};
    double error = 0;
    ASSERT_TRUE(Fit(p, fit, error));
    const double period = 2 * kPi / c.truth.b;
    EXPECT_NEAR(c.truth.a, fit.a, 0.05 * c.truth.a);
    EXPECT_NEAR(period, 2 * kPi / fit.b, 0.01 * period);
    EXPECT_NEAR(0, PhaseDifference(fit.c, c.truth.c), 0.05);
    EXPECT_NEAR(c.truth.d, fit.d, 0.05 * c.truth.a);
    if (!c.refined) {
      EXPECT_EQ(-1, error);
      continue;
    }
    EXPECT_GT(error, 0);

    // Refined, the fit is the least-squares sine.
    const Sine reference = GslLeastSquaresSine(p, c.truth);
    EXPECT_NEAR(reference.a, fit.a, 1e-6 * c.truth.a);
    EXPECT_NEAR(reference.b, fit.b, 1e-6 * c.truth.b);
    EXPECT_NEAR(0, PhaseDifference(reference.c, fit.c), 1e-6);
    EXPECT_NEAR(reference.d, fit.d, 1e-6 * c.truth.a);
  }
}

TEST(FitSine, CleanSineIsExactAndWrittenWithPositiveAmplitudeFrequencyAndPrincipalPhase) {
  for (const double phase : {-3.0, -1.0, 0.0, 0.5, 3.1}) {
    SCOPED_TRACE(phase);
    const Samples p = NoisySine({1.5, 2.0, phase, 4.0}, 0, 10, 200, 0, 0);
    Sine fit{};
    double error = 0;
    ASSERT_TRUE(Fit(p, fit, error));
    EXPECT_NEAR(1.5, fit.a, 1e-9);
    EXPECT_NEAR(2.0, fit.b, 1e-9);
    EXPECT_NEAR(phase, fit.c, 1e-9);
    EXPECT_NEAR(4.0, fit.d, 1e-9);
  }
}

TEST(FitSine, RefusesDataWithoutWholeHalfWaves) {
  const double nan = NAN;
  const struct {
    const char* what;
    Samples p;
  } cases[] = {
      {"constant", {{0, 1, 2, 3, 4, 5}, {2, 2, 2, 2, 2, 2}}},
      {"a line crosses its mean once", {{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}},
      {"a step crosses its mean once", {{0, 1, 2, 3, 4, 5}, {0, 0, 0, 1, 1, 1}}},
      {"three points", {{0, 1, 2}, {0, 1, -1}}},
      {"no point", {{}, {}}},
      {"a NaN", {{0, 1, 2, 3, 4, 5}, {0, 1, nan, -1, 0, 1}}},
      {"a gap", {{0, 1, 2, 3, 4, 5}, {0, 1, 1e308, -1, 0, 1}}},
      {"all at one x", {{1, 1, 1, 1, 1, 1}, {0, 1, 0, -1, 0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sine fit{};
    double error = 0;
    EXPECT_FALSE(Fit(c.p, fit, error));
    EXPECT_EQ(-7, fit.a) << "the coefficients stay as given";
    EXPECT_EQ(-7, fit.d);
  }
}

}  // namespace
