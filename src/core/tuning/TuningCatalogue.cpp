#include "core/tuning/TuningCatalogue.h"

namespace {

#define CFM_COLOUR(name, a, r, g, b) \
    {#name, kTuningColour, &cfm_sav::name, nullptr, nullptr, 0, nullptr},
#define CFM_PLACEMENT(name, ...) \
    {#name, kTuningPlacement, nullptr, cfm_sav::name, nullptr, 0, nullptr},
#define CFM_GRAPH(name, count, ...) \
    {#name, kTuningGraph, nullptr, nullptr, cfm_sav::name, count, nullptr},
#define CFM_RANGE(name, minimum, maximum) \
    {#name, kTuningRange, nullptr, nullptr, nullptr, 0, &cfm_sav::name},

constexpr tTuningEntry kCatalogue[] = {
#include "core/tuning/TuningTable.inc"
};

#undef CFM_COLOUR
#undef CFM_PLACEMENT
#undef CFM_GRAPH
#undef CFM_RANGE

}  // namespace

std::span<const tTuningEntry> GetTuningCatalogue() {
    return kCatalogue;
}
