#!/usr/bin/env bash
# Builds and runs every test under AddressSanitizer + UndefinedBehaviorSanitizer (preset `asan`),
# then the tests of the code that runs on several threads under ThreadSanitizer (preset `tsan`),
# headless, as ./test.sh runs them. Usage: tools/sanitize.sh [asan] [tsan] (both when none given).
# The suppressions (each commented) are tests/lsan.supp and tests/tsan.supp; they name only
# accesses and allocations made inside system libraries, and tests/programs/tsan_probe.cpp checks
# that races below those libraries are still reported. Exits non-zero when a build or any test
# fails. Not part of ./test.sh, which runs a part of the asan run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(asan tsan)
for r in "${runs[@]}"; do
  [[ $r == asan || $r == tsan ]] || { echo "usage: $0 [asan] [tsan]" >&2; exit 2; }
done

if [ -z "${HALVO_TEST_SESSION:-}" ]; then
  ./tools/install-deps.sh
  export HALVO_TEST_SESSION=1
  exec dbus-run-session -- "$0" "$@"
fi

export QT_QPA_PLATFORM=offscreen
jobs=${BUILD_JOBS:-$(nproc)}
test_jobs=${TEST_JOBS:-$(nproc)}

# An unlocked keyring for this D-Bus session, kept in a throw-away home.
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
eval "$(printf 'halvo-test' | HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
  gnome-keyring-daemon --unlock --components=secrets --daemonize 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL

# The programs of the code that runs on several threads of ours (runtime, jobs, http, presence,
# the instance pipe's serving thread, the ICE thread, the bridge's sessions, the install
# engine's fetch workers, assembler, hasher and writer, the verify pass, the configuration's save
# queue, the log writer, the keyring calls, the picture fetcher, the self-updater, the SDK
# client's reader, the lifecycle's instance pipe, the backend calls of the store, the inbox, the
# account, the achievements and the content, which run on the HTTP client's transfer thread
# against the local backend's serving threads)
# and the areas whose every program does: SDK server, bridge, overlay host, game session,
# handlers, the context layer, the self-update module, the launcher's composition root (app),
# the pictures' decoder, the UI programs (the posts to the UI thread, the QML loader thread, the
# spawned work the windows show), the end-to-end programs, which start the built launcher,
# and the tools' programs, which start the local backend and its serving threads.
# A launcher, backend or game that a test starts is built in the tsan preset too: its reports go
# to the run's report folder (log_path below), which fails the run when it is not empty.
threaded_programs=(core_runtime_test core_job_test core_http_test core_presence_connection_test
  core_instance_instance_pipe_test platform_ice_test core_p2p_session_test
  core_p2p_two_processes_test
  core_downloader_engine_test core_downloader_verify_test core_installer_install_test
  core_installer_full_disk_test core_installer_links_test core_config_save_queue_test
  core_logging_logging_test core_secrets_test platform_vault_test core_media_remote_image_test
  core_self_update_test core_auth_client_test core_cloud_sync_sync_test base_single_flight_test
  core_library_jobs_test
  platform_local_socket_test sdk_client_test lifecycle_lifecycle_test
  core_store_client_test core_inbox_client_test core_auth_calls_test core_achievements_calls_test
  core_content_api_test)
threaded_areas=(sdk_server net_bridge overlay_host game_session handlers handlers_game_settings
  handlers_downloads handlers_showcase handlers_community_search handlers_community
  handlers_friends_join handlers_side_panel handlers_text_bounds context self_update app pictures
  ui ui_forms ui_library_detail ui_social ui_game_settings ui_downloads ui_profile ui_scheme
  ui_social_frames ui_profile_look ui_glyphs ui_harness ui_first_show ui_effects ui_post_stop
  e2e e2e_flows e2e_store_binary e2e_overlay e2e_demo_game e2e_endpoints e2e_links e2e_resume
  tools)

# Left out of the tsan run: the SDK server's reply-bound program reads the resident size, which
# ThreadSanitizer's shadow memory swells; the asan run checks that bound.
tsan_excluded=(sdk_server_reply_bound_test)

# The set-up's own test (tests/programs/tsan_probe.cpp): each race-* case plants a race below Qt,
# GLib or oneTBB that must still be reported with tests/tsan.supp, each ordered-* case hands over
# through a hand-off told to ThreadSanitizer and must run clean.
tsan_probe_cases=(race-ui-post race-qt-timer race-tbb-body race-glib-idle ordered-ui-post
  ordered-tbb-body ordered-ice-timer ordered-gio-close)

# The ctest numbers of the tests whose program is named or whose label is an area named, less the
# excluded programs' ones (ctest cannot select by program, a program's tests carry only their
# area's label, and ctest numbers the tests after an -E filter, so excluding there would shift
# every -I number).
select_tests() {
  local preset=$1
  ctest --preset "$preset" --show-only=json-v1 |
    python3 -c '
import json, os, sys
programs, areas = set(sys.argv[1].split()), set(sys.argv[2].split())
excluded = set(sys.argv[3].split())
numbers = []
for n, t in enumerate(json.load(sys.stdin)["tests"], 1):
    labels = set()
    for p in t.get("properties", []):
        if p["name"] == "LABELS":
            labels.update(p["value"])
    command = t.get("command") or [""]
    # Every test runs through halvo_test_run, which takes the program as its first argument.
    if os.path.basename(command[0]) == "halvo_test_run" and len(command) > 1:
        command = command[1:]
    program = os.path.basename(command[0])
    if program in excluded:
        continue
    if program in programs or labels & areas:
        numbers.append(str(n))
print(",".join(numbers))' "${threaded_programs[*]}" "${threaded_areas[*]}" "${tsan_excluded[*]}"
}

status=0
summary=()
for r in "${runs[@]}"; do
  start=$(date +%s)
  # A sanitizer build's link of a test program takes up to 4 GB, and with the compiles cache hits
  # the links would all run together: unless LINK_JOBS says otherwise, as many links at once as
  # the available memory holds.
  link_jobs=${LINK_JOBS:-$(awk '/^MemAvailable:/ { f = int($2 / 4194304); print (f < 1 ? 1 : f) }' /proc/meminfo)}
  cmake --preset "$r" -DHALVO_LINK_JOBS="$link_jobs" >/dev/null
  rc=0
  if [ "$r" = asan ]; then
    # An ASan compile of a Qt Quick source takes up to 1.5 GB: unless BUILD_JOBS says otherwise,
    # no more jobs than the available memory holds (the kernel kills the compiler beyond it).
    asan_jobs=$jobs
    if [ -z "${BUILD_JOBS:-}" ]; then
      fit=$(awk '/^MemAvailable:/ { print int($2 / 1536000) }' /proc/meminfo)
      [ "${fit:-0}" -ge 1 ] || fit=1
      [ "$fit" -ge "$asan_jobs" ] || asan_jobs=$fit
    fi
    cmake --build --preset asan -j "$asan_jobs" || rc=$?
    if [ "$rc" = 0 ]; then
      ASAN_OPTIONS="detect_stack_use_after_return=1:strict_init_order=1:${ASAN_OPTIONS:-}" \
        UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}" \
        LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
        ctest --preset asan -j "$test_jobs" --timeout 900 || rc=$?
    fi
  else
    targets=("${threaded_programs[@]}" tsan_probe)
    for a in "${threaded_areas[@]}"; do targets+=("${a}_tests"); done
    cmake --build --preset tsan -j "$jobs" --target "${targets[@]}" || rc=$?
    if [ "$rc" = 0 ]; then
      probe_options="suppressions=$root/tests/tsan.supp:exitcode=66:${TSAN_OPTIONS:-}"
      for c in "${tsan_probe_cases[@]}"; do
        out=$(TSAN_OPTIONS="$probe_options" build/tsan/bin/tsan_probe "$c" 2>&1) && probe_rc=0 || probe_rc=$?
        case $c in
          race-*) [ "$probe_rc" = 66 ] && grep -q 'WARNING: ThreadSanitizer: data race' <<<"$out" ;;
          *) [ "$probe_rc" = 0 ] && ! grep -q 'WARNING: ThreadSanitizer' <<<"$out" ;;
        esac || {
          printf 'tsan_probe %s: exit %s, not as the case requires\n%s\n' "$c" "$probe_rc" "$out" >&2
          rc=1
        }
      done
    fi
    if [ "$rc" = 0 ]; then
      numbers=$(select_tests tsan)
      [ -n "$numbers" ] || { echo "no threaded tests found in build/tsan" >&2; exit 1; }
      # history_size: the older accesses of a race stay known in the long-running tests.
      # QSG_RENDER_LOOP=basic: Qt Quick renders on the UI thread. Its threaded loop hands the
      # scene to a render thread under Qt's futex-based locks, which ThreadSanitizer does not see.
      # log_path: every process writes its reports to a file of its own in one folder, the
      # processes the tests start too (a launcher's output goes to a file its test removes, and a
      # report there fails no test), so the run fails on any report and prints each.
      reports=$(mktemp -d)
      QSG_RENDER_LOOP=basic \
        TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1:history_size=4:log_path=$reports/report:${TSAN_OPTIONS:-}" \
        ctest --preset tsan -j "$test_jobs" --timeout 900 -I "0,0,0,$numbers" || rc=$?
      for f in "$reports"/report.*; do
        [ -e "$f" ] || continue
        printf 'ThreadSanitizer report of process %s:\n' "${f##*.}" >&2
        cat "$f" >&2
        rc=1
      done
      rm -rf "$reports"
    fi
  fi
  summary+=("$(printf '%-5s %s in %d s' "$r" "$([ "$rc" = 0 ] && echo green || echo FAILED)" \
    $(($(date +%s) - start)))")
  [ "$rc" = 0 ] || status=1
done
printf '%s\n' "${summary[@]}"
exit "$status"
