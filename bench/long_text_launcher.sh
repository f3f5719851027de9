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
launcher_pid=
cleanup() {
  [[ -n $launcher_pid ]] && kill -9 "$launcher_pid" 2>/dev/null
  stop_footprint_session "$work"
}
trap cleanup EXIT

source bench/footprint_session.sh
start_footprint_session long_text_launcher "$work" "$bin" || exit 1
export DISPLAY=$display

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
  start_signed_in_launcher "$work/run/$run" "$bin" || exit 1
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
  term_launcher "long_text_launcher: $run run" || status=1
  kept[$run]=$later
  ended[$run]=$ended
  echo "$run texts: resident $before MiB before, $after MiB after, $later MiB ${settle_s} s later;" \
    "ended ${ended[$run]} s after SIGTERM"
done

grown=$(awk -v a="${kept[long]:-0}" -v b="${kept[short]:-0}" 'BEGIN { printf "%.1f", a - b }')
echo "long_text_launcher: $grown MiB kept, SIGTERM answered in ${ended[long]:-?} s"
awk -v g="$grown" -v e="${ended[long]:-99}" 'BEGIN { exit !(g <= 20 && e <= 2) }' || status=1
exit $status
