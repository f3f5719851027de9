#!/usr/bin/env bash
# Installs what is missing, builds, starts the local backend with demo content and opens the
# launcher on it (its own configuration file under build/default/demo).
set -euo pipefail
cd "$(dirname "$0")"

# The addresses of the running demo, for a second launcher (written while the demo runs).
demo_running=build/default/demo/running.env

# ./run.sh --second [USER [PASSWORD]]: a second launcher on the running demo, with a home and a
# configuration of its own (build/default/demo/second), signed in as USER (default: the demo
# account the first launcher is not signed in as, bruno or alice; password USER followed by "123").
if [[ ${1:-} == --second ]]; then
  shift
  if [[ ! -f $demo_running ]]; then
    echo "run.sh --second: no demo is running; start it first with ./run.sh" >&2
    exit 1
  fi
  # shellcheck source=/dev/null
  source "$demo_running"
  first_user=$(python3 -c 'import json, sys
try:
    print(json.load(open(sys.argv[1]))["auth_user"]["username"])
except Exception:
    pass' build/default/demo/config.json)
  if [[ $first_user == bruno ]]; then default_user=alice; else default_user=bruno; fi
  user=${1:-$default_user}
  password=${2:-${user}123}
  second=$PWD/build/default/demo/second
  mkdir -p "$second/home/.config" "$second/home/.local/share" "$second/home/.cache" "$second/run"
  chmod 700 "$second/run"
  python3 tools/demo/write-second-config.py "$second/config.json" "$api_url" "$second/games" \
    "$user" "$password" "$update_url" "$update_ca_file"
  echo "run.sh --second: a second launcher signed in as $user (its files: $second)"
  exec env HOME="$second/home" XDG_CONFIG_HOME="$second/home/.config" \
    XDG_DATA_HOME="$second/home/.local/share" XDG_CACHE_HOME="$second/home/.cache" \
    XDG_RUNTIME_DIR="$second/run" HALVOLAUNCHER_CONFIG_PATH="$second/config.json" \
    HALVOLAUNCHER_DISABLE_VAULT=1 "$demo_launcher"
fi

./tools/install-deps.sh
# Parallel build jobs: HALVO_JOBS, else one a core.
jobs=${HALVO_JOBS:-$(nproc)}
# Only the programs the demo runs; ./test.sh builds the tests and benchmarks.
demo_targets=(halvolauncher devserver contentpack halvo-example-game)
echo "run.sh: building the demo's programs (${demo_targets[*]}) with $jobs jobs;" \
  "a first build takes several minutes (see README.md)"
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target "${demo_targets[@]}"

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

# The launcher runs from a copy under build/default/demo/bin, so that a self-update replaces that
# copy and never the build's own binary.
demo_launcher=$PWD/build/default/demo/bin/halvolauncher
mkdir -p "$(dirname "$demo_launcher")"
rm -f "$demo_launcher.new" "$demo_launcher.old"
cp ./build/default/bin/halvolauncher "$demo_launcher.tmp"
mv -f "$demo_launcher.tmp" "$demo_launcher"

# The update server: a second backend on the same data over TLS (the launcher takes packages
# from https addresses only), its certificate from a demo CA made on the first run. It
# publishes the launcher built again as the next version (build/demo-next, the launcher alone),
# so the launcher offers an update, and once it is applied the program reports that version and
# offers it no more.
demo_tls=build/default/demo/tls
./tools/demo/make-demo-tls.sh "$demo_tls"
update_log=build/default/demo/update-server.log
./build/default/bin/devserver --data "$demo_data" --tls-cert "$demo_tls/server.pem" \
  --tls-key "$demo_tls/server.key" >"$update_log" 2>&1 &
update_pid=$!
trap 'kill "$devserver_pid" "$update_pid" 2>/dev/null || true; wait "$devserver_pid" "$update_pid" 2>/dev/null || true' EXIT
update_url=
for _ in $(seq 300); do
  line=$(head -n 1 "$update_log")
  if [[ $line == "listening on "* ]]; then update_url=${line#listening on }; break; fi
  kill -0 "$update_pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $update_url ]]; then
  echo "run.sh: the local update server did not start" >&2
  exit 1
fi
build_version=$(sed -n 's/^project(HalvoLauncher VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# The next version for the demo's update is built after the launcher opens, in the background at a
# lower priority (build/demo-next, the launcher alone), and published once it is ready; the
# launcher then offers it at its next check ("Verificar se há atualizações..." in the brand menu,
# "HALVOLAUNCHER ▾" at the top left). HALVO_DEMO_UPDATE=0 leaves it out.
publish_next_version() {
  local next_version next_build next_package published
  next_version=$(python3 tools/demo/publish-demo-update.py --next-version "$build_version")
  next_build=build/demo-next
  # The default preset's compiler flags (-Werror too), so that ccache serves every object that
  # does not depend on the version.
  cmake -S . -B "$next_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DHALVO_WERROR=ON -DHALVO_BUILD_TESTS=OFF -DHALVO_BUILD_BENCH=OFF \
    -DHALVO_VERSION="$next_version" >/dev/null
  nice -n 10 cmake --build "$next_build" --target halvolauncher -j "$jobs"
  next_package=$PWD/build/default/demo/next/halvolauncher
  mkdir -p "$(dirname "$next_package")"
  cp "$next_build/bin/halvolauncher" "$next_package.tmp"
  mv -f "$next_package.tmp" "$next_package"
  published=$(python3 tools/demo/publish-demo-update.py "$update_url" "$demo_tls/ca.pem" \
    "$next_package" "$build_version")
  echo "run.sh: the update server offers v$published; choose \"Verificar se há atualizações...\"" \
    "in the launcher's \"HALVOLAUNCHER ▾\" menu at the top left" >&3
}
echo "Local update server: $update_url"

# The demo configuration: kept between runs, pointed at this run's backend (API and content base
# address) and update server; a new one installs games under build/default/demo/games.
demo_config=build/default/demo/config.json
mkdir -p "$(dirname "$demo_config")"
python3 tools/demo/write-demo-config.py "$demo_config" "$api_url" "$PWD/build/default/demo/games" \
  "$update_url" "$PWD/$demo_tls/ca.pem"
export HALVOLAUNCHER_CONFIG_PATH="$PWD/$demo_config"

update_build_pid=
if [[ ${HALVO_DEMO_UPDATE:-1} != 0 ]]; then
  update_build_log=build/default/demo/update-build.log
  echo "run.sh: building the next launcher version for the demo's update in the background" \
    "(log: $update_build_log)"
  # In a process group of its own, so that quitting the demo stops the whole build.
  set -m
  publish_next_version 3>&2 >"$update_build_log" 2>&1 &
  update_build_pid=$!
  set +m
fi
trap 'rm -f "$demo_running"; kill -- ${update_build_pid:+-$update_build_pid} "$devserver_pid" "$update_pid" 2>/dev/null || true; wait "$devserver_pid" "$update_pid" 2>/dev/null || true' EXIT

# What ./run.sh --second needs of this run.
printf 'api_url=%q\nupdate_url=%q\nupdate_ca_file=%q\ndemo_launcher=%q\n' "$api_url" "$update_url" \
  "$PWD/$demo_tls/ca.pem" "$demo_launcher" >"$demo_running.tmp"
mv -f "$demo_running.tmp" "$demo_running"
echo "run.sh: './run.sh --second' (in another terminal) opens a second launcher on this demo," \
  "signed in as another demo account, for the friends, chat and join story"

status=0
"$demo_launcher" "$@" || status=$?
# An applied update ends this launcher after starting its replacement from the same path: the
# backend serves until no launcher runs from the demo copy.
demo_launcher_running() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    [[ $exe -ef $demo_launcher ]] && return 0
  done 2>/dev/null
  return 1
}
while demo_launcher_running; do sleep 1; done
exit "$status"
