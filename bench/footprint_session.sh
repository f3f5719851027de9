# Sourced by bench/footprint.sh, bench/community_footprint.sh, tools/startup-order.sh and the
# launcher benchmarks (bench/*_launcher.sh): one
# private X server and the local backend serving the footprint scenarios' data
# (bench/footprint_data.py), and the helpers of the runs measured there.
#
# start_footprint_session WHO WORK BIN [GAMES]: starts both under WORK with BIN's devserver, its
# store catalog GAMES games (default 200), all of them alice's; sets xvfb_pid, server_pid,
# display (":N") and api_url. WHO names the caller in its error lines. The caller's EXIT trap
# stops both.
start_footprint_session() {
  local who=$1 work=$2 bin=$3 games=${4:-200}
  # The X server writes its display number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
  if [[ ! -s $work/display ]]; then
    echo "$who: Xvfb did not start" >&2
    cat "$work/xvfb.log" >&2
    return 1
  fi
  display=:$(head -n 1 "$work/display")

  python3 bench/footprint_data.py server "$work/data" --games "$games" || return 1
  "$bin/devserver" --data "$work/data" >"$work/devserver.out" 2>"$work/devserver.log" &
  server_pid=$!
  for _ in $(seq 300); do grep -q '^listening on ' "$work/devserver.out" && break; sleep 0.1; done
  api_url=$(sed -n 's/^listening on //p' "$work/devserver.out" | head -n 1)
  if [[ -z $api_url ]]; then
    echo "$who: the local backend did not start" >&2
    cat "$work/devserver.log" >&2
    return 1
  fi
}

# stop_footprint_session WORK: for the caller's EXIT trap: stops the backend and the X server that
# start_footprint_session started, then removes WORK.
stop_footprint_session() {
  [[ -n ${server_pid:-} ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$1"
}

# footprint_env HOME BACKEND [LEVEL]: sets run_env to the environment of one run under HOME, as
# `env -i` takes it: its own HOME and XDG folders (made here), the session's display, the
# launcher's test switch, its logs under HOME/logs at LEVEL (default debug; "default" leaves the
# launcher's own), its configuration HOME/config.json, and with BACKEND "software" Qt Quick's
# software backend.
footprint_env() {
  local home=$1 backend=$2 level=${3:-debug}
  mkdir -p "$home/home" "$home/run" "$home/logs"
  chmod 700 "$home/run"
  run_env=(PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
    HOME="$home/home" XDG_CONFIG_HOME="$home/home/.config" XDG_DATA_HOME="$home/home/.local/share"
    XDG_CACHE_HOME="$home/home/.cache" XDG_RUNTIME_DIR="$home/run"
    HALVOLAUNCHER_TEST_ENV=1 HALVOLAUNCHER_LOGS_DIR="$home/logs"
    HALVOLAUNCHER_CONFIG_PATH="$home/config.json")
  [[ $level != default ]] && run_env+=(SPDLOG_LEVEL="$level")
  [[ $backend == software ]] && run_env+=(QT_QUICK_BACKEND=software)
  return 0
}

# rss_mib PID: the process's resident memory in MiB.
rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null; }

# start_signed_in_launcher HOME BIN: BIN's launcher signed in as alice (HOME/config.json made by
# footprint_data.py) in footprint_env's environment at its own log level, its output in HOME/out;
# sets launcher_pid and user (alice's id) and returns once the backend lists her presence socket
# (at most 30 s).
start_signed_in_launcher() {
  local home=$1 bin=$2
  footprint_env "$home" default default
  python3 bench/footprint_data.py config "$home/config.json" "$api_url" "$work/games" --signed-in ||
    return 1
  user=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["auth_user"]["id"])' \
    "$home/config.json")
  env -i "${run_env[@]}" "$bin/halvolauncher" >"$home/out" 2>&1 &
  launcher_pid=$!
  for _ in $(seq 300); do
    curl -s "$api_url/__devserver/presence" | grep -q "$user" && break
    sleep 0.1
  done
}

# term_launcher WHO: SIGTERM to launcher_pid, then its end awaited for at most 3 s (SIGKILL after
# them, with an error line naming WHO); sets ended to the seconds it took. Returns 1 when the
# launcher outlived the 3 s.
term_launcher() {
  local who=$1 start stop late=0
  start=$(date +%s.%N)
  kill -TERM "$launcher_pid"
  for _ in $(seq 300); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.01; done
  stop=$(date +%s.%N)
  if kill -0 "$launcher_pid" 2>/dev/null; then
    echo "$who: still running 3 s after SIGTERM" >&2
    kill -9 "$launcher_pid"
    late=1
  fi
  wait "$launcher_pid" 2>/dev/null
  launcher_pid=
  ended=$(awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.2f", b - a }')
  return $late
}

# The median of the numbers on standard input, one a line; the value of KEY in key=value lines.
median() { sort -n | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]}'; }
field() { sed -n "s/^$1=//p"; }
