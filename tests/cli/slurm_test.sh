#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The job script scripts/slurm-sweep.sh on a one-machine Slurm cluster of the test's own
# (tests/support/slurm_cluster.sh): a sweep in seven shards as a job array, merged by a
# job that depends on the array, as the script's first lines tell a user to, one task
# going on from a journal; the merge compared byte for byte with the same sweep flown here.
#   slurm_test.sh VELDARIN-FLIGHT REPOSITORY
# A machine that cannot run the cluster (not root, no munge) fails the test, saying why.
set -uo pipefail
flight=$(readlink -f "$1") repo=$(readlink -f "$2")

fail() { echo "sweep_slurm: $*" >&2; exit 1; }

source "$repo/tests/support/slurm_cluster.sh"
work=$(mktemp -d) || fail "no temporary folder"
trap 'slurm_cluster_stop; rm -rf "$work"' EXIT
# CTest's timeout ends the test with a signal: the daemons are stopped then too.
trap 'exit 1' INT TERM HUP
source "$repo/tests/cli/sweep_cases.sh"
# munged, as the user munge, reaches its socket below this folder.
chmod 755 "$work"

started=$SECONDS
slurm_cluster_start "$work/cluster"
status=$?
[ "$status" = "$SLURM_CLUSTER_UNAVAILABLE" ] &&
    fail "configure with -DVELDARIN_SLURM_TESTS=OFF to leave this test out where it cannot run"
[ "$status" = 0 ] || fail "the cluster did not start"
echo "sweep_slurm: cluster up in $((SECONDS - started)) s"

# sbatch --wait returns when the job has ended, its status the highest of the tasks'.
submit() { (cd "$work" && timeout 300 sbatch "$@"); }

started=$SECONDS
parts=$work/parts
mkdir -p "$parts"
# Task 3 runs again after a time limit: its journal holds three of its rows, which the
# script's --resume keeps.
journal_cut_short 3 "$parts/part-3.csv"
array=$(VELDARIN_FLIGHT=$flight PARTS=$parts submit --parsable --array=0-$((shard_count - 1)) \
            --output="$parts/%A_%a.log" "$repo/scripts/slurm-sweep.sh" "${shard_sweep[@]}") ||
    fail "the array of shards was not submitted"
submit --quiet --wait --dependency=afterok:"$array" --kill-on-invalid-dep=yes --output="$parts/merge.log" \
    --wrap "'$flight' --merge '$parts'/part-*.csv -o '$work/merged.csv'" ||
    fail "the shards or their merge failed: $(cat "$parts"/*.log)"
compare_merged "$work/merged.csv"
[ ! -e "$parts/part-3.csv.journal" ] || fail "the resumed task left its journal"
echo "sweep_slurm: $shard_count shards and their merge in $((SECONDS - started)) s"
