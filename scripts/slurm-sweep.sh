#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A veldarin-flight sweep as a Slurm job array: task K of N flies the K-th share of the
# grid (veldarin-flight --shard K/N) and writes it to a part file; a merge afterwards
# writes the whole sweep's CSV, the same bytes as one unsharded run.
#
# Copy this file, set the #SBATCH lines and the sweep below to your study, then submit
# the array and a merge that starts when every task has succeeded:
#
#   mkdir -p parts
#   array=$(sbatch --parsable slurm-sweep.sh)
#   sbatch --dependency=afterok:$array --kill-on-invalid-dep=yes --output=parts/merge.log \
#          --wrap 'veldarin-flight --merge parts/part-*.csv -o sweep.csv'
#
# or wait for the array and merge by hand:
#
#   sbatch --wait slurm-sweep.sh && veldarin-flight --merge parts/part-*.csv -o sweep.csv
#
# The sweep can also be given on the command line, which takes the place of the one below:
#
#   sbatch --array=0-99 slurm-sweep.sh --sweep tetta=0:360:1000 --sweep accuracy=6:9:4
#
# The environment: VELDARIN_FLIGHT, the program (default: veldarin-flight on PATH);
# PARTS, the folder of the part files (default: parts, beside where sbatch was called).
# Both, like the part files, must be on a file system every node sees.
#
# Task K flies share K of N, N being the array's size: the ids run from 0 (--array=0-31,
# or --array=0-31%8 for at most eight at a time). A failed task is run again alone with
# SHARDS set to N, the same script and options; its part file is replaced whole:
#
#   sbatch --array=7 --export=ALL,SHARDS=32 slurm-sweep.sh
#
#SBATCH --job-name=veldarin-sweep
#SBATCH --array=0-31
#SBATCH --ntasks=1
#SBATCH --cpus-per-task=1
#SBATCH --time=04:00:00
#SBATCH --output=parts/%x-%A_%a.log
set -euo pipefail

# The study: every flight option not swept keeps its default, or add it here.
sweep=(--sweep tetta=170:190:101 --sweep accuracy=6:9:4)
if [ $# -gt 0 ]; then
    sweep=("$@")
fi

flight=${VELDARIN_FLIGHT:-veldarin-flight}
parts=${PARTS:-parts}

fail() { echo "slurm-sweep.sh: $*" >&2; exit 2; }

[ -n "${SLURM_ARRAY_TASK_ID:-}" ] ||
    fail "not a task of a Slurm job array; submit it with sbatch (see its first lines)"
shard=$SLURM_ARRAY_TASK_ID
if [ -n "${SHARDS:-}" ]; then
    count=$SHARDS
    [ "$shard" -lt "$count" ] || fail "task $shard, but SHARDS=$count"
else
    count=$SLURM_ARRAY_TASK_COUNT
    # --array=1-32 or 0-31:2 would leave shares that no task flies.
    [ "$SLURM_ARRAY_TASK_MIN" = 0 ] && [ "$SLURM_ARRAY_TASK_MAX" = $((count - 1)) ] ||
        fail "the array's ids are $SLURM_ARRAY_TASK_MIN..$SLURM_ARRAY_TASK_MAX, not 0..$((count - 1))"
fi

mkdir -p "$parts"
part=$parts/part-$shard.csv
# --resume: a task that was ended (a time limit, a preemption, a node lost) and runs
# again, by hand or by Slurm's --requeue, goes on from the rows its journal holds. The
# flights of one task use the cores Slurm gave it, not every core of the node.
exec "$flight" "${sweep[@]}" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
    --shard "$shard/$count" -o "$part" --resume
