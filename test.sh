#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless: the unit and
# integration tests (default preset), then the base and core tests again under ASan + UBSan.
# Tests that need the Secret Service run inside a private D-Bus session with an unlocked keyring.
set -euo pipefail
cd "$(dirname "$0")"
root=$(pwd)

if [ -z "${HALVO_TEST_SESSION:-}" ]; then
  ./tools/install-deps.sh
  export HALVO_TEST_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

# Every C++ file as clang-format writes it.
./tools/check-format.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# An unlocked keyring for this D-Bus session, kept in a throw-away home.
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
eval "$(printf 'halvo-test' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
  gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
# Every QML file under ui/ without a qmllint warning its baseline does not hold (read against the
# module the build produced).
./tools/check-qml.sh
ctest --preset default -j "$jobs" --timeout 300

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs" --target base_tests core_tests
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  ctest --preset asan -j "$jobs" -L '^(base|core)$' --timeout 300
