# SPDX-License-Identifier: GPL-3.0-or-later
# What the cluster tests (slurm_test.sh, parallel_test.sh) fly elsewhere and how they check
# it against the same sweep flown here. Sourced after `flight` (veldarin-flight), `work`
# (an empty folder) and fail() are set.
#
# Flights out to 6600 km take about 0.01 s each, so the tests' time is the engines' own.

# A sweep in shards, merged, against the same sweep in one process.
shard_sweep=(--sweep tetta=170:190:21 --sweep accuracy=6:8:3 --radius-end 6600000)
shard_count=7

# compare_merged FILE: FILE, the merge of the parts, is the unsharded sweep's bytes.
compare_merged() {
    "$flight" "${shard_sweep[@]}" -o "$work/sweep.csv" >/dev/null || fail "the sweep did not succeed here"
    [ -f "$1" ] || fail "no merged output $1"
    cmp "$work/sweep.csv" "$1" || fail "the merged shards differ from the sweep run here"
}

# journal_cut_short K PART: PART's journal as a shard K killed after three rows leaves it.
journal_cut_short() {
    "$flight" "${shard_sweep[@]}" --shard "$1/$shard_count" -o "$work/whole-share.csv" || fail "shard $1 failed here"
    head -n 11 "$work/whole-share.csv" | sed '1s/.*/# veldarin-flight sweep journal/' >"$2.journal"
    rm "$work/whole-share.csv"
}
