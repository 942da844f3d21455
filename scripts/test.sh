#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"

echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j"$(nproc)"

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
