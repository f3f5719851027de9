#!/usr/bin/env bash
# Formats every QML file under ui/ in place with Qt's qmlformat (settings in .qmlformat.ini),
# except the files tools/qmlformat-exclude.txt names, which qmlformat 6.4 would damage.
# tools/check-qml.sh --format names the files this would change.
#
# qmlformat joins and splits lines, so the qmllint baseline's entries (which hold their warning's
# line) move with it: with a built module, the warnings are checked first (none may be new), and
# the baseline is written again after formatting, which must leave their number as it was.
# Without one, run tools/check-qml.sh --update-baseline after the next build.
set -euo pipefail
cd "$(dirname "$0")/.."
qt_bins=$(qtpaths6 -query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)
qmlformat=$qt_bins/qmlformat
if [ ! -x "$qmlformat" ]; then
  echo "format-qml: no qmlformat in $qt_bins (Debian package qt6-declarative-dev-tools)" >&2
  exit 1
fi
count() { grep -c -v -e '^#' -e '^$' tools/qmllint-baseline.txt || true; }
built=0
[ -f "${HALVO_BUILD_DIR:-build/default}/qml/Halvo/qmldir" ] && built=1
if [ $built -eq 1 ]; then
  ./tools/check-qml.sh --lint-only
  before=$(count)
fi

mapfile -t excluded < <(grep -v -e '^#' -e '^$' tools/qmlformat-exclude.txt | sed 's/[[:space:]].*//')
mapfile -t files < <(find ui -name '*.qml' | LC_ALL=C sort)
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for f in "${files[@]}"; do
  for x in "${excluded[@]}"; do [ "$f" = "$x" ] && continue 2; done
  # Through a copy: qmlformat 6.4's --inplace leaves a FILE~ backup. It reports on stderr how it
  # resolves names; only a failure matters. A file it leaves as it is keeps its time.
  "$qmlformat" "$f" >"$out" 2>/dev/null || { echo "format-qml: qmlformat failed on $f" >&2; exit 1; }
  cmp -s "$out" "$f" || cat "$out" >"$f"
done

if [ $built -eq 1 ]; then
  ./tools/check-qml.sh --update-baseline >/dev/null
  after=$(count)
  if [ "$after" != "$before" ]; then
    echo "format-qml: the formatted QML has $after qmllint warnings, $before before" >&2
    exit 1
  fi
else
  echo "format-qml: no built module: run tools/check-qml.sh --update-baseline after the build" >&2
fi
