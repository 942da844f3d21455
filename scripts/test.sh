#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

echo "== build"
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)"

echo "== tests"
ctest --preset default -j"$(nproc)"

# Sanitizers: the same tests again under AddressSanitizer, LeakSanitizer and UBSan
# (preset "asan" in CMakePresets.json: build-asan/, environment for ctest).
echo "== sanitizer build"
start=$SECONDS
cmake --preset asan >/dev/null
# The build runs the test binaries to list their tests: the same leak suppressions.
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" cmake --build --preset asan -j2
echo "== sanitizer tests"
ctest --preset asan
echo "sanitizer stage: $((SECONDS - start)) s"

# Fuzzing the number texts with libFuzzer (clang), on a copy of the committed corpus.
echo "== fuzz build"
start=$SECONDS
# A build-fuzz/ configured from tests/fuzz alone, as it once was, cannot take the preset.
if [ -f build-fuzz/CMakeCache.txt ] && ! grep -q '^VELDARIN_FUZZ:BOOL=ON' build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
echo "== fuzz (60 s)"
rm -rf build-fuzz/corpus build-fuzz/artifacts
cp -r tests/fuzz/corpus build-fuzz/corpus
mkdir build-fuzz/artifacts
if ! build-fuzz/number_text_fuzz build-fuzz/corpus -dict=tests/fuzz/number_text.dict \
    -max_total_time=60 -timeout=5 -artifact_prefix=build-fuzz/artifacts/ -print_final_stats=1 \
    2>build-fuzz/fuzz.log; then
  tail -n 60 build-fuzz/fuzz.log
  echo "fuzz: failure, input kept in build-fuzz/artifacts/" >&2
  exit 1
fi
grep -E '^(Done|stat::)' build-fuzz/fuzz.log
echo "fuzz corpus: $(ls build-fuzz/corpus | wc -l) inputs"
echo "fuzz stage: $((SECONDS - start)) s"
