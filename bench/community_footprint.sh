#!/usr/bin/env bash
# The community page's memory with a large owned library: the launcher itself under one private
# Xvfb, signed in as alice on the local backend, whose store catalog holds GAMES games (default
# 2000, made at run time by bench/footprint_data.py) that she all owns, all of them installed in
# the library folder. Each run starts the launcher with its own HOME and XDG folders (it logs at
# debug level) and, through footprint_probe, waits 6 s after its window is mapped, clicks the
# "BIBLIOTECA" tab (the start page: the click only draws the window again and refreshes the
# library view), waits 6 s and reads its resident memory, then clicks the "COMUNIDADE" tab and
# reads it again 6 s later. The first click is there because with the default backend (Mesa's
# software OpenGL under Xvfb) the first frames drawn after the idle start cost 25 MB whatever
# they show. A run counts only when the launcher reached the signed-in state and showed both
# pages (its log). Default and software (QT_QUICK_BACKEND=software) Qt Quick backends; the median
# of RUNS runs (default 3) each.
#   bench/community_footprint.sh   prints the figures of each backend, then one line per backend
#                                  "community_footprint_<backend>: +<MB> MB with the community
#                                  page open (target <= 20 MB)"; exits 1 when a target is missed
#                                  or a run fails.
# LIBRARY_TAB=X,Y and COMMUNITY_TAB=X,Y move the clicks (window coordinates; defaults 140,52 and
# 240,52: the tab row is the window's second header row, 32 to 72, with "LOJA", "BIBLIOTECA",
# "COMUNIDADE" from the left).
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
runs=${RUNS:-3}
games=${GAMES:-2000}
settle_ms=${SETTLE_MS:-6000}
library_tab=${LIBRARY_TAB:-140,52}
community_tab=${COMMUNITY_TAB:-240,52}
target_mb=20
read -r -a backends <<<"${BACKENDS:-default software}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${JOBS:-4}" --target halvolauncher devserver footprint_probe ||
  exit 1
bin=$PWD/build/$preset/bin

work=$(mktemp -d /tmp/halvo-community-footprint.XXXXXX)
xvfb_pid=
server_pid=
source bench/footprint_session.sh
trap 'stop_footprint_session "$work"' EXIT
start_footprint_session community_footprint "$work" "$bin" "$games" || exit 1
export DISPLAY=$display

# run NAME BACKEND: one run with its private folders under run/NAME; prints the probe's lines.
run() {
  local name=$1 backend=$2
  local home=$work/run/$name
  rm -rf "$home" "$work/games"
  footprint_env "$home" "$backend"
  python3 bench/footprint_data.py config "$home/config.json" "$api_url" "$work/games" \
    --signed-in --games "$games" || return 1
  env -i "${run_env[@]}" \
    "$bin/footprint_probe" --settle-ms "$settle_ms" --click "$library_tab" \
    --click "$community_tab" --output "$home/out.txt" -- \
    "$bin/halvolauncher"
}

status=0
lines=()
for backend in "${backends[@]}"; do
  samples=()
  for r in $(seq "$runs"); do
    name=${backend}_$r
    out=$(run "$name" "$backend")
    log=$(cat "$work/run/$name"/logs/halvolauncher.log.* 2>/dev/null)
    if ! grep -q "Account state applied signed_in=true" <<<"$log"; then
      echo "community_footprint: $name did not reach signed_in=true" >&2
      out=
    elif ! grep -q 'Page shown page=1$' <<<"$log" || ! grep -q 'Page shown page=2$' <<<"$log"; then
      echo "community_footprint: $name did not show the library and the community page" >&2
      out=
    fi
    if [[ -z $(field click2_rss_kb <<<"$out") ]]; then
      echo "community_footprint: $name failed" >&2
      status=1
      continue
    fi
    samples+=("$out")
  done
  if [[ ${#samples[@]} -eq 0 ]]; then
    lines+=("community_footprint_$backend: no figure")
    status=1
    continue
  fi
  all=$(printf '%s\n' "${samples[@]}")
  start=$(field rss_kb <<<"$all" | median)
  idle=$(field click1_rss_kb <<<"$all" | median)
  opened=$(field click2_rss_kb <<<"$all" | median)
  anon=$(field click1_anon_kb <<<"$all" | median)
  opened_anon=$(field click2_anon_kb <<<"$all" | median)
  # The growth of each run, then its median (the two medians may come from different runs).
  growth=$(for s in "${samples[@]}"; do
    awk -v a="$(field click2_rss_kb <<<"$s")" -v b="$(field click1_rss_kb <<<"$s")" \
      'BEGIN { print a - b }'
  done | median)
  awk -v k="$backend" -v g="$games" -v s="$start" -v i="$idle" -v o="$opened" -v a="$anon" \
    -v oa="$opened_anon" 'BEGIN {
    printf "community_%s: %d owned games: VmRSS %.1f MB at the start, %.1f MB on the library page after its click, %.1f MB with the community page; anonymous %.1f MB, %.1f MB\n",
      k, g, s / 1024, i / 1024, o / 1024, a / 1024, oa / 1024 }'
  line=$(awk -v k="$backend" -v d="$growth" -v t="$target_mb" 'BEGIN {
    m = d / 1024
    printf "community_footprint_%s: %+.1f MB with the community page open (target <= %s MB)%s",
      k, m, t, (m <= t ? "" : " MISSED") }')
  [[ $line == *MISSED ]] && status=1
  lines+=("$line")
done
echo "== community footprint"
printf '%s\n' "${lines[@]}"
exit $status
