#!/usr/bin/env bash
# The launcher itself (signed in as alice, on a private Xvfb and the local backend, whose friend
# list answer a fault rule replaces with 10,000 friends, a 3.9 MB list) under a mixed presence
# flood: batches of 50 frames (47 presence updates of one of 2,000 friends, a typing notice, a
# friend request from a new user, a platform notification), pushed for FLOOD_S (default 10) s;
# SIGTERM is sent 3 s into the flood. The launcher's resident memory before the flood and when
# SIGTERM is sent, and how long it takes to end after it.
#   bench/friends_flood_launcher.sh   prints the figures, then
#   "friends_flood_launcher: SIGTERM answered in <s> s" and exits 0 when the launcher ended
#   within 2 s.
set -uo pipefail
cd "$(dirname "$0")/.."
preset=${PRESET:-default}
flood_s=${FLOOD_S:-10}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j 4 --target halvolauncher devserver || exit 1
bin=$PWD/build/$preset/bin

work=$(mktemp -d /tmp/halvo-friends-flood.XXXXXX)
launcher_pid=
flood_pid=
cleanup() {
  [[ -n $flood_pid ]] && kill "$flood_pid" 2>/dev/null
  [[ -n $launcher_pid ]] && kill -9 "$launcher_pid" 2>/dev/null
  stop_footprint_session "$work"
}
trap cleanup EXIT

source bench/footprint_session.sh
start_footprint_session friends_flood_launcher "$work" "$bin" || exit 1
export DISPLAY=$display

# The large account: the friend list answer of 10,000 friends.
python3 - "$api_url" <<'EOF' || exit 1
import json, sys, urllib.request
api = sys.argv[1]
friends = [{"friendship_id": "fr-%d" % i, "user_id": "f0000000-0000-4000-8000-%012d" % i,
            "account_id": 20000 + i, "username": "amigo%d" % i,
            "display_name": "Amigo Número %d" % i, "avatar_url": "",
            "status": "online" if i % 3 == 0 else "offline", "current_game_id": None,
            "rich_presence": None, "friendship_status": "accepted",
            "since": "2026-01-01T10:00:00Z"} for i in range(10000)]
rule = {"path": "/api/friends", "status": 200, "body": json.dumps(friends)}
request = urllib.request.Request(api + "/__devserver/faults",
                                 data=json.dumps({"rules": [rule]}).encode("utf-8"),
                                 headers={"Content-Type": "application/json"})
urllib.request.urlopen(request, timeout=60).read()
EOF

start_signed_in_launcher "$work/run" "$bin" || exit 1
# The start-up's loads (the large friend list among them) settle.
sleep 8
before=$(rss_mib "$launcher_pid")

python3 - "$api_url" "$user" "$flood_s" <<'EOF' &
import json, sys, time, urllib.request
api, user, seconds = sys.argv[1], sys.argv[2], float(sys.argv[3])
def push(frame, count):
    body = json.dumps({"user_id": user, "frame": frame, "count": count}).encode("utf-8")
    request = urllib.request.Request(api + "/__devserver/presence/flood", data=body,
                                     headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request, timeout=60).read()
end = time.time() + seconds
b = 0
while time.time() < end:
    friend = "f0000000-0000-4000-8000-%012d" % (b % 2000)
    push({"type": "presence_update", "user_id": friend, "username": "amigo%d" % (b % 2000),
          "status": "in_game" if b % 2 else "online",
          "current_game_id": "stonewake" if b % 2 else None, "rich_presence": None}, 47)
    push({"type": "user_typing", "sender_id": friend, "is_typing": b % 2 == 0}, 1)
    push({"type": "friend_request_received", "friendship_id": "req-%d" % b,
          "from_user_id": "e0000000-0000-4000-8000-%012d" % b, "from_username": "pedido%d" % b,
          "from_display_name": "Pedido %d" % b, "from_account_id": 50000 + b,
          "from_avatar_url": "", "sent_at": "2026-01-01T10:00:00Z"}, 1)
    push({"type": "notification", "notification": {"id": "n-%d" % b, "kind": "system",
          "title": "Aviso do sistema", "body": "Manutenção", "actor_username": None,
          "created_at": "2026-01-01T10:00:00Z", "read": False}}, 1)
    b += 1
EOF
flood_pid=$!
sleep 3
during=$(rss_mib "$launcher_pid")
status=0
term_launcher friends_flood_launcher || status=1
kill "$flood_pid" 2>/dev/null
wait "$flood_pid" 2>/dev/null
flood_pid=
echo "resident: $before MiB before the flood, $during MiB 3 s into it"
echo "friends_flood_launcher: SIGTERM answered in $ended s"
awk -v e="$ended" 'BEGIN { exit !(e <= 2) }' || status=1
exit $status
