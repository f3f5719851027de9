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

# The skip listing (with CI=true a skip for want of what this script provides fails the run, as
# in ./test.sh) and the check of what the tests left in the home and the temporary folder.
source "$root/tools/test-lib.sh"
folders_made+=("$keyring_home")

# The threaded render loop's run draws with OpenGL, on Mesa's software rasteriser (llvmpipe) in
# an X server of the run's own: Qt Quick's threaded loop for OpenGL is the one that shares its
# hand-offs with the product's Direct3D loop on Windows. The software renderer's threaded loop (the
# offscreen platform's own) is never the product's, and Qt 6.4's can hang at a window's end: when
# the window's render thread takes the window's last two events (its obscuring, then its
# release) while awake, it ends its loop's turn asleep, waiting for an event that never comes,
# while the UI thread waits in ~QQuickWindow for it to end. The platform stays offscreen (the
# tests' windows behave as in every other run); its OpenGL contexts are GLX ones on that server,
# and QT_QUICK_BACKEND=rhi asks Qt Quick for its OpenGL scene graph, which it would not take on
# its own on a platform that offers no RHI rendering. QSG_RENDER_LOOP=threaded is set for every
# process: the launcher's choice of the basic loop on a software rasteriser
# (ui::choose_render_loop) yields to it, so that the launchers the tests start draw on render
# threads too. x_env holds that environment once the server runs.
x_pid=
x_env=()
start_x_server() {
  local display_file
  display_file=$(mktemp)
  folders_made+=("$display_file")
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  x_pid=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$display_file" ] && break
    kill -0 "$x_pid" 2>/dev/null || break
    sleep 0.1
  done
  local display
  display=$(tr -dc '0-9' <"$display_file")
  rm -f "$display_file"
  [ -n "$display" ] || { echo "Xvfb did not start" >&2; return 1; }
  x_env=(DISPLAY=":$display" QT_QUICK_BACKEND=rhi LIBGL_ALWAYS_SOFTWARE=1)
}
stop_x_server() {
  [ -n "$x_pid" ] || return 0
  kill "$x_pid" 2>/dev/null || true
  wait "$x_pid" 2>/dev/null || true
  x_pid=
  x_env=()
}
trap 'rm -rf "$keyring_home"; stop_x_server; test_lib_cleanup' EXIT
note_names

# The programs of the code that runs on several threads of ours (runtime, jobs, http, presence,
# the instance pipe's serving thread, the legacy game port's serving thread and its log limiter,
# the file locks, the ICE thread, the bridge's sessions, the install engine's fetch workers,
# assembler, hasher and writer, the verify pass, the configuration's save queue, the log writer,
# the keyring calls, the picture fetcher, the self-updater, the SDK client's reader, the
# lifecycle's instance pipe, the backend calls of the store, the inbox, the account, the
# achievements and the content, which run on the HTTP client's transfer thread against the local
# backend's serving threads)
# and the areas whose every program does: SDK server, bridge, overlay host, game session,
# handlers, the context layer, the self-update module, the launcher's composition root (app),
# the pictures' decoder, the UI programs (the posts to the UI thread, the QML loader thread, the
# spawned work the windows show), the end-to-end programs, which start the built launcher,
# and the tools' programs, which start the local backend and its serving threads.
# A launcher, backend or game that a test starts is built in the tsan preset too: its reports go
# to the run's report folder (log_path below), which fails the run when it is not empty.
threaded_programs=(core_runtime_test core_job_test core_http_test core_presence_connection_test
  core_instance_instance_pipe_test core_game_link_legacy_port_test platform_file_lock_test
  platform_whole_file_test
  platform_ice_test core_p2p_session_test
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
  e2e_account_switch e2e_render tools)

# Left out of the tsan run: the SDK server's reply-bound program reads the resident size, which
# ThreadSanitizer's shadow memory swells; the asan run checks that bound.
# The memory program's threaded cases measure glibc's allocator, which the sanitizer replaces
# (they skip there).
tsan_excluded=(sdk_server_reply_bound_test platform_memory_test)

# The set-up's own test (tests/programs/tsan_probe.cpp): each race-* case plants a race below Qt,
# GLib or oneTBB that must still be reported with tests/tsan.supp, each ordered-* case hands over
# through a hand-off told to ThreadSanitizer and must run clean. A race case's report must name
# its planted pair: a function of each of its two stacks' innermost frames (any order), so that
# an unrelated report cannot stand in for a lost planted one.
declare -A tsan_probe_pairs=(
  [race-ui-post]="read_value write_value" [race-qt-timer]="read_value write_value"
  [race-tbb-body]="write_value write_value" [race-tbb-range-body]="write_range_start write_range_start"
  [race-tbb-combine]="combine_all write_combined"
  [race-glib-idle]="read_value write_value"
  [race-verify-passes]="read_value write_value" [race-render-paint]="read_value write_value"
  [race-thread-local]="read_at write_at")
# The hidden-dl-tls case has glibc free dynamic thread-local blocks on another thread, the race
# the file's _dl_deallocate_tls entry hides: it runs clean, and is reported without that entry.
# Each unseen-* case plants a race on a buffer of ours that Qt or GLib copies, or a read of ours
# after Qt freed the bytes it had handed out (unseen-qt-moved), which tests/tsan.supp leaves unseen
# (that file says why): it runs clean until the blind spot is closed, and then becomes a race-*
# case. unseen-qt-moved, unseen-qt-copy and unseen-qimage-copy are reported without the file's
# libQt6Core entry: the entry is what hides them (the asan run reports unseen-qt-moved with it).
tsan_probe_cases=(race-ui-post race-qt-timer race-tbb-body race-tbb-range-body race-tbb-combine
  race-glib-idle
  race-verify-passes
  race-render-paint race-thread-local ordered-ui-post ordered-ui-post-end ordered-tbb-body
  ordered-ice-timer ordered-gio-close ordered-render-paint ordered-render-join hidden-dl-tls
  unseen-qt-copy
  unseen-glib-copy unseen-qimage-copy unseen-qt-moved)

# names_pair "A B" < output: whether the output holds a report and every ThreadSanitizer report in
# it is a data race with A in one stack's first frames and B in the other's: a report of anything
# else in a planted run (another race, a lock misuse) fails the case as a lost planted one would.
names_pair() {
  python3 -c '
import re, sys
a, b = sys.argv[1].split()
text = sys.stdin.read()
starts = [m.start() for m in re.finditer(r"WARNING: ThreadSanitizer: ", text)]
if not starts:
    sys.exit(1)
for start in starts:
    block = text[start:].split("==================")[0]
    if not block.startswith("WARNING: ThreadSanitizer: data race"):
        sys.exit("not the planted race: " + block.splitlines()[0])
    stacks, current = [], None
    for line in block.splitlines():
        if re.match(r"\s*(Previous )?(atomic )?(read|write|Read|Write|Atomic read|Atomic write)\b.* of size", line):
            current = []
            stacks.append(current)
        elif current is not None and re.match(r"\s*#[0-3] ", line):
            current.append(line)
        elif current is not None and not line.strip():
            current = None
    if len(stacks) < 2:
        sys.exit("a data race report without two stacks")
    first, second = "\n".join(stacks[0]), "\n".join(stacks[1])
    if not ((a in first and b in second) or (b in first and a in second)):
        sys.exit("a data race other than the planted pair:\n" + block)' "$1"
}

# The areas whose programs show windows: run once more with Qt Quick's threaded render loop, whose
# hand-offs between the UI thread and the render thread the basic loop never makes.
render_areas=()
for a in "${threaded_areas[@]}"; do
  [[ $a == ui || $a == ui_* || $a == e2e || $a == e2e_* || $a == overlay_host ]] && render_areas+=("$a")
done

# select_tests PRESET [PROGRAMS AREAS [check|nocheck]] (the threaded lists and check when not
# given): the ctest numbers of the tests whose program is named or whose label is an area named,
# less the excluded programs' ones (ctest cannot select by program, a program's tests carry only
# their area's label, and ctest numbers the tests after an -E filter, so excluding there would
# shift every -I number).
select_tests() {
  local preset=$1 programs=${2-${threaded_programs[*]}} areas=${3-${threaded_areas[*]}}
  ctest --preset "$preset" --show-only=json-v1 |
    python3 -c '
import json, os, re, sys
programs, areas = set(sys.argv[1].split()), set(sys.argv[2].split())
excluded = set(sys.argv[3].split())
numbers, left_out = [], set()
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
    else:
        left_out.add(program)
# A program whose test source starts a thread of its own and that is neither named nor excluded
# above would never run under the race detector: the list is out of date.
sources = {}
for folder, _, files in os.walk("tests"):
    for f in files:
        if f.endswith("_test.cpp"):
            path = os.path.join(folder, f)
            sources[os.path.relpath(path, "tests")[:-4].replace("/", "_")] = path
threaded = re.compile(r"std::(j?thread|async)\b|pthread_create")
unlisted = sorted(p for p in left_out - excluded
                  if p in sources and threaded.search(open(sources[p]).read()))
if unlisted and sys.argv[4] == "check":
    sys.exit("threaded test programs missing from the tsan lists: " + " ".join(unlisted))
print(",".join(numbers))' "$programs" "$areas" "${tsan_excluded[*]}" "${4:-check}"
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
    # The leak check's own test (tests/programs/lsan_probe.cpp): a GLib string of ours lost must
    # be reported, made by GLib's allocator (the stack's first frames: the fast unwinder stops in
    # GLib, built without frame pointers); GLib's and libsecret's one-time allocations must not
    # be.
    if [ "$rc" = 0 ]; then
      lsan_options="suppressions=$root/tests/lsan.supp:print_suppressions=0"
      out=$(LSAN_OPTIONS="$lsan_options" build/asan/bin/lsan_probe leak-glib-string 2>&1) &&
        probe_rc=0 || probe_rc=$?
      if [ "$probe_rc" = 0 ] || ! grep -q 'ERROR: LeakSanitizer' <<<"$out" ||
        ! grep -q 'in g_malloc ' <<<"$out"; then
        printf 'lsan_probe leak-glib-string: exit %s, the planted leak not reported\n%s\n' \
          "$probe_rc" "$out" >&2
        rc=1
      fi
      # A block of ours lost in a function whose name holds a GLib function's, and a 4 KiB GLib
      # slice of ours lost: each reported, by its size, the first in that function.
      for c in leak-thread-self-name leak-slice; do
        out=$(LSAN_OPTIONS="$lsan_options" build/asan/bin/lsan_probe "$c" 2>&1) &&
          probe_rc=0 || probe_rc=$?
        if [ "$probe_rc" = 0 ] || ! grep -q '^Direct leak of 4096 byte' <<<"$out" ||
          { [ "$c" = leak-thread-self-name ] && ! grep -q 'in log_thread_self_name ' <<<"$out"; }; then
          printf 'lsan_probe %s: exit %s, the planted leak not reported\n%s\n' "$c" "$probe_rc" "$out" >&2
          rc=1
        fi
      done
      out=$(LSAN_OPTIONS="$lsan_options" build/asan/bin/lsan_probe glib-once 2>&1) &&
        probe_rc=0 || probe_rc=$?
      if [ "$probe_rc" != 0 ]; then
        printf 'lsan_probe glib-once: exit %s, not clean\n%s\n' "$probe_rc" "$out" >&2
        rc=1
      fi
      # The read of ours through a pointer Qt handed out, after Qt moved those bytes (tsan_probe's
      # unseen-qt-moved), which the tsan run's libQt6Core entry leaves unseen: it must be reported
      # here, as a use after free in read_stale of a block freed inside libQt6Core. This is what
      # keeps that entry (tests/tsan.supp).
      out=$(LSAN_OPTIONS="$lsan_options" build/asan/bin/tsan_probe unseen-qt-moved 2>&1) &&
        probe_rc=0 || probe_rc=$?
      if [ "$probe_rc" = 0 ] ||
        ! grep -q '^==[0-9]*==ERROR: AddressSanitizer: heap-use-after-free' <<<"$out" ||
        ! grep -q ' in read_stale ' <<<"$out" ||
        ! grep -A2 '^freed by thread' <<<"$out" | grep -q 'libQt6Core\.so'; then
        printf 'tsan_probe unseen-qt-moved under ASan: exit %s, the use after Qt freed the bytes not reported\n%s\n' \
          "$probe_rc" "$out" >&2
        rc=1
      fi
    fi
    if [ "$rc" = 0 ]; then
      ASAN_OPTIONS="detect_stack_use_after_return=1:strict_init_order=1:${ASAN_OPTIONS:-}" \
        UBSAN_OPTIONS="print_stacktrace=1:${UBSAN_OPTIONS:-}" \
        LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
        run_ctest --preset asan -j "$test_jobs" --timeout 900 || rc=$?
    fi
  else
    targets=("${threaded_programs[@]}" tsan_probe halvo_test_run)
    for a in "${threaded_areas[@]}"; do targets+=("${a}_tests"); done
    cmake --build --preset tsan -j "$jobs" --target "${targets[@]}" || rc=$?
    # The X server of the threaded render loop's run, whose environment the painted-item probe
    # cases take too (they draw on Qt Quick's threaded loop).
    if [ "$rc" = 0 ] && [[ " ${TSAN_RENDER_LOOPS:-basic threaded} " == *" threaded "* ]]; then
      start_x_server || rc=1
    fi
    if [ "$rc" = 0 ]; then
      probe_options="suppressions=$root/tests/tsan.supp:exitcode=66:${TSAN_OPTIONS:-}"
      for c in "${tsan_probe_cases[@]}"; do
        probe_env=()
        [[ $c != *-render-* ]] || probe_env=("${x_env[@]}")
        # Through the tests' runner, in a home of its own: a window's case draws with OpenGL, and
        # Qt's and Mesa's shader caches are written below the home's cache folder.
        out=$(env "${probe_env[@]}" TSAN_OPTIONS="$probe_options" build/tsan/bin/halvo_test_run \
          build/tsan/bin/tsan_probe "$c" 2>&1) &&
          probe_rc=0 || probe_rc=$?
        case $c in
          race-*) [ "$probe_rc" = 66 ] && names_pair "${tsan_probe_pairs[$c]}" <<<"$out" ;;
          *) [ "$probe_rc" = 0 ] && ! grep -q 'WARNING: ThreadSanitizer' <<<"$out" ;;
        esac && { [[ $c != *-render-* ]] || grep -q '^painted .* on the render thread$' <<<"$out"; } || {
          printf 'tsan_probe %s: exit %s, not as the case requires\n%s\n' "$c" "$probe_rc" "$out" >&2
          rc=1
        }
      done
      # hidden-dl-tls runs clean above; without the file's _dl_deallocate_tls entry its frees
      # of the dynamic thread-local blocks are reported, in that frame.
      without_entry=$(mktemp)
      folders_made+=("$without_entry")
      grep -vx 'race:_dl_deallocate_tls' tests/tsan.supp >"$without_entry"
      out=$(TSAN_OPTIONS="suppressions=$without_entry:exitcode=66:${TSAN_OPTIONS:-}" \
        build/tsan/bin/halvo_test_run build/tsan/bin/tsan_probe hidden-dl-tls 2>&1) &&
        probe_rc=0 || probe_rc=$?
      rm -f "$without_entry"
      if [ "$probe_rc" != 66 ] || ! grep -q '_dl_deallocate_tls' <<<"$out"; then
        printf 'tsan_probe hidden-dl-tls without the _dl_deallocate_tls entry: exit %s, not reported\n%s\n' \
          "$probe_rc" "$out" >&2
        rc=1
      fi
      without_entry=$(mktemp)
      folders_made+=("$without_entry")
      grep -vx 'called_from_lib:libQt6Core.so' tests/tsan.supp >"$without_entry"
      # Without the libQt6Core entry each Qt case is reported: the read after Qt freed the bytes
      # as a use after free in read_stale, each copy as a race with write_buffer.
      declare -A qt_unseen=([unseen-qt-moved]="heap-use-after-free read_stale"
        [unseen-qt-copy]="data race write_buffer" [unseen-qimage-copy]="data race write_buffer")
      for c in "${!qt_unseen[@]}"; do
        kind=${qt_unseen[$c]% *}
        frame=${qt_unseen[$c]##* }
        out=$(TSAN_OPTIONS="suppressions=$without_entry:exitcode=66:${TSAN_OPTIONS:-}" \
          build/tsan/bin/halvo_test_run build/tsan/bin/tsan_probe "$c" 2>&1) &&
          probe_rc=0 || probe_rc=$?
        if [ "$probe_rc" != 66 ] || ! grep -q "WARNING: ThreadSanitizer: $kind" <<<"$out" ||
          ! grep -q " $frame " <<<"$out"; then
          printf 'tsan_probe %s without the libQt6Core entry: exit %s, not reported\n%s\n' \
            "$c" "$probe_rc" "$out" >&2
          rc=1
        fi
      done
      rm -f "$without_entry"
    fi
    if [ "$rc" = 0 ]; then
      numbers=$(select_tests tsan)
      [ -n "$numbers" ] || { echo "no threaded tests found in build/tsan" >&2; exit 1; }
      # history_size: the older accesses of a race stay known in the long-running tests.
      # QSG_RENDER_LOOP=basic, then threaded for the programs that show windows: Qt Quick renders
      # on the UI thread, then on a render thread of its own (TSAN_RENDER_LOOPS chooses which).
      # log_path: every process writes its reports to a file of its own in one folder, the
      # processes the tests start too (a launcher's output goes to a file its test removes, and a
      # report there fails no test), so the run fails on any report and prints each.
      render_numbers=$(select_tests tsan "" "${render_areas[*]}" nocheck)
      for loop in ${TSAN_RENDER_LOOPS:-basic threaded}; do
        selected=$numbers
        loop_env=()
        if [ "$loop" != basic ]; then
          selected=$render_numbers
          loop_env=("${x_env[@]}")
        fi
        echo "Qt Quick render loop: $loop"
        reports=$(mktemp -d)
        (
          [ ${#loop_env[@]} = 0 ] || export "${loop_env[@]}"
          QSG_RENDER_LOOP=$loop \
            TSAN_OPTIONS="suppressions=$root/tests/tsan.supp:second_deadlock_stack=1:history_size=4:log_path=$reports/report:${TSAN_OPTIONS:-}" \
            run_ctest --preset tsan -j "$test_jobs" --timeout 900 -I "0,0,0,$selected"
        ) || rc=$?
        for f in "$reports"/report.*; do
          [ -e "$f" ] || continue
          printf 'ThreadSanitizer report of process %s (%s render loop):\n' "${f##*.}" "$loop" >&2
          cat "$f" >&2
          rc=1
        done
        rm -rf "$reports"
      done
    fi
    stop_x_server
  fi
  check_left_behind || rc=1
  summary+=("$(printf '%-5s %s in %d s' "$r" "$([ "$rc" = 0 ] && echo green || echo FAILED)" \
    $(($(date +%s) - start)))")
  [ "$rc" = 0 ] || status=1
done
printf '%s\n' "${summary[@]}"
exit "$status"
