// Reordering rows: one permutation applied to every column of a data set.
#include <cmath>
#include <utility>

#include "quenvar/model/data/var_column.h"
#include "quenvar/model/data/var_set.h"

namespace {

// The selection sort's choice at step i is the best value of positions i .. n - 1, the earliest
// position among equals. A tournament tree answers that in log n and follows each swap, so the
// sort keeps the selection sort's order (equal values included) at n log n.
class SelectionOrder {
 public:
  SelectionOrder(std::vector<double> keys, bool ascending) : keys_(std::move(keys)), ascending_(ascending) {
    const int n = static_cast<int>(keys_.size());
    size_ = 1;
    while (size_ < n) size_ *= 2;
    tree_.assign(static_cast<std::size_t>(2 * size_), -1);
    for (int i = 0; i < n; ++i) tree_[static_cast<std::size_t>(size_ + i)] = i;
    for (int node = size_ - 1; node >= 1; --node) Pull(node);
  }

  // The permutation (new row -> old row) and whether anything moved.
  bool Sort(std::vector<int>& permutation) {
    const int n = static_cast<int>(keys_.size());
    permutation.resize(keys_.size());
    for (int i = 0; i < n; ++i) permutation[static_cast<std::size_t>(i)] = i;
    bool moved = false;
    for (int i = 0; i + 1 < n; ++i) {
      const int best = BestFrom(i);
      if (best == i) continue;
      std::swap(keys_[static_cast<std::size_t>(i)], keys_[static_cast<std::size_t>(best)]);
      std::swap(permutation[static_cast<std::size_t>(i)], permutation[static_cast<std::size_t>(best)]);
      Update(i);
      Update(best);
      moved = true;
    }
    return moved;
  }

 private:
  bool Better(int a, int b) const {
    if (a < 0) return false;
    if (b < 0) return true;
    const double x = keys_[static_cast<std::size_t>(a)];
    const double y = keys_[static_cast<std::size_t>(b)];
    if (x != y) return ascending_ ? x < y : x > y;
    return a < b;
  }
  int Pick(int a, int b) const { return Better(a, b) ? a : b; }
  void Pull(int node) {
    tree_[static_cast<std::size_t>(node)] =
        Pick(tree_[static_cast<std::size_t>(2 * node)], tree_[static_cast<std::size_t>(2 * node + 1)]);
  }
  void Update(int position) {
    for (int node = (size_ + position) / 2; node >= 1; node /= 2) Pull(node);
  }
  int BestFrom(int first) const {
    int best = -1;
    for (int lo = size_ + first, hi = 2 * size_; lo < hi; lo /= 2, hi /= 2) {
      if (lo & 1) best = Pick(best, tree_[static_cast<std::size_t>(lo++)]);
      if (hi & 1) best = Pick(best, tree_[static_cast<std::size_t>(--hi)]);
    }
    return best;
  }

  std::vector<double> keys_;
  bool ascending_;
  int size_ = 1;
  std::vector<int> tree_;  // index of the best leaf below each node, -1 for none
};

}  // namespace

void TVarColumn::ApplyOrder(const std::vector<int>& permutation) {
  const std::size_t n = permutation.size();
  auto from = [&](std::size_t i, std::size_t size) -> long {
    const int p = permutation[i];
    return p >= 0 && static_cast<std::size_t>(p) < size ? p : -1;
  };
  if (!Texts.empty()) {
    std::vector<std::wstring> reordered(std::max(n, Texts.size()));
    for (std::size_t i = 0; i < n; ++i) {
      const long p = from(i, Texts.size());
      if (p >= 0) reordered[i] = Texts[static_cast<std::size_t>(p)];
    }
    for (std::size_t i = n; i < Texts.size(); ++i) reordered[i] = std::move(Texts[i]);
    Texts = std::move(reordered);
  }
  if (Values.empty()) return;
  const std::size_t oldSize = Values.size();
  std::vector<double> reordered(std::max(n, oldSize), kNoValue);
  for (std::size_t i = 0; i < n; ++i) {
    const long p = from(i, oldSize);
    if (p >= 0) reordered[i] = Values[static_cast<std::size_t>(p)];
  }
  for (std::size_t i = n; i < oldSize; ++i) reordered[i] = Values[i];
  Values = std::move(reordered);
  PublishRows(Values.size() != oldSize ? BC_CELLS_REMOVED | BC_CELLS_CHANGED : BC_CELLS_CHANGED, 0,
              static_cast<int>(n));
}

void TVarColumn::SortVarSet(TVarSet* set, bool ascending) {
  if (!set) return;
  std::vector<double> keys = GetValues();
  for (double& key : keys)
    if (std::isnan(key)) key = kNoValue;
  std::vector<int> permutation;
  if (!SelectionOrder(std::move(keys), ascending).Sort(permutation)) return;
  // A receiver may remove columns from the set while the rows move.
  ForEachSurvivor(set->VarColumns, [&permutation](TVarColumn* column) { column->ApplyOrder(permutation); });
}
