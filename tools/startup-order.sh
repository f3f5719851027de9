#!/usr/bin/env bash
# Writes cmake/startup_order.ld, the order in which the release link lays out the functions the
# launcher runs from its start until it is idle and the compiled QML units it reads: signed out
# on its start page, then signed in (alice on the local backend, the 200-game catalog and library
# of bench/footprint.sh), each with the software Qt Quick backend under one private Xvfb. The
# pages of the executable that a start-up touches stay resident for the whole run; kept together,
# they take a fraction of what they take spread over the whole file.
#
#   tools/startup-order.sh          # PRESET=default; needs valgrind (callgrind) and gdb
#   NO_BUILD=1 [BIN=folder] tools/startup-order.sh   # the launcher and devserver as they are
#
# Each scenario runs the launcher twice until its account state is applied and it has gone quiet:
# under callgrind, which then dumps the functions it has run, and under gdb, which lists the QML
# units it looks up (tools/startup_qml_units.py). tools/startup_order.py turns both into the
# linker script, what the signed-out start uses first.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in valgrind gdb; do
  command -v $tool >/dev/null || {
    echo "startup-order: $tool is not installed (apt-get install $tool)" >&2
    exit 1
  }
done
preset=${PRESET:-default}
if [[ -z ${NO_BUILD:-} ]]; then
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "${JOBS:-4}" --target halvolauncher devserver
fi
bin=${BIN:-$PWD/build/$preset/bin}

work=$(mktemp -d /tmp/halvo-startup-order.XXXXXX)
xvfb_pid=
server_pid=
launcher_pid=
launcher_child=
cleanup() {
  [[ -n $launcher_child ]] && kill -KILL "$launcher_child" 2>/dev/null
  [[ -n $launcher_pid ]] && kill -KILL "$launcher_pid" 2>/dev/null && wait "$launcher_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source bench/footprint_session.sh
start_footprint_session startup-order "$work" "$bin" || exit 1

# The process's CPU time in clock ticks (user + system).
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# run_launcher SCENARIO PROGRAM...: starts PROGRAM (the launcher, or a tool that runs it) with the
# scenario's private folders and configuration, then waits until the launcher has applied the
# scenario's account state and gone quiet (under a tenth of a CPU over 3 s, three times in a row).
# Sets launcher_pid to PROGRAM's process.
run_launcher() {
  local scenario=$1
  shift
  local home=$work/run/$scenario
  rm -rf "$home" "$work/games"
  mkdir -p "$home/home" "$home/run" "$home/logs"
  chmod 700 "$home/run"
  local flag=() want="signed_in=false"
  if [[ $scenario == signed_in ]]; then
    flag=(--signed-in)
    want="signed_in=true"
  fi
  python3 bench/footprint_data.py config "$home/config.json" "$api_url" "$work/games" "${flag[@]}"
  env -i PATH="$PATH" DISPLAY="$display" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb QT_QUICK_BACKEND=software \
    HOME="$home/home" XDG_CONFIG_HOME="$home/home/.config" XDG_DATA_HOME="$home/home/.local/share" \
    XDG_CACHE_HOME="$home/home/.cache" XDG_RUNTIME_DIR="$home/run" \
    HALVOLAUNCHER_TEST_ENV=1 HALVOLAUNCHER_LOGS_DIR="$home/logs" SPDLOG_LEVEL=debug \
    HALVOLAUNCHER_CONFIG_PATH="$home/config.json" "$@" >"$home/stdout" 2>"$home/stderr" &
  launcher_pid=$!
  # At most 10 minutes (callgrind runs it some fifty times slower).
  for _ in $(seq 6000); do
    cat "$home"/logs/halvolauncher.log.* 2>/dev/null | grep -q "Account state applied $want" && break
    kill -0 "$launcher_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ! cat "$home"/logs/halvolauncher.log.* 2>/dev/null | grep -q "Account state applied $want"; then
    echo "startup-order: $scenario did not reach $want" >&2
    cat "$home/stderr" >&2
    exit 1
  fi
  # The launcher itself: the program (valgrind runs it in its own process), or the child gdb
  # started. The launcher's own children (a helper it forks at start) are not it.
  if [[ $1 == gdb ]]; then
    local children
    children=$(cat /proc/"$launcher_pid"/task/*/children 2>/dev/null || true)
    launcher_child=${children%% *}
  fi
  local launcher=${launcher_child:-$launcher_pid} quiet=0
  # Three quiet turns in a row: the work that start-up defers (the configuration's save, the
  # caches' prune) has run by then.
  for _ in $(seq 60); do
    local before after
    before=$(cpu_ticks "$launcher")
    sleep 3
    after=$(cpu_ticks "$launcher")
    if ((after - before < 30)); then
      ((++quiet >= 3)) && break
    else
      quiet=0
    fi
  done
}

stop_launcher() {
  [[ -n $launcher_child ]] && kill -KILL "$launcher_child" 2>/dev/null
  kill -KILL "$launcher_pid" 2>/dev/null
  wait "$launcher_pid" 2>/dev/null || true
  launcher_pid=
  launcher_child=
}

functions=()
units=()
for scenario in signed_out signed_in; do
  # The functions: callgrind's dump of the launcher at idle.
  out=$work/$scenario.callgrind
  run_launcher "$scenario" valgrind --tool=callgrind --demangle=no --dump-instr=no \
    --separate-recs=1 --vgdb-prefix="$work/vgdb" --callgrind-out-file="$out" "$bin/halvolauncher"
  callgrind_control --vgdb-prefix="$work/vgdb" --dump "$launcher_pid" >/dev/null
  for _ in $(seq 600); do compgen -G "$out.*" >/dev/null && break; sleep 0.1; done
  stop_launcher
  dump=$(compgen -G "$out.*" | head -n 1 || true)
  if [[ -z $dump ]]; then
    echo "startup-order: no callgrind dump for $scenario" >&2
    exit 1
  fi
  functions+=("$dump")
  # The compiled QML units it looks up, under gdb.
  list=$work/$scenario.units
  : >"$list"
  run_launcher "$scenario" gdb -batch -nx -ex "python OUT = '$list'" \
    -x tools/startup_qml_units.py -ex run --args "$bin/halvolauncher"
  stop_launcher
  units+=("$list")
done

python3 tools/startup_order.py "$bin/halvolauncher" --functions "${functions[@]}" \
  --qml-units "${units[@]}" >cmake/startup_order.ld
echo "startup-order: wrote cmake/startup_order.ld ($(grep -c '^ *\*(' cmake/startup_order.ld) sections)"
