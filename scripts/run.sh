#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds the program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
# Without a display Qt would abort with advice about reinstalling; say what is missing.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-}" ]; then
    echo "run.sh: the program needs a display: start it in a desktop session (DISPLAY and WAYLAND_DISPLAY are not set)" >&2
    exit 1
fi
bash scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j"$(nproc)" --target veldarin
exec ./build/app/veldarin
