// SPDX-License-Identifier: GPL-3.0-or-later
// The tuning module of veldarin-flight: the search, loaded only for --tune, with pagmo.
#include <type_traits>

#include "tuning.h"

extern "C" __attribute__((visibility("default"))) bool veldarin_tune_begin(const tune::Tuning& tuning,
                                                                           tune::State& state) {
    static_assert(std::is_same_v<decltype(&veldarin_tune_begin), tune::SearchFunction>);
    return tune::Begin(tuning, state);
}

extern "C" __attribute__((visibility("default"))) bool veldarin_tune_evolve(const tune::Tuning& tuning,
                                                                            tune::State& state) {
    static_assert(std::is_same_v<decltype(&veldarin_tune_evolve), tune::SearchFunction>);
    return tune::Evolve(tuning, state);
}
