#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend with demo content and opens the
# launcher on it (its own configuration file under build/default/demo).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

# The demo data with the demo games' content (rebuilt only when its inputs changed).
demo_data=build/default/demo/data
python3 tools/demo/make-demo-content.py "$demo_data" --bin-dir build/default/bin

# The local backend on a free loopback port, stopped when the launcher exits.
coproc DEVSERVER { exec ./build/default/bin/devserver --data "$demo_data"; }
devserver_pid=$DEVSERVER_PID
trap 'kill "$devserver_pid" 2>/dev/null || true; wait "$devserver_pid" 2>/dev/null || true' EXIT
if ! read -r -t 30 line <&"${DEVSERVER[0]}" || [[ $line != "listening on "* ]]; then
  echo "run.sh: the local backend did not start" >&2
  exit 1
fi
api_url=${line#listening on }
echo "Local backend: $api_url (demo accounts: tools/devserver/demo/README.md)"

# The demo configuration: kept between runs, pointed at this run's backend (API and content base
# address); a new one installs games under build/default/demo/games.
demo_config=build/default/demo/config.json
mkdir -p "$(dirname "$demo_config")"
python3 tools/demo/write-demo-config.py "$demo_config" "$api_url" "$PWD/build/default/demo/games"
export HALVOLAUNCHER_CONFIG_PATH="$PWD/$demo_config"

status=0
./build/default/bin/halvolauncher "$@" || status=$?
exit "$status"
