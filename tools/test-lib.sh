# Sourced by ./test.sh and tools/sanitize.sh (with `root` set to the tree): how their test runs
# list the skipped tests and find what the tests left behind.

# A skip for want of what these scripts provide reads "needs <what>: ..." (checked for every skip
# of the tree by tests/test_run/skip_reasons_test.cpp).
provided_skip=$'\tneeds (keyring|coturn|nginx|Xvfb|root):'

# The names below a folder (not what they hold), leaving out this tree and ccache's folder, which
# the builds between the test runs write, and what the script itself made there (folders_made).
ccache_dir=$(ccache --get-config cache_dir 2>/dev/null || true)
# Made before the names are noted: in a fresh home, the first build would make its parents
# (~/.cache) there, which are then new.
[ -z "$ccache_dir" ] || mkdir -p "$ccache_dir"
folders_made=()
names_below() {
  local prune=(-path "$root" -o -path "${ccache_dir:-$root}")
  for f in "${folders_made[@]}"; do prune+=(-o -path "$f"); done
  find "$1" -xdev \( "${prune[@]}" \) -prune -o -print 2>/dev/null | LC_ALL=C sort
}

# The folders a test may write only through a folder of its own: the home and the system's
# temporary folder. Other programs of the machine write in the temporary folder too: there, only
# what the tests name as theirs (halvo*) counts.
tmp_root=${TMPDIR:-/tmp}
watched=("$HOME" "$tmp_root")
names_before=$(mktemp -d)
skip_log=$(mktemp)
folders_made+=("$names_before" "$skip_log")

# Before the first test run: what the watched folders hold.
note_names() {
  local i
  for i in "${!watched[@]}"; do names_below "${watched[$i]}" >"$names_before/$i"; done
}

# ctest ARGS...: with the skipped tests listed after it, each with its reason; with CI=true a
# skip for want of what the script provides fails the run.
run_ctest() {
  local rc=0
  : >"$skip_log"
  HALVO_SKIP_LOG="$skip_log" ctest "$@" || rc=$?
  if [ -s "$skip_log" ]; then
    echo "Skipped tests:"
    LC_ALL=C sort "$skip_log" | sed 's/\t/: /; s/^/  /'
    local provided
    provided=$(LC_ALL=C sort "$skip_log" | grep -E "$provided_skip" || true)
    if [ "${CI:-}" = true ] && [ -n "$provided" ]; then
      echo "CI: these tests were skipped for want of what the test script provides:" >&2
      sed 's/\t/: /; s/^/  /' <<<"$provided" >&2
      rc=1
    fi
  fi
  return "$rc"
}

# Anything new in a watched folder since note_names, listed; fails when there is.
check_left_behind() {
  local i new status=0
  for i in "${!watched[@]}"; do
    new=$(names_below "${watched[$i]}" | LC_ALL=C comm -13 "$names_before/$i" - |
      { if [ "${watched[$i]}" = "$tmp_root" ]; then grep -E "^$tmp_root/halvo" || true; else cat; fi; } |
      head -n 50)
    [ -z "$new" ] && continue
    echo "The tests left these in ${watched[$i]} (a test writes only in its own folders):" >&2
    sed 's/^/  /' <<<"$new" >&2
    status=1
  done
  return "$status"
}

test_lib_cleanup() { rm -rf "$names_before" "$skip_log"; }
