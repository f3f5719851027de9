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
python3 - "$demo_config" "$api_url" "$PWD/build/default/demo/games" <<'PY'
import json, os, sys
path, api_url, games_dir = sys.argv[1], sys.argv[2], sys.argv[3]
config = {}
if os.path.exists(path):
    try:
        with open(path, encoding="utf-8") as f:
            config = json.load(f)
    except (OSError, ValueError):
        config = {}
if not isinstance(config, dict):
    config = {}
if "install_dir" not in config and "library_folders" not in config:
    config["install_dir"] = games_dir
    config["library_folders"] = [{"path": games_dir, "label": "Biblioteca Padrão", "is_default": True}]
config["api_url"] = api_url
config["server_url"] = api_url + "/"
with open(path + ".tmp", "w", encoding="utf-8") as f:
    json.dump(config, f, indent=2, ensure_ascii=False)
os.replace(path + ".tmp", path)
PY
export HALVOLAUNCHER_CONFIG_PATH="$PWD/$demo_config"

status=0
./build/default/bin/halvolauncher "$@" || status=$?
exit "$status"
