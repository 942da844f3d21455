// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs.h"

namespace cli {

bool FlightOutputs::Open() {
    if ((o_.output.empty() ? data_.OpenStdout() : data_.Open(o_.output)) &&
        (o_.plot.empty() || picture_.Open(o_.plot)))
        return true;
    error_ = !data_.Error().empty() ? data_.Error() : picture_.Error();
    return false;
}

void FlightOutputs::Discard() {
    data_.Discard();
    picture_.Discard();
}

bool FlightOutputs::Commit() {
    if (!data_.Commit()) {
        picture_.Discard();
        error_ = data_.Error() + Untouched();
        return false;
    }
    if (!o_.plot.empty() && !picture_.Commit()) {
        error_ = picture_.Error() + "; " + o_.plot + " left as it was";
        return false;
    }
    return true;
}

std::string FlightOutputs::Untouched() const {
    std::string names = o_.output;
    if (!o_.plot.empty()) names += (names.empty() ? "" : " and ") + o_.plot;
    return names.empty() ? "" : "; " + names + " left as it was";
}

}  // namespace cli
