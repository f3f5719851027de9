#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend with demo content and opens the
# launcher on it (its own configuration file under build/default/demo).
set -euo pipefail
cd "$(dirname "$0")"
./tools/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"

# The local backend on a free loopback port, stopped when the launcher exits.
coproc DEVSERVER { exec ./build/default/bin/devserver --data tools/devserver/demo; }
devserver_pid=$DEVSERVER_PID
trap 'kill "$devserver_pid" 2>/dev/null || true; wait "$devserver_pid" 2>/dev/null || true' EXIT
if ! read -r -t 30 line <&"${DEVSERVER[0]}" || [[ $line != "listening on "* ]]; then
  echo "run.sh: the local backend did not start" >&2
  exit 1
fi
api_url=${line#listening on }
echo "Local backend: $api_url (demo accounts: tools/devserver/demo/README.md)"

# The demo configuration: kept between runs, pointed at this run's backend.
demo_config=build/default/demo/config.json
mkdir -p "$(dirname "$demo_config")"
python3 - "$demo_config" "$api_url" <<'PY'
import json, os, sys
path, api_url = sys.argv[1], sys.argv[2]
config = {}
if os.path.exists(path):
    try:
        with open(path, encoding="utf-8") as f:
            config = json.load(f)
    except (OSError, ValueError):
        config = {}
if not isinstance(config, dict):
    config = {}
config["api_url"] = api_url
with open(path + ".tmp", "w", encoding="utf-8") as f:
    json.dump(config, f, indent=2, ensure_ascii=False)
os.replace(path + ".tmp", path)
PY
export HALVOLAUNCHER_CONFIG_PATH="$PWD/$demo_config"

status=0
./build/default/bin/halvolauncher "$@" || status=$?
exit "$status"
