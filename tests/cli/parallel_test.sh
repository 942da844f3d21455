#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's GNU parallel recipe: a sweep in seven shards, four at a time, merged and
# compared byte for byte with the same sweep flown here; then the same with one shard
# killed and the recipe run again, which resumes it from its journal.
#   parallel_test.sh VELDARIN-FLIGHT REPOSITORY
set -uo pipefail
flight=$(readlink -f "$1") repo=$(readlink -f "$2")

fail() { echo "sweep_parallel: $*" >&2; exit 1; }

command -v parallel >/dev/null || fail "GNU parallel is not installed (Debian: parallel; scripts/deps.sh installs it)"
work=$(mktemp -d) || fail "no temporary folder"
trap 'rm -rf "$work"' EXIT
source "$repo/tests/cli/sweep_cases.sh"
parts=$work/parts
mkdir -p "$parts"

# The recipe; --resume goes on from a shard's journal where there is one.
shards() {
    parallel --will-cite -j 4 --halt now,fail=1 "$flight" "${shard_sweep[@]}" --jobs 1 \
        --shard {}/$shard_count -o "$parts/part-{}.csv" --resume ::: $(seq 0 $((shard_count - 1)))
}

shards || fail "a shard failed"
"$flight" --merge "$parts"/part-*.csv -o "$work/merged.csv" || fail "the merge failed"
compare_merged "$work/merged.csv"

# Shard 3 as a killed run leaves it: a journal of some of its rows, no part.
journal_cut_short 3 "$parts/part-3.csv"
rm "$parts/part-3.csv" "$work/merged.csv"
shards || fail "a shard failed on the second run"
[ ! -e "$parts/part-3.csv.journal" ] || fail "the resumed shard left its journal"
"$flight" --merge "$parts"/part-*.csv -o "$work/merged.csv" || fail "the merge failed"
compare_merged "$work/merged.csv"
echo "sweep_parallel: shards and merges as run here"
