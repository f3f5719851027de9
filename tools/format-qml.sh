#!/usr/bin/env bash
# Formats every QML file under ui/ in place with Qt's qmlformat (settings in .qmlformat.ini),
# except the files tools/qmlformat-exclude.txt names, which qmlformat 6.4 would damage.
# tools/check-qml.sh fails on a file this would change.
set -euo pipefail
cd "$(dirname "$0")/.."
qt_bins=$(qtpaths6 -query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)
qmlformat=$qt_bins/qmlformat
if [ ! -x "$qmlformat" ]; then
  echo "format-qml: no qmlformat in $qt_bins (Debian package qt6-declarative-dev-tools)" >&2
  exit 1
fi
mapfile -t excluded < <(grep -v -e '^#' -e '^$' tools/qmlformat-exclude.txt | sed 's/[[:space:]].*//')
mapfile -t files < <(find ui -name '*.qml' | LC_ALL=C sort)
for f in "${files[@]}"; do
  for x in "${excluded[@]}"; do [ "$f" = "$x" ] && continue 2; done
  # qmlformat 6.4 reports on stderr how it resolves names; only a failure matters.
  "$qmlformat" -i "$f" 2>/dev/null || { echo "format-qml: qmlformat failed on $f" >&2; exit 1; }
done
