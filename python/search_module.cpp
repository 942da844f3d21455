// SPDX-License-Identifier: GPL-3.0-or-later
// veldarin._search: the tuning's search with pagmo, imported by veldarin.tune only, so that
// `import veldarin` does not pay for pagmo's start (about 14 ms). It hands _veldarin the two
// functions as capsules.
#include <pybind11/pybind11.h>

#include "tuning.h"

PYBIND11_MODULE(_search, m) {
    m.doc() = "The search of veldarin.tune (pagmo); use veldarin.tune.";
    m.attr("BEGIN") = pybind11::capsule(reinterpret_cast<void*>(&tune::Begin), tune::BeginSymbol);
    m.attr("EVOLVE") = pybind11::capsule(reinterpret_cast<void*>(&tune::Evolve), tune::EvolveSymbol);
}
