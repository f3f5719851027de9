#!/usr/bin/env bash
# Builds and runs every benchmark one after the other (never in parallel) and prints the ratio
# line of each with the machine's load average when the run ended; a benchmark that misses its
# target (its exit status or its ratio line) runs once more, and both runs are printed. The first run builds the shared benchmark release into build/<preset>/bench-data.
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
cmake --preset "$preset" >/dev/null
# One benchmark per line, so that added benchmarks merge as added lines.
benches=(
  chunk_index_bench
  hce1_bench
  verify_bench
  install_bench
  friends_rows_bench
  chat_append_bench
  store_bench
  wishlist_bench
  library_select_bench
  download_progress_bench
  move_install_bench
  picture_memory_bench
  side_panel_presence_bench
  chat_open_bench
  presence_handler_bench
  presence_flood_bench
  presence_refresh_bench
  setup_wizard_hide_bench
  store_home_memory_bench
  update_progress_bench
  achievement_icons_bench
  achievements_apply_bench
  inventory_install_bench
  profile_page_bench
  overlay_frames_bench
  store_game_apply_bench
  store_game_open_bench
  p2p_relay_bench
  p2p_seal_bench
  image_bench
  sdk_push_bench
  sdk_flood_bench
  api_answer_memory_bench
  community_friends_memory_bench
  manifest_status_bench
  library_manifest_stall_bench
  resume_requests_bench
  long_text_bench
  friends_window_memory_bench
  friend_requests_bench
  friends_mixed_flood_bench
  achievement_texts_bench
  friends_switch_flood_bench
)
cmake --build --preset "$preset" -j 8 --target contentpack devserver "${benches[@]}"
bin=build/$preset/bin
status=0
summary=()
# The load average (1, 5 and 15 minutes) when a run ends, printed beside its figure.
load() { printf 'load %s %s %s' $(cut -d ' ' -f 1-3 /proc/loadavg); }
# missed STATUS OUTPUT: whether a run missed its target: a failed exit, or a last line that is no
# ratio line or says the target was not met.
missed() {
  [[ $1 -ne 0 ]] && return 0
  tail -n 1 <<<"$2" | awk '
    match($0, /: ratio [-+0-9.e]+ \(target (<=|>=) [-+0-9.e]+\)/) {
      split(substr($0, RSTART, RLENGTH), w, " ")
      r = w[3] + 0; op = w[5]; t = w[6] + 0
      ok = (op == "<=" ? r <= t : r >= t); found = 1
    }
    END { exit (found && ok) ? 1 : 0 }'
}
# A run that misses is run once more; both runs are printed, and only a second miss fails.
for b in "${benches[@]}"; do
  echo "== $b"
  out=$("$bin/$b" --benchmark_color=false 2>&1)
  rc=$?
  echo "$out"
  line="$(tail -n 1 <<<"$out") [$(load)]"
  if missed "$rc" "$out"; then
    echo "== $b (missed; run once more)"
    again=$("$bin/$b" --benchmark_color=false 2>&1)
    rc=$?
    echo "$again"
    line+=" MISSED; again: $(tail -n 1 <<<"$again") [$(load)]"
    if missed "$rc" "$again"; then
      line+=" MISSED"
      status=1
    fi
  fi
  summary+=("$line")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
# Idle memory and first window against a bare Qt Quick window (its own Xvfb and backend).
echo "== footprint [$(load)]"
if ! bench/footprint.sh; then
  echo "== footprint (missed; run once more) [$(load)]"
  bench/footprint.sh || status=1
  echo "== footprint ended [$(load)]"
fi
# The community page's memory with 2,000 owned games, on the launcher itself (the same way).
echo "== community footprint [$(load)]"
if ! bench/community_footprint.sh; then
  echo "== community footprint (missed; run once more) [$(load)]"
  bench/community_footprint.sh || status=1
  echo "== community footprint ended [$(load)]"
fi
exit $status
