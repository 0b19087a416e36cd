#include "quenvar/model/fit/sine_fit.h"

#include <cmath>
#include <vector>

namespace {

constexpr double kNoValue = 1e308;
constexpr double kPi = 3.14159265358979323846;

struct Sine {
  double a, b, c, d;
};

struct Points {
  const double* x;
  const double* y;
  int n;
};

// Sum of absolute residuals: the measure by which the phase is searched and results compared.
double AbsError(const Points& p, const Sine& s) {
  double e = 0;
  for (int i = 0; i < p.n; ++i) e += std::fabs(s.d + s.a * std::sin(s.c + s.b * p.x[i]) - p.y[i]);
  return e;
}

// Starts at the mean and moves the level until the average step of the points above it matches
// that of the points below: a level off centre has the flat tops on one side and the steep
// middle on the other. The weight at 2k = n is taken against 1.05·x, as the fit always did.
double EstimateOffset(const Points& p) {
  double d = 0;
  for (int i = 0; i < p.n; ++i) d += p.y[i];
  d /= p.n;
  for (int round = 0; round < 30; ++round) {
    double upW = 0, upWD = 0, loW = 0, loWD = 0;
    for (int k = 1; k < p.n; ++k) {
      const double w = 2 * k == p.n ? std::fabs(p.x[k] - 1.05 * p.x[k - 1]) : std::fabs(p.x[k] - p.x[k - 1]);
      if (w == 0) continue;
      const double step = std::fabs(p.y[k - 1] - p.y[k]);
      if (p.y[k] >= d) {
        upW += w;
        upWD += w * step;
      }
      if (p.y[k] <= d) {
        loW += w;
        loWD += w * step;
      }
    }
    if (upW == 0 || loW == 0) break;
    const double correction = upWD / upW - loWD / loW;
    d += correction;
    if (std::fabs(correction) <= 0.001) break;
  }
  return d;
}

// Amplitude and angular frequency from the half waves about the level d: each runs from an
// interpolated crossing of d to the next crossing back; its extreme gives the amplitude, the
// mean length half a period. False without a whole half wave.
//
// Noise makes data dense in time cross the level many times on each pass, and every such wiggle
// taken as a half wave makes the period far too short. So a crossing counts only once the data
// has gone on past a band of a tenth of its range about the level, and it is placed at the last
// crossing of the level itself. Clean data crosses once per pass and gives the same crossings.
bool EstimateAmplitudeAndFrequency(const Points& p, double d, double& a, double& b) {
  struct Crossing {
    int i;  // first point past the crossing
    double x;
    bool up;
  };
  double low = p.y[0], high = p.y[0];
  for (int i = 1; i < p.n; ++i) {
    low = std::fmin(low, p.y[i]);
    high = std::fmax(high, p.y[i]);
  }
  const double band = 0.1 * (high - low);

  std::vector<Crossing> crossings;
  int levelSide = 0, bandSide = 0;
  Crossing last{-1, 0, false};  // the latest crossing of the level itself
  for (int i = 0; i < p.n; ++i) {
    const double y = p.y[i];
    const int side = y > d ? 1 : (y < d ? -1 : 0);
    if (side != 0) {  // touching the level is no crossing
      if (levelSide != 0 && side != levelSide) {
        const double x0 = p.x[i - 1], y0 = p.y[i - 1];
        last = {i, x0 + (d - y0) * (p.x[i] - x0) / (y - y0), side > 0};
      }
      levelSide = side;
    }
    const int beyond = y > d + band ? 1 : (y < d - band ? -1 : 0);
    if (beyond == 0) continue;
    if (bandSide != 0 && beyond != bandSide && last.i >= 0) crossings.push_back(last);
    bandSide = beyond;
  }
  if (crossings.size() < 2) return false;

  double amplitudes = 0, lengths = 0;
  const std::size_t waves = crossings.size() - 1;
  for (std::size_t k = 0; k < waves; ++k) {
    const Crossing& from = crossings[k];
    const Crossing& to = crossings[k + 1];
    double extreme = p.y[from.i - 1];
    for (int i = from.i - 1; i < to.i; ++i) extreme = from.up ? std::fmax(extreme, p.y[i]) : std::fmin(extreme, p.y[i]);
    amplitudes += from.up ? extreme - d : d - extreme;
    lengths += std::fabs(to.x - from.x);
  }
  a = amplitudes / static_cast<double>(waves);
  b = kPi / (lengths / static_cast<double>(waves));
  return std::fabs(a) > 0.00001 && std::isfinite(b);
}

// Three passes over [-π, π] with 360, 50 and 20 steps, each around the best phase of the one
// before; a strictly smaller error wins. Returns the error of the phase kept in s.c.
double SearchPhase(const Points& p, Sine& s) {
  double best = AbsError(p, s);
  const double pi = static_cast<float>(kPi);
  double lo = -pi, hi = pi;
  for (const int steps : {360, 50, 20}) {
    const double step = (hi - lo) / steps;
    const double from = s.c;
    for (int k = 0; k <= steps; ++k) {
      Sine trial = s;
      trial.c = lo + k * step;
      if (trial.c == from) continue;
      const double e = AbsError(p, trial);
      if (e < best) {
        best = e;
        s.c = trial.c;
      }
    }
    lo = s.c - step;
    hi = s.c + step;
  }
  return best;
}

// Inverts h in place by Gauss-Jordan elimination with full pivoting. False when the largest
// remaining element is not above 1e-9.
bool InvertInPlace(double h[4][4]) {
  int pivotRow[4], pivotCol[4];
  bool used[4] = {false, false, false, false};
  for (int step = 0; step < 4; ++step) {
    double largest = 0;
    int row = -1, col = -1;
    for (int r = 0; r < 4; ++r) {
      if (used[r]) continue;
      for (int c = 0; c < 4; ++c) {
        if (used[c] || std::fabs(h[r][c]) < largest) continue;
        largest = std::fabs(h[r][c]);
        row = r;
        col = c;
      }
    }
    if (!(largest > static_cast<double>(1e-9f))) return false;
    used[col] = true;
    if (row != col) {
      for (int c = 0; c < 4; ++c) std::swap(h[row][c], h[col][c]);
    }
    pivotRow[step] = row;
    pivotCol[step] = col;
    const double inverse = 1.0 / h[col][col];
    h[col][col] = 1.0;
    for (int c = 0; c < 4; ++c) h[col][c] *= inverse;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double factor = h[r][col];
      h[r][col] = 0;
      for (int c = 0; c < 4; ++c) h[r][c] -= h[col][c] * factor;
    }
  }
  for (int step = 3; step >= 0; --step) {
    if (pivotRow[step] == pivotCol[step]) continue;
    for (int r = 0; r < 4; ++r) std::swap(h[r][pivotRow[step]], h[r][pivotCol[step]]);
  }
  return true;
}

// Newton's method on the least-squares conditions, the rows for B and C divided by A. False when
// the system becomes singular or the parameters leave the finite numbers.
bool Refine(const Points& p, Sine& s) {
  for (int iteration = 0; iteration < 1000; ++iteration) {
    double h[4][4] = {}, v[4] = {};
    for (int i = 0; i < p.n; ++i) {
      const double x = p.x[i];
      const double e = s.b * x + s.c;
      const double sn = std::sin(e), cs = std::cos(e), sin2 = std::sin(2 * e), cos2 = std::cos(2 * e);
      const double g = s.d - p.y[i];
      const double r = s.a * sn + g;
      const double along = s.a * sin2 + g * cs;
      const double across = s.a * cos2 - g * sn;
      h[0][0] += sn * sn;
      h[0][1] += x * along;
      h[0][2] += along;
      h[0][3] += sn;
      h[1][0] += x * sin2 / 2;
      h[1][1] += x * x * across;
      h[1][2] += x * across;
      h[1][3] += x * cs;
      h[2][0] += sin2 / 2;
      h[2][1] += x * across;
      h[2][2] += across;
      h[2][3] += cs;
      h[3][0] += sn;
      h[3][1] += s.a * x * cs;
      h[3][2] += s.a * cs;
      h[3][3] += 1;
      v[0] -= r * sn;
      v[1] -= r * x * cs;
      v[2] -= r * cs;
      v[3] -= r;
    }
    if (!InvertInPlace(h)) return false;
    double delta[4] = {}, size = 0;
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) delta[r] += h[r][c] * v[c];
      size += delta[r] * delta[r];
    }
    s.a += delta[0];
    s.b += delta[1];
    s.c += delta[2];
    s.d += delta[3];
    if (!std::isfinite(s.a) || !std::isfinite(s.b) || !std::isfinite(s.c) || !std::isfinite(s.d)) return false;
    if (size <= 1e-9) break;
  }
  return true;
}

// The same curve with A > 0, B > 0 and C in (-π, π].
void Normalise(Sine& s) {
  if (s.b < 0) {
    s.b = -s.b;
    s.c = -s.c;
    s.a = -s.a;
  }
  if (s.a < 0) {
    s.a = -s.a;
    s.c += kPi;
  }
  s.c = std::remainder(s.c, 2 * kPi);
  if (s.c <= -kPi) s.c += 2 * kPi;
}

}  // namespace

bool FitSine(double& a, double& b, double& c, double& d, const double* x, const double* y, int count, double& error) {
  error = -1;
  if (count < 4) return false;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(x[i]) || !std::isfinite(y[i]) || x[i] == kNoValue || y[i] == kNoValue) return false;
  }
  const Points p{x, y, count};
  Sine s{0, 0, 0, EstimateOffset(p)};
  if (!EstimateAmplitudeAndFrequency(p, s.d, s.a, s.b)) return false;
  const double searched = SearchPhase(p, s);
  if (searched >= 0.001 * count) {
    Sine refined = s;
    if (Refine(p, refined)) {
      const double e = AbsError(p, refined);
      if (e < searched) {
        s = refined;
        error = e;
      } else {
        error = searched;
      }
    } else {
      error = searched;
    }
  }
  Normalise(s);
  a = s.a;
  b = s.b;
  c = s.c;
  d = s.d;
  return true;
}
