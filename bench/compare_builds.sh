#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Flies the same few hundred flights on two builds and compares their outputs byte for byte:
# sweeps and a case list (whose flights keep only their ends) and single flights in every
# format, over both integrators, with shadow, Q-law, coasts, fuel ends, run errors, the time
# limit and radii that peak inside a step. Usage: compare_builds.sh OLD_FLIGHT NEW_FLIGHT
# Prints one line per output that differs; status 1 if any does.
set -euo pipefail
old=$1
new=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT


cat >"$scratch/cases.csv" <<'CASES'
sun-angle,radius-end,acceleration
0,7.2e6,0.01
45,7.4e6,0.005
90,7.6e6,0.02
135,8e6,0.003
180,9e6,0.05
270,7.1e6,0.008
CASES

runs=(
  # The window's physics; radius ends, and radii that peak inside a step (an eccentric start).
  "--sweep tetta=170:190:12 --sweep accuracy=6:8:3 --radius-end 7e6"
  "--integrator dop853 --sweep tetta=170:190:12 --sweep accuracy=6:9:4 --radius-end 7e6"
  "--integrator dop853 --v 8500 --sweep radius-end=1.2e7:1.26e7:40 --acceleration 1e-4"
  "--v 8500 --sweep radius-end=1.2e7:1.26e7:20 --acceleration 1e-4 --accuracy 6"
  "--integrator dop853 --sweep discret=0:10:11 --radius-end 8e6"
  "--integrator dop853 --rtol 1e-7 --sweep discret=0:10:11 --radius-end 8e6 --v 8000"
  # Fuel ends: linear mass, and a mass that pauses in shadow.
  "--model variable --m0 1000 --ve 3000 --radius-end 1e9 --sweep dmdt=0.05:0.5:12"
  "--integrator dop853 --model variable --m0 1000 --ve 3000 --radius-end 1e9 --sweep dmdt=0.05:0.5:12"
  "--integrator dop853 --model variable --m0 1000 --ve 3000 --radius-end 1e9 --shadow --steering prograde --sweep dmdt=0.05:0.5:8"
  "--model variable --m0 1000 --ve 3000 --radius-end 1e9 --shadow --steering prograde --sweep dmdt=0.05:0.5:6 --accuracy 6"
  # Shadow, J2, steering laws.
  "--integrator dop853 --steering prograde --shadow --acceleration 0.01 --radius-end 8e6 --sweep sun-angle=0:180:12"
  "--steering prograde --shadow --acceleration 0.01 --radius-end 8e6 --sweep sun-angle=0:180:6 --accuracy 7"
  "--integrator dop853 --j2 --shadow --sun-turning --acceleration 0.01 --radius-end 9e6 --sweep tetta=150:210:8"
  "--integrator dop853 --steering inertial --acceleration 0.01 --radius-end 9e6 --sweep tetta=0:350:8"
  # Q-law, with and without coasts and J2.
  "--integrator dop853 --steering qlaw --acceleration 0.01 --target-a 9e6 --sweep target-e=0:0.25:8"
  "--integrator dop853 --steering qlaw --acceleration 0.01 --target-a 9e6 --target-e 0.2 --qlaw-effectivity 0.5 --j2 --sweep accuracy=6:9:4"
  "--steering qlaw --acceleration 0.01 --target-a 9e6 --target-e 0.2 --qlaw-effectivity 0.5 --accuracy 6 --sweep discret=3:6:2"
  "--integrator dop853 --steering qlaw --model variable --m0 1000 --dmdt 0.01 --ve 3000 --target-a 2e7 --shadow --sweep sun-angle=0:90:4"
  # In 3-D.
  "--integrator dop853 --steering prograde --inclination 28.5 --shadow --acceleration 0.01 --radius-end 8e6 --sweep sun-angle=0:180:6"
  "--integrator dop853 --steering qlaw --inclination 28.5 --acceleration 0.01 --target-a 9e6 --sweep target-e=0:0.2:4"
  "--steering prograde --inclination 28.5 --acceleration 0.01 --radius-end 8e6 --accuracy 6 --sweep sun-angle=0:180:3 --shadow"
  # Run errors, the surface, the time limit.
  "--integrator dop853 --sweep v=2000:7000:11 --radius-end 7e6"
  "--sweep v=2000:7000:6 --radius-end 7e6 --accuracy 6"
  "--integrator dop853 --v 7000 --surface-radius 6378137 --sweep accuracy=6:9:4"
  "--integrator dop853 --acceleration 0 --radius-end 7e6 --sweep v=0:0.5:2"
  "--integrator dop853 --model variable --m0 1000 --ve 3000 --sweep dmdt=5:100:4 --discret 8"
  "--model variable --m0 1000 --ve 3000 --sweep dmdt=5:100:4 --discret 8"
  "--integrator dop853 --acceleration 1e-6 --sweep tetta=170:190:3"
  "--integrator dop853 --max-evaluations 5000 --sweep tetta=170:190:3"
)
singles=(
  "--integrator dop853 --steering prograde --shadow --acceleration 0.01 --radius-end 8e6"
  "--integrator dop853 --steering qlaw --acceleration 0.01 --target-a 9e6 --target-e 0.2 --qlaw-effectivity 0.5"
  "--integrator dop853 --model variable --m0 1000 --ve 3000 --dmdt 0.3 --radius-end 1e9"
  "--integrator dop853 --v 8500 --radius-end 1.23e7 --acceleration 1e-4"
  "--integrator dop853 --v 3000 --radius-end 7e6"
  "--integrator dop853 --max-evaluations 5000"
  "--steering prograde --shadow --acceleration 0.01 --radius-end 8e6"
  "--radius-end 8e6"
)

differ=0
compare() {  # name, then the options
  local name=$1
  shift
  local status_old=0 status_new=0
  "$old" "$@" >"$scratch/old" 2>"$scratch/old.err" || status_old=$?
  "$new" "$@" >"$scratch/new" 2>"$scratch/new.err" || status_new=$?
  if [[ $status_old != "$status_new" ]] || ! cmp -s "$scratch/old" "$scratch/new" ||
    ! cmp -s "$scratch/old.err" "$scratch/new.err"; then
    echo "differs ($name): $*"
    differ=1
  fi
}
flights=0
for options in "${runs[@]}"; do
  # shellcheck disable=SC2086
  compare sweep $options --jobs 4
  flights=$((flights + $(wc -l <"$scratch/new") - 1))
done
compare cases --cases "$scratch/cases.csv" --steering prograde --shadow --integrator dop853 --jobs 4
compare cases --cases "$scratch/cases.csv" --steering prograde --shadow --accuracy 6 --jobs 4
flights=$((flights + 12))
for options in "${singles[@]}"; do
  for format in summary text csv; do
    # shellcheck disable=SC2086
    compare "$format" $options --format "$format"
  done
done
echo "$flights sweep and case flights, ${#singles[@]} single flights in 3 formats: $([[ $differ == 0 ]] && echo same || echo DIFFER)"
exit $differ
