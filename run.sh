#!/usr/bin/env bash
# Installs what is missing, builds, and opens the launcher.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
exec ./build/default/bin/halvolauncher "$@"
