/*
 * Decides which pending grid rows a pull records. RowLimit caps a collection's rows.
 * CheckCondition and SelectGateRows walk a channel's GridValues and emit a RowList of boundaries
 * after a leading 0: the first run is dropped, the next recorded, and so on alternately. Both
 * functions read and advance per-channel state (RecordedRows, Recording, ChangeReference,
 * TrailingEdges), so successive pulls on one channel continue where the last one stopped.
 */
#include "quenvar/acquisition/sampling.h"

#include <cmath>

#include "quenvar/acquisition/event_timing.h"
#include "quenvar/model/document/collection_option.h"

namespace {

// The placeholder a grid slot holds when it has no reading; gate rows holding it are skipped.
constexpr double kNone = 1e308;

// Values of ConditionAction.
enum : int { kRecordEach = 0, kStartCollection = 1, kStopCollection = 2 };
// Values of ConditionJudge.
enum : int { kJudgeChanged = 0, kJudgeAbove = 1, kJudgeBelow = 2 };

}  // namespace

std::uint32_t RowLimit(const TCollectionOption& options) {
  // A MaxDuration not above 0 (or NaN) means no duration limit, so only the fixed cap applies.
  if (!(options.MaxDuration > 0)) return kMaxCollectionRows;
  // A quotient such as 0.3 / 0.1 lands just below the whole number it stands for.
  const double rows = std::floor(options.MaxDuration / options.DeltaT + 1e-9) + (options.SampleAtZero ? 1 : 0);
  // MaxDuration 10 and DeltaT 0.1 with SampleAtZero give floor(100 + 1e-9) + 1 = 101 rows. 1000 s
  // at 0.01 s gives 100001, which is cut to 25000.
  return rows < kMaxCollectionRows ? static_cast<std::uint32_t>(rows) : kMaxCollectionRows;
}

long FindConditionRow(SensorChannel& channel, std::uint32_t from, std::uint32_t avail, std::uint32_t recorded,
                      const TCollectionOption& options) {
  const auto& values = channel.GridValues;
  // Clamping avail to the grid keeps a caller's larger count from reading past GridValues.
  if (avail > values.size()) avail = static_cast<std::uint32_t>(values.size());
  for (std::uint32_t r = from; r < avail; ++r) {
    const double v = values[r];
    switch (options.ConditionJudge) {
      case kJudgeChanged:
        // With nothing recorded yet, the first row always matches and becomes the reference. After
        // that, a row matches only when it has moved by ConditionValue from the last accepted
        // value: reference 2.0 and threshold 0.5 accept 2.5 or 1.5 but not 2.4.
        if (recorded == 0 || std::fabs(v - channel.ChangeReference) >= options.ConditionValue) {
          channel.ChangeReference = v;
          return r;
        }
        break;
      case kJudgeAbove:
        if (v >= options.ConditionValue) return r;
        break;
      case kJudgeBelow:
        if (v <= options.ConditionValue) return r;
        break;
      // An unknown judge matches no row.
      default:
        return -1;
    }
  }
  return -1;
}

// `recorded` is a local copy of the channel's count that the lambda advances; it is written back
// at the end, so s.first and s.end bracket this pull.
RowSelection CheckCondition(SensorChannel& c, std::uint32_t avail, std::uint32_t cap,
                            const TCollectionOption& options) {
  RowSelection s;
  std::uint32_t recorded = c.RecordedRows;
  s.first = recorded;
  RowList& L = s.rows;
  L.push_back(0);
  // Records `count` rows from row `from` on, or as many as the cap leaves (and then stops).
  auto record = [&](std::uint32_t from, std::uint32_t count) {
    L.push_back(from);
    // With 24990 recorded, cap 25000 and a 20-row run from row 5, only rows 5 to 14 are recorded
    // (5 + 10 = 15), and the collection stops.
    if (recorded + count >= cap) {
      s.stop = true;
      L.push_back(from + (cap - recorded));
      recorded = cap;
    } else {
      L.push_back(from + count);
      recorded += count;
    }
  };
  switch (options.ConditionAction) {
    case kRecordEach:
      // Each match is recorded as a one-row run. After the first record, `recorded` is above 0, so
      // "changed" compares against the reference from then on.
      for (long r = FindConditionRow(c, 0, avail, recorded, options); r >= 0;) {
        record(static_cast<std::uint32_t>(r), 1);
        if (s.stop) break;
        r = FindConditionRow(c, static_cast<std::uint32_t>(r) + 1, avail, recorded, options);
      }
      // This push lands at an odd position, so the rows after the last match form a final dropped
      // run.
      L.push_back(avail);  // every pending row is consumed
      break;
    case kStartCollection:
      // Recording persists on the channel, so once the start condition has fired, every later pull
      // records all pending rows. Before that, a match at row 4 of 10 gives [0, 4, 10]: rows 0 to
      // 3 are dropped and rows 4 to 9 are recorded.
      if (c.Recording) {
        record(0, avail);
      } else if (const long r = FindConditionRow(c, 0, avail, recorded, options); r >= 0) {
        c.Recording = true;
        record(static_cast<std::uint32_t>(r), avail - static_cast<std::uint32_t>(r));
      } else {
        L.push_back(avail);  // all dropped
      }
      break;
    case kStopCollection:
      // A match at row 3 of 10 gives [0, 0, 4]. The rows after the match are not listed.
      if (const long r = FindConditionRow(c, 0, avail, recorded, options); r >= 0) {
        // The row that meets the condition is the last one recorded.
        record(0, static_cast<std::uint32_t>(r) + 1);
        s.stop = true;
      } else {
        record(0, avail);
      }
      break;
    // An unknown action records nothing; the list is just [0].
    default:
      break;
  }
  c.RecordedRows = recorded;
  s.end = recorded;
  return s;
}

// Momentum mode is driven by edge kinds, and scales 0 to 7 by which rows hold a value. Any other
// scale yields an empty list and leaves the count unchanged.
RowSelection SelectGateRows(SensorChannel& c, std::uint32_t n, std::uint32_t cap, const TCollectionOption& options) {
  RowSelection s;
  std::uint32_t recorded = c.RecordedRows;
  s.first = recorded;
  RowList& L = s.rows;
  if (n > c.GridValues.size()) n = static_cast<std::uint32_t>(c.GridValues.size());
  const int scale = options.EventGateScale;
  if (scale == kMomentum) {
    L.push_back(0);
    if (c.Recording) L.push_back(0);  // a segment open since the last pull
    for (std::uint32_t i = 0; i < n; ++i) {
      // Rows beyond GridKinds count as plain samples.
      const int kind = i < c.GridKinds.size() ? c.GridKinds[i] : kRowSample;
      // A leading edge ends the dropped run; the recorded run then lasts to the stop boundary or
      // to n.
      if (kind == kRowLeading && !c.Recording) {
        c.Recording = true;
        L.push_back(i);
      }
      if (kind == kRowLeading || c.Recording) ++recorded;
      // TrailingEdges persists across pulls, so the two trailing edges may arrive in different
      // pulls.
      if (kind == kRowTrailing && ++c.TrailingEdges == 2) {
        // The collection ends after the second trailing edge: what follows is not recorded,
        // even when another leading edge comes in the same pull.
        s.stop = true;
        c.Recording = false;
        L.push_back(i + 1);
        break;
      }
    }
    // n closes the last run. After a stop, this boundary makes the rows that follow a dropped run;
    // with no leading edge at all, the list [0, n] drops every row.
    L.push_back(n);
  } else if (scale >= 0 && scale <= 7) {
    L.push_back(0);
    for (std::uint32_t i = 0; i < n; ++i) {
      // Placeholder rows are skipped; each row with a value becomes its own one-row recorded run.
      if (c.GridValues[i] == kNone) continue;
      L.push_back(i);
      L.push_back(i + 1);
      // At the cap the list simply ends. Rows after the last boundary stay in the queue, since
      // WriteRows consumes only up to rows.back().
      if (++recorded >= cap) {
        s.stop = true;
        break;
      }
    }
  }
  c.RecordedRows = recorded;
  s.end = recorded;
  return s;
}
