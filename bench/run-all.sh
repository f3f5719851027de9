#!/usr/bin/env bash
# Builds and runs every benchmark one after the other (never in parallel) and prints the ratio
# line of each. The first run builds the shared benchmark release into build/<preset>/bench-data.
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
  resume_requests_bench
)
cmake --build --preset "$preset" -j 8 --target contentpack devserver "${benches[@]}"
bin=build/$preset/bin
status=0
summary=()
for b in "${benches[@]}"; do
  echo "== $b"
  out=$("$bin/$b" --benchmark_color=false 2>&1) || status=1
  echo "$out"
  summary+=("$(echo "$out" | tail -n 1)")
done
echo "== summary"
printf '%s\n' "${summary[@]}"
# Idle memory and first window against a bare Qt Quick window (its own Xvfb and backend).
bench/footprint.sh || status=1
exit $status
