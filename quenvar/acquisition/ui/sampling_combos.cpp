/*
 * Thin bridges that fill platform combo boxes with the widget-free rate and duration item lists,
 * one call each.
 */
#include "quenvar/acquisition/ui/sampling_combos.h"

#include "quenvar/model/ui/pick_lists.h"

void FillRateCombo(const SamplingCapability& cap, platform::ComboBoxControl& combo, double rate) {
  FillCombo(combo, RateListItems(cap, rate));
}

void FillDurationCombo(platform::ComboBoxControl& combo, double duration, double rate) {
  FillCombo(combo, DurationListItems(duration, rate));
}
