# Sourced by bench/footprint.sh, bench/community_footprint.sh and tools/startup-order.sh: one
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

# footprint_env HOME BACKEND: sets run_env to the environment of one run under HOME, as `env -i`
# takes it: its own HOME and XDG folders (made here), the session's display, the launcher's test
# switch, its logs under HOME/logs at debug level, its configuration HOME/config.json, and with
# BACKEND "software" Qt Quick's software backend.
footprint_env() {
  local home=$1 backend=$2
  mkdir -p "$home/home" "$home/run" "$home/logs"
  chmod 700 "$home/run"
  run_env=(PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb
    HOME="$home/home" XDG_CONFIG_HOME="$home/home/.config" XDG_DATA_HOME="$home/home/.local/share"
    XDG_CACHE_HOME="$home/home/.cache" XDG_RUNTIME_DIR="$home/run"
    HALVOLAUNCHER_TEST_ENV=1 HALVOLAUNCHER_LOGS_DIR="$home/logs" SPDLOG_LEVEL=debug
    HALVOLAUNCHER_CONFIG_PATH="$home/config.json")
  [[ $backend == software ]] && run_env+=(QT_QUICK_BACKEND=software)
  return 0
}

# The median of the numbers on standard input, one a line; the value of KEY in key=value lines.
median() { sort -n | awk '{v[NR]=$1} END {if (NR) print v[int((NR+1)/2)]}'; }
field() { sed -n "s/^$1=//p"; }
