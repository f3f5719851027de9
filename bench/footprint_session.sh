# Sourced by bench/footprint.sh and tools/startup-order.sh: one private X server and the local
# backend serving the footprint scenarios' data (bench/footprint_data.py).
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
