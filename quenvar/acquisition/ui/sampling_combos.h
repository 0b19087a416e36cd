#pragma once
// The sampling pick lists in the platform's combo boxes, for the collection options page and the
// sensor status bar. The lists are decided without a widget (sampling_capability.h).
#include "platform/ui/controls.h"
#include "quenvar/acquisition/sampling_capability.h"

// The rates the capability allows, with `rate` selected (see RateListItems).
void FillRateCombo(const SamplingCapability& cap, platform::ComboBoxControl& combo, double rate);
// The durations offered at `rate`, with `duration` selected (see DurationListItems).
void FillDurationCombo(platform::ComboBoxControl& combo, double duration, double rate);
