#!/usr/bin/env bash
# Idle memory and first window of the launcher against a bare Qt Quick window (minimal_window),
# under one private Xvfb, with the default Qt Quick backend and with QT_QUICK_BACKEND=software.
# Each program starts with its own HOME and XDG folders (the launcher logs at debug level, which
# the check of its account state reads); footprint_probe times exec to the map of
# its window, waits 6 s more and reads VmRSS and Pss from /proc. The floor is the reference run
# with every library the launcher links loaded into it (LD_PRELOAD; none of them initialised):
# what the libraries alone cost, printed as a ratio with no target. Scenarios of the launcher:
#   signed_out  no session, the main window on its start page;
#   signed_in   alice signed in on the local backend, whose store catalog holds 200 games that
#               she all owns, with the 200 games installed in the library folder.
# Every figure is the median of RUNS runs (default 3); BACKENDS=software measures that backend
# alone. With FOOTPRINT_SMAPS_DIR set, the last run's idle smaps and smaps_rollup of each subject
# are kept there as <subject>_<backend>.smaps and .smaps_rollup (subjects: reference, floor,
# signed_out, signed_in), and the launcher's are compared with the floor's by mapping kind
# (bench/footprint_smaps.py, printed at the end); with the software backend, the sections of the
# launcher's executable that stay mapped follow (<subject>_<backend>.pages,
# bench/footprint_pages.py).
# Prints one ratio line (VmRSS against the reference) per scenario and backend (a target for the
# default backend), the launcher's own share over the floor (VmRSS less the floor's) per scenario
# and backend (a target for the software backend), the idle thread counts
# and names, and one line of the time to the mapped window; exits 1 when a target is missed or a
# run fails.
set -uo pipefail
if [[ -n ${FOOTPRINT_SMAPS_DIR:-} ]]; then
  mkdir -p "$FOOTPRINT_SMAPS_DIR" || exit 1
  FOOTPRINT_SMAPS_DIR=$(cd "$FOOTPRINT_SMAPS_DIR" && pwd)
fi
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
runs=${RUNS:-3}
settle_ms=${SETTLE_MS:-6000}
# The Qt Quick backends measured (default: both).
read -r -a backends <<<"${BACKENDS:-default software}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${JOBS:-4}" \
  --target halvolauncher devserver minimal_window footprint_probe || exit 1
bin=$PWD/build/$preset/bin

work=$(mktemp -d /tmp/halvo-footprint.XXXXXX)
xvfb_pid=
server_pid=
source bench/footprint_session.sh
trap 'stop_footprint_session "$work"' EXIT

# One X server and one local backend for every run.
start_footprint_session footprint "$work" "$bin" || exit 1
export DISPLAY=$display

# measure NAME BACKEND PROGRAM [ARGS...]: one run with its private folders under run/NAME (the
# launcher's configuration is run/NAME/config.json); prints the probe's key=value lines.
measure() {
  local name=$1 backend=$2
  shift 2
  footprint_env "$work/run/$name" "$backend"
  env -i "${run_env[@]}" \
    FOOTPRINT_SMAPS="${FOOTPRINT_SMAPS_DIR:+$FOOTPRINT_SMAPS_DIR/$name.smaps}" \
    FOOTPRINT_SMAPS_ROLLUP="${FOOTPRINT_SMAPS_DIR:+$FOOTPRINT_SMAPS_DIR/$name.smaps_rollup}" \
    FOOTPRINT_PAGES="${FOOTPRINT_SMAPS_DIR:+$FOOTPRINT_SMAPS_DIR/$name.pages}" \
    "$bin/footprint_probe" --settle-ms "$settle_ms" --output "$work/run/$name/out.txt" -- "$@"
}

# The configuration of a launcher scenario, written before each run (a run may change it).
launcher_config() {
  local scenario=$1 dir=$2
  local flag=()
  [[ $scenario == signed_in ]] && flag=(--signed-in)
  mkdir -p "$dir"
  python3 bench/footprint_data.py config "$dir/config.json" "$api_url" "$work/games" "${flag[@]}"
}

# The libraries the launcher links, as LD_PRELOAD takes them (the dynamic loader itself left out).
launcher_libraries=$(readelf -d "$bin/halvolauncher" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p' |
  grep -v '^ld-linux' | paste -sd: -)


declare -A rss pss anon threads mapped names
status=0
for backend in "${backends[@]}"; do
  for subject in reference floor signed_out signed_in; do
    key=${subject}_$backend
    samples=()
    for r in $(seq "$runs"); do
      rm -rf "$work/run/$key" "$work/games"
      if [[ $subject == reference ]]; then
        out=$(measure "$key" "$backend" "$bin/minimal_window")
      elif [[ $subject == floor ]]; then
        out=$(measure "$key" "$backend" env LD_PRELOAD="$launcher_libraries" "$bin/minimal_window")
      else
        launcher_config "$subject" "$work/run/$key" || exit 1
        out=$(measure "$key" "$backend" "$bin/halvolauncher")
        # The run counts only when the launcher reached the scenario's account state.
        want="signed_in=false"
        [[ $subject == signed_in ]] && want="signed_in=true"
        if ! cat "$work/run/$key"/logs/halvolauncher.log.* 2>/dev/null | grep -q "Account state applied $want"; then
          echo "footprint: $key run $r did not reach $want" >&2
          out=
        fi
      fi
      if [[ -z $(field rss_kb <<<"$out") ]]; then
        echo "footprint: $key run $r failed" >&2
        status=1
        continue
      fi
      samples+=("$out")
    done
    [[ ${#samples[@]} -eq 0 ]] && continue
    all=$(printf '%s\n' "${samples[@]}")
    rss[$key]=$(field rss_kb <<<"$all" | median)
    pss[$key]=$(field pss_kb <<<"$all" | median)
    anon[$key]=$(field anon_kb <<<"$all" | median)
    threads[$key]=$(field threads <<<"$all" | median)
    mapped[$key]=$(field mapped_ms <<<"$all" | median)
    names[$key]=$(field thread_names <<<"${samples[-1]}")
    awk -v k="$key" -v r="${rss[$key]}" -v p="${pss[$key]}" -v a="${anon[$key]}" \
      -v t="${threads[$key]}" -v m="${mapped[$key]}" 'BEGIN {
        printf "%s: VmRSS %.1f MB, Pss %.1f MB, anonymous %.1f MB, %d threads, mapped after %.0f ms\n",
          k, r / 1024, p / 1024, a / 1024, t, m }'
  done
done

echo "== footprint"
for backend in "${backends[@]}"; do
  [[ -z ${rss[floor_$backend]:-} || -z ${rss[reference_$backend]:-} ]] && continue
  awk -v a="${rss[floor_$backend]}" -v b="${rss[reference_$backend]}" -v k="$backend" 'BEGIN {
    printf "footprint_floor_%s: ratio %.2f (the reference with the launcher'"'"'s libraries loaded; no target)\n",
      k, a / b }'
done
for scenario in signed_out signed_in; do
  for backend in "${backends[@]}"; do
    # With the software backend the share over the floor below is the target: the floor alone
    # is 1.24 of the bare window there, so a ratio to the bare window would mostly measure the
    # libraries.
    target=
    if [[ $backend == default ]]; then
      target=1.25
      [[ $scenario == signed_in ]] && target=1.4
    fi
    key=${scenario}_$backend
    ref=reference_$backend
    if [[ -z ${rss[$key]:-} || -z ${rss[$ref]:-} ]]; then
      echo "footprint_${key}: no figure"
      status=1
      continue
    fi
    line=$(awk -v a="${rss[$key]}" -v b="${rss[$ref]}" -v t="$target" 'BEGIN {
      r = a / b
      if (t == "") printf "ratio %.2f (no target: the share over the floor has it)", r
      else printf "ratio %.2f (target <= %s)%s", r, t, (r <= t ? "" : " MISSED") }')
    echo "footprint_${key}: $line"
    [[ $line == *MISSED ]] && status=1
  done
done
# The launcher's own share: its VmRSS less the floor's (the libraries alone), in MB, and less the
# bare window's. With the software backend the share over the floor has a target; with the default
# one it is a figure.
for scenario in signed_out signed_in; do
  for backend in "${backends[@]}"; do
    key=${scenario}_$backend
    floor=floor_$backend
    if [[ -z ${rss[$key]:-} || -z ${rss[$floor]:-} ]]; then
      echo "footprint_share_${key}: no figure"
      status=1
      continue
    fi
    target=
    if [[ $backend == software ]]; then
      target=15
      [[ $scenario == signed_in ]] && target=22
    fi
    line=$(awk -v a="${rss[$key]}" -v b="${rss[$floor]}" -v w="${rss[reference_$backend]:-}" -v t="$target" 'BEGIN {
      d = (a - b) / 1024; printf "%+.1f MB over the floor", d
      if (t == "") printf " (no target)"; else printf " (target <= %s MB)", t
      if (w != "") printf ", %+.1f MB over the bare window", (a - w) / 1024
      if (t != "" && d > t) printf " MISSED" }')
    echo "footprint_share_${key}: $line"
    [[ $line == *MISSED ]] && status=1
  done
done
# Thread counts at idle: the launcher's in each scenario beside the floor's (no target).
for backend in "${backends[@]}"; do
  [[ -z ${threads[floor_$backend]:-} ]] && continue
  echo "footprint_threads_$backend: signed out ${threads[signed_out_$backend]:-?}," \
    "signed in ${threads[signed_in_$backend]:-?}, floor ${threads[floor_$backend]} (no target)"
done
# The names of the threads (name*count) of the last run of each launcher scenario.
for scenario in signed_out signed_in; do
  for backend in "${backends[@]}"; do
    key=${scenario}_$backend
    [[ -n ${names[$key]:-} ]] && echo "footprint_thread_names_$key: ${names[$key]}"
  done
done
for scenario in signed_out signed_in; do
  for backend in "${backends[@]}"; do
    key=${scenario}_$backend
    [[ -z ${mapped[$key]:-} ]] && continue
    line=$(awk -v m="${mapped[$key]}" 'BEGIN {
      printf "%.2f s (target <= 0.3)%s", m / 1000, (m <= 300 ? "" : " MISSED") }')
    echo "footprint_mapped_${key}: $line"
    [[ $line == *MISSED ]] && status=1
  done
done
if [[ -n ${FOOTPRINT_SMAPS_DIR:-} ]]; then
  echo "== by mapping (kept in $FOOTPRINT_SMAPS_DIR)"
  python3 bench/footprint_smaps.py "$FOOTPRINT_SMAPS_DIR"
  for key in signed_out_software signed_in_software; do
    [[ -s $FOOTPRINT_SMAPS_DIR/$key.pages ]] || continue
    echo "== the executable's sections mapped at idle, $key (KiB)"
    python3 bench/footprint_pages.py "$FOOTPRINT_SMAPS_DIR/$key.pages" "$bin/halvolauncher"
  done
fi
exit $status
