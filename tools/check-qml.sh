#!/usr/bin/env bash
# Checks the QML under ui/ and fails (exit 1), naming each file, on:
# - a qmllint warning (the levels of .qmllint.ini, against the module "Halvo" as the build
#   produced it) that tools/qmllint-baseline.txt does not hold, named file:line:column. A
#   baseline entry is the file, the message, the marked text and the whole line without its
#   indentation, so a line that only moves, or is only re-indented, keeps its entry; an entry no
#   warning matches any more is reported, not failed;
# - with --format, also a file that qmlformat (.qmlformat.ini) would change, but those
#   tools/qmlformat-exclude.txt names; tools/format-qml.sh formats them. The tree is not kept in
#   qmlformat's layout (one property a line turns short one-line objects into long runs of the
#   same shape), so ./test.sh checks the warnings only.
#
#   tools/check-qml.sh                    check the warnings (after the build: it reads the
#                                         module's qmldir, qmltypes and resource lists)
#   tools/check-qml.sh --format           check the warnings and the layout
#   tools/check-qml.sh --update-baseline  write the baseline from the tree's warnings, by category
#
# HALVO_BUILD_DIR names another build folder than build/default.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
baseline=tools/qmllint-baseline.txt
update=0
format_check=0
for arg in "$@"; do
  case "$arg" in
    --update-baseline) update=1 format_check=0 ;;
    --lint-only) format_check=0 ;;
    --format) format_check=1 ;;
    *) echo "usage: tools/check-qml.sh [--format | --lint-only | --update-baseline]" >&2; exit 2 ;;
  esac
done

qt_bins=$(qtpaths6 -query QT_HOST_BINS 2>/dev/null || echo /usr/lib/qt6/bin)
qt_qml=$(qtpaths6 -query QT_INSTALL_QML 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/qml)
qmllint=$qt_bins/qmllint
qmlformat=$qt_bins/qmlformat
if [ ! -x "$qmllint" ] || [ ! -x "$qmlformat" ]; then
  echo "check-qml: no qmllint or qmlformat in $qt_bins (Debian package qt6-declarative-dev-tools)" >&2
  exit 1
fi
build=${HALVO_BUILD_DIR:-build/default}
module=$build/qml/Halvo
if [ ! -f "$module/qmldir" ] || [ ! -f "$module/halvo_app.qmltypes" ]; then
  echo "check-qml: no built QML module in $module: build first (cmake --build --preset default)" >&2
  exit 1
fi
# The resource lists map each source file to its place in the module, so that a file is linted as
# a member of "Halvo" (its own module's singletons and types), not as a loose file.
mapfile -t resources < <(grep -l 'prefix="/qt/qml/Halvo' "$build"/ui/.rcc/*.qrc 2>/dev/null || true)
if [ ${#resources[@]} -eq 0 ]; then
  echo "check-qml: no resource lists of the module in $build/ui/.rcc: configure and build first" >&2
  exit 1
fi
mapfile -t files < <(find ui -name '*.qml' | LC_ALL=C sort)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
args=(--bare -I "$build/qml" -I "$qt_qml")
for r in "${resources[@]}"; do args+=(--resource "$r"); done

# qmllint exits non-zero on any warning: the JSON it writes is what counts.
lint() { # lint OUTPUT.json [level options...]
  local out=$1
  shift
  "$qmllint" "${args[@]}" "$@" --json "$out" "${files[@]}" >/dev/null 2>"$out.err" || true
  if [ ! -s "$out" ]; then
    echo "check-qml: qmllint wrote no result:" >&2
    cat "$out.err" >&2
    exit 1
  fi
}
lint "$work/all.json"

# The categories (qmllint's option, .qmllint.ini's key). The baseline is written by category:
# one run per category at "warning" in .qmllint.ini, with every other category off.
categories="unqualified:UnqualifiedAccess property:UnknownProperty type:TypeError
import:ImportFailure required:RequiredProperty alias:PropertyAlias signal:BadSignalHandler
inheritance-cycle:InheritanceCycle deferred-property-id:DeferredPropertyId deprecated:Deprecated
with:WithStatement plugin:LintPluginWarnings unused-imports:UnusedImports
multiline-strings:MultilineStrings compiler:CompilerWarnings controls-sanity:ControlsSanity
multiple-attached-objects:AttachedPropertyReuse"
if [ $update -eq 1 ]; then
  all_off=()
  for c in $categories; do all_off+=("--${c%%:*}" disable); done
  pids=()
  for c in $categories; do
    if grep -q "^${c#*:}=warning" .qmllint.ini; then
      lint "$work/cat-${c%%:*}.json" "${all_off[@]}" "--${c%%:*}" warning &
      pids+=($!)
    fi
  done
  for p in "${pids[@]}"; do wait "$p"; done
fi

# Each file as tools/format-qml.sh writes it (qmlformat with .qmlformat.ini), but those that
# tools/qmlformat-exclude.txt names.
mapfile -t excluded < <(grep -v -e '^#' -e '^$' tools/qmlformat-exclude.txt | sed 's/[[:space:]].*//')
formatted=()
for f in "${files[@]}"; do
  for x in "${excluded[@]}"; do [ "$f" = "$x" ] && continue 2; done
  formatted+=("$f")
done
unformatted=()
[ $format_check -eq 0 ] || mapfile -t unformatted < <(printf '%s\0' "${formatted[@]}" |
  xargs -0 -r -P 4 -n 1 sh -c '"$0" "$1" 2>/dev/null | cmp -s - "$1" || echo "$1"' "$qmlformat" |
  LC_ALL=C sort)

status=0
python3 - "$root" "$work" "$baseline" "$update" <<'PY' || status=1
import collections, glob, json, os, re, sys

root, work, baseline, update = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4] == "1"
sources = {}

def source_lines(path):
    if path not in sources:
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            sources[path] = f.read().split("\n")
    return sources[path]

def findings(json_path):
    """(key, path, line, column, message) of each warning (or syntax error) qmllint reported."""
    with open(json_path, encoding="utf-8") as f:
        result = json.load(f)
    out = []
    for entry in result["files"]:
        path = os.path.relpath(entry["filename"], root)
        for w in entry["warnings"]:
            if w["type"] == "info":
                continue
            message = w["message"].replace(root + "/", "")
            message = re.sub(r"(\.qml):\d+:\d+", r"\1", message)
            line, column, length = w.get("line", 0), w.get("column", 0), w.get("length", 0)
            text = source_lines(path)[line - 1] if 0 < line <= len(source_lines(path)) else ""
            marked = text[column - 1:column - 1 + length] if column > 0 else ""
            key = f"{path}: {message} [{marked}] :: {text.strip()}".rstrip()
            out.append((key, path, line, column, message))
    return out

current = findings(os.path.join(work, "all.json"))

if update:
    category_of = {}
    for cat_json in sorted(glob.glob(os.path.join(work, "cat-*.json"))):
        category = os.path.basename(cat_json)[4:-5]
        for key, *_ in findings(cat_json):
            category_of.setdefault(key, category)
    groups = collections.defaultdict(list)
    for key, *_ in current:
        groups[category_of.get(key, "other")].append(key)
    with open(os.path.join(root, baseline), "w", encoding="utf-8") as f:
        f.write("# qmllint warnings the QML under ui/ has today, written by tools/check-qml.sh\n"
                "# --update-baseline. tools/check-qml.sh fails on any warning not listed here:\n"
                "# \"FILE: MESSAGE [MARKED TEXT] :: LINE\", once per warning, by category. The goal\n"
                "# is none: fix a warning in the QML and drop its line rather than add one.\n")
        for category in sorted(groups, key=lambda c: (-len(groups[c]), c)):
            f.write(f"\n# {category}: {len(groups[category])}\n")
            f.writelines(k + "\n" for k in sorted(groups[category]))
    print(f"check-qml: wrote {baseline}: {len(current)} warnings; " +
          ", ".join(f"{c} {len(groups[c])}" for c in sorted(groups, key=lambda c: (-len(groups[c]), c))))
    sys.exit(0)

known = collections.Counter()
if os.path.exists(os.path.join(root, baseline)):
    with open(os.path.join(root, baseline), encoding="utf-8") as f:
        known.update(l.rstrip() for l in f if l.strip() and not l.startswith("#"))
now = collections.Counter(key for key, *_ in current)
new = now - known
stale = known - now
if stale:
    print(f"check-qml: {sum(stale.values())} entries of {baseline} no longer occur; "
          "tools/check-qml.sh --update-baseline drops them", file=sys.stderr)
if new:
    print(f"check-qml: qmllint warnings that {baseline} does not hold:", file=sys.stderr)
    shown = []
    for key, extra in new.items():
        # Of equal warnings beyond the baseline's count, the last ones in the file are named.
        shown += sorted((p, l, c, m) for k, p, l, c, m in current if k == key)[-extra:]
    for path, line, column, message in sorted(shown):
        where = f"{path}:{line}:{column}" if line > 0 else path
        print(f"{where}: {message}", file=sys.stderr)
        text = source_lines(path)[line - 1] if 0 < line <= len(source_lines(path)) else ""
        if text.strip():
            print(f"    {text.strip()}", file=sys.stderr)
    sys.exit(1)
PY
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-qml: qmlformat would change these files (run tools/format-qml.sh):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  status=1
fi
exit $status
