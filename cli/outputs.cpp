// SPDX-License-Identifier: GPL-3.0-or-later
#include "outputs.h"

#include <sys/stat.h>

#include "signals.h"

namespace cli {

bool FlightOutputs::Open() {
    data_.StopWhen(&Interruption());
    picture_.StopWhen(&Interruption());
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

bool FlightOutputs::Finish() {
    if (data_.Finish() && (o_.plot.empty() || picture_.Finish())) return true;
    error_ = (!data_.Error().empty() ? data_.Error() : picture_.Error()) + Untouched();
    Discard();
    return false;
}

bool FlightOutputs::Commit() {
    if (!Finish()) return false;
    if (!data_.Commit()) {
        error_ = data_.Error() + Untouched();
        Discard();
        return false;
    }
    if (!o_.plot.empty() && !picture_.Commit()) {
        error_ = picture_.Error() + "; " + o_.plot + " left as it was";
        return false;
    }
    return true;
}

std::string FlightOutputs::Untouched() const { return cli::Untouched(o_); }

std::string Untouched(const Options& o) {
    auto kept = [](const std::string& path) {
        struct stat target {};
        return !path.empty() && !(::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode));
    };
    std::string names = kept(o.output) ? o.output : "";
    const bool both = !names.empty() && kept(o.plot);
    if (kept(o.plot)) names += (names.empty() ? "" : " and ") + o.plot;
    return names.empty() ? "" : "; " + names + (both ? " left as they were" : " left as it was");
}

bool SameOutputs(const Options& o) { return !o.output.empty() && !o.plot.empty() && sim::SameFile(o.output, o.plot); }

}  // namespace cli
