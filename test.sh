#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test headless: the unit and
# integration tests and every fuzz target over its seeds (default preset), then the tests of the
# code below the UI (base, core, platform, SDK, context layer, handlers, wiring, lifecycle,
# self-update, SDK server, bridge, overlay host, game session) again under ASan + UBSan. The UI
# and end-to-end tests run under ASan in tools/sanitize.sh.
# Tests that need the Secret Service run inside a private D-Bus session with an unlocked keyring.
# Every test process has a home and XDG folders of its own (tests/support/test_runner.cpp); the
# run fails when anything new appears in the home it started with. Each skipped test is listed
# with its reason; with CI=true a skip for want of what this script provides fails the run (a
# reason "needs <keyring|coturn|nginx|Xvfb|root>: ...").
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

# The names in the home (not what they hold), leaving out this tree and ccache's folder, which
# the builds between the test runs write.
ccache_dir=$(ccache --get-config cache_dir 2>/dev/null || true)
home_names() {
  find "$HOME" -xdev \( -path "$root" -o -path "${ccache_dir:-$root}" \) -prune -o -print \
    2>/dev/null | LC_ALL=C sort
}
home_before=$(mktemp)
skip_log=$(mktemp)
trap 'rm -rf "$keyring_home" "$home_before" "$skip_log"' EXIT

# ctest ARGS...: with the skipped tests listed after it, each with its reason.
run_ctest() {
  local rc=0
  : >"$skip_log"
  HALVO_SKIP_LOG="$skip_log" ctest "$@" || rc=$?
  if [ -s "$skip_log" ]; then
    echo "Skipped tests:"
    LC_ALL=C sort "$skip_log" | sed 's/\t/: /; s/^/  /'
    local provided
    provided=$(LC_ALL=C sort "$skip_log" | grep -E $'\tneeds (keyring|coturn|nginx|Xvfb|root):' || true)
    if [ "${CI:-}" = true ] && [ -n "$provided" ]; then
      echo "CI: these tests were skipped for want of what ./test.sh provides:" >&2
      sed 's/\t/: /; s/^/  /' <<<"$provided" >&2
      rc=1
    fi
  fi
  return "$rc"
}

# Anything new in the home the run started with, listed; fails when there is.
check_home() {
  local new
  new=$(home_names | LC_ALL=C comm -13 "$home_before" - | head -n 50)
  [ -z "$new" ] && return 0
  echo "The tests left these in $HOME (a test writes only in its own folders):" >&2
  sed 's/^/  /' <<<"$new" >&2
  return 1
}

cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs"
# Every QML file under ui/ without a qmllint warning its baseline does not hold (read against the
# module the build produced).
./tools/check-qml.sh
home_names >"$home_before"
run_ctest --preset default -j "$jobs" --timeout 300 || { check_home || true; exit 1; }

asan_areas=(base core platform sdk handlers handlers_game_settings handlers_downloads
  handlers_showcase handlers_community_search handlers_friends_join handlers_side_panel context app
  lifecycle self_update sdk_server net_bridge overlay_host game_session)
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
  { check_home || true; exit 1; }
check_home
