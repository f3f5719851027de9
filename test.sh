#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless: the unit and
# integration tests and every fuzz target over its seeds (default preset), then the tests of the
# code below the UI (base, core, platform, SDK, context layer, handlers, wiring, lifecycle,
# self-update, SDK server, bridge, overlay host, game session) again under ASan + UBSan. The UI
# and end-to-end tests run under ASan in tools/sanitize.sh.
# Tests that need the Secret Service run inside a private D-Bus session with an unlocked keyring.
# Every test process has a home and XDG folders of its own (tests/support/test_runner.cpp); the
# run fails when anything new appears in the home it started with, or in the system's temporary
# folder under the tests' own names (halvo*). Each skipped test is listed with its reason; with CI=true a skip for want of what this
# script provides fails the run (a reason "needs <keyring|coturn|nginx|Xvfb|root>: ...").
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

# The skip listing and the check of what the tests left in the home and the temporary folder.
source "$root/tools/test-lib.sh"
folders_made+=("$keyring_home")
trap 'rm -rf "$keyring_home"; test_lib_cleanup' EXIT

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
# Every QML file under ui/ without a qmllint warning its baseline does not hold (read against the
# module the build produced).
./tools/check-qml.sh
note_names
run_ctest --preset default -j "$jobs" --timeout 300 || { check_left_behind || true; exit 1; }

# Every area but the UI's (ui, ui_*), the end-to-end ones (e2e, e2e_*), pictures, tools and
# test_run (the runner's own outcomes, a ctest project of its own) and the fuzz replays: those
# run under ASan in tools/sanitize.sh.
asan_areas=(base core platform sdk handlers handlers_game_settings handlers_downloads
  handlers_showcase handlers_community_search handlers_community handlers_friends_join
  handlers_side_panel handlers_text_bounds context app lifecycle self_update sdk_server net_bridge
  overlay_host game_session)
asan_targets=()
for a in "${asan_areas[@]}"; do asan_targets+=("${a}_tests"); done
# An ASan compile of a Qt Quick source takes up to 1.5 GB: no more jobs than the available
# memory holds (the kernel kills the compiler beyond it).
asan_jobs=$(awk -v n="$jobs" '/^MemAvailable:/ { f = int($2 / 1536000); print (f < 1 ? 1 : (f < n ? f : n)) }' /proc/meminfo)
# Its links take up to 4 GB each: as many at once as the available memory holds.
link_jobs=$(awk '/^MemAvailable:/ { f = int($2 / 4194304); print (f < 1 ? 1 : f) }' /proc/meminfo)
cmake --preset asan -DHALVO_LINK_JOBS="$link_jobs" >/dev/null
cmake --build --preset asan -j "$asan_jobs" --target "${asan_targets[@]}"
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  run_ctest --preset asan -j "$jobs" -L "^($(IFS='|'; echo "${asan_areas[*]}"))\$" --timeout 300 ||
  { check_left_behind || true; exit 1; }
check_left_behind
