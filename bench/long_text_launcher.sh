#!/usr/bin/env bash
# The launcher itself (signed in as alice, on a private Xvfb and the local backend) under the
# presence frames with 8 MiB texts without spaces: a stranger's friend request whose display name
# is that long, a direct message from bruno (no conversation open), an announcement's title (its
# body 4 MiB) and a purchase notification's title (its body 4 MiB), each within the 16 MiB frame
# cap. The same run with short texts first. Per run: the launcher's resident memory before the
# frames, 1 s after the last one and SETTLE_S (default 20) s later, and how long it takes to end
# after SIGTERM sent then.
#   bench/long_text_launcher.sh   prints one line per run, then
#   "long_text_launcher: <MiB above the short run> MiB kept, SIGTERM answered in <s> s" and exits
#   0 when the memory kept is within 20 MiB of the short run's and the launcher ended within 2 s.
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
settle_s=${SETTLE_S:-20}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 4 --target halvolauncher devserver || exit 1
bin=$PWD/build/$preset/bin

work=$(mktemp -d /tmp/halvo-long-text.XXXXXX)
xvfb_pid=
server_pid=
launcher_pid=
cleanup() {
  [[ -n $launcher_pid ]] && kill -9 "$launcher_pid" 2>/dev/null
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

source bench/footprint_session.sh
start_footprint_session long_text_launcher "$work" "$bin" || exit 1
export DISPLAY=$display

rss_mib() { awk '/^VmRSS:/ { printf "%.1f", $2 / 1024 }' "/proc/$1/status" 2>/dev/null; }

# Pushes the run's frames to alice's presence sockets; TEXT_CHARS is the long text's length.
push_frames() {
  python3 - "$api_url" "$1" "$2" <<'EOF'
import json, sys, urllib.request
api, user, chars = sys.argv[1], sys.argv[2], int(sys.argv[3])
text = "x" * chars
half = text[: chars // 2]
frames = [
    {"type": "friend_request_received", "friendship_id": "f-long", "from_user_id":
     "0d0d0d0d-0000-4000-8000-000000000009", "from_username": "estranho", "from_display_name": text,
     "from_account_id": 10099, "from_avatar_url": "", "sent_at": "2026-01-01T10:00:00Z"},
    {"type": "direct_message", "id": "m-long", "sender_id": "7a1d9b40-5e2f-4a8c-b3d6-1c2e3f4a5b62",
     "sender_username": "bruno", "sender_display_name": "Bruno", "sender_avatar_letter": "B",
     "recipient_id": user, "content": text, "created_at": "2026-01-01T10:00:00Z"},
    {"type": "announcement", "announcement": {"id": "a-long", "title": text, "body": half,
     "level": "warning", "game_id": None, "created_at": "2026-01-01T10:00:00Z"}},
    {"type": "notification", "notification": {"id": "n-long", "kind": "purchase", "title": text,
     "body": half, "actor_username": None, "created_at": "2026-01-01T10:00:00Z", "read": False}},
]
for frame in frames:
    body = json.dumps({"user_id": user, "frame": frame, "count": 1}).encode("utf-8")
    request = urllib.request.Request(api + "/__devserver/presence/flood", data=body,
                                     headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request, timeout=60).read()
EOF
}

declare -A kept ended
status=0
for run in short long; do
  home=$work/run/$run
  mkdir -p "$home/home" "$home/run" "$home/logs"
  chmod 700 "$home/run"
  python3 bench/footprint_data.py config "$home/config.json" "$api_url" "$work/games" --signed-in ||
    exit 1
  user=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["auth_user"]["id"])' \
    "$home/config.json")
  env -i PATH="$PATH" DISPLAY="$DISPLAY" LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
    HOME="$home/home" XDG_CONFIG_HOME="$home/home/.config" XDG_DATA_HOME="$home/home/.local/share" \
    XDG_CACHE_HOME="$home/home/.cache" XDG_RUNTIME_DIR="$home/run" \
    HALVOLAUNCHER_TEST_ENV=1 HALVOLAUNCHER_LOGS_DIR="$home/logs" \
    HALVOLAUNCHER_CONFIG_PATH="$home/config.json" "$bin/halvolauncher" >"$home/out" 2>&1 &
  launcher_pid=$!
  for _ in $(seq 300); do
    curl -s "$api_url/__devserver/presence" | grep -q "$user" && break
    sleep 0.1
  done
  # The start-up's loads settle.
  sleep 5
  before=$(rss_mib "$launcher_pid")
  chars=5
  [[ $run == long ]] && chars=$((8 << 20))
  push_frames "$user" "$chars" || status=1
  sleep 1
  after=$(rss_mib "$launcher_pid")
  sleep "$settle_s"
  later=$(rss_mib "$launcher_pid")
  start=$(date +%s.%N)
  kill -TERM "$launcher_pid"
  for _ in $(seq 300); do kill -0 "$launcher_pid" 2>/dev/null || break; sleep 0.01; done
  stop=$(date +%s.%N)
  if kill -0 "$launcher_pid" 2>/dev/null; then
    echo "long_text_launcher: $run run still running 3 s after SIGTERM" >&2
    kill -9 "$launcher_pid"
    status=1
  fi
  wait "$launcher_pid" 2>/dev/null
  launcher_pid=
  kept[$run]=$later
  ended[$run]=$(awk -v a="$start" -v b="$stop" 'BEGIN { printf "%.2f", b - a }')
  echo "$run texts: resident $before MiB before, $after MiB after, $later MiB ${settle_s} s later;" \
    "ended ${ended[$run]} s after SIGTERM"
done

grown=$(awk -v a="${kept[long]:-0}" -v b="${kept[short]:-0}" 'BEGIN { printf "%.1f", a - b }')
echo "long_text_launcher: $grown MiB kept, SIGTERM answered in ${ended[long]:-?} s"
awk -v g="$grown" -v e="${ended[long]:-99}" 'BEGIN { exit !(g <= 20 && e <= 2) }' || status=1
exit $status
