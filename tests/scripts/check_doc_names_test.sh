#!/usr/bin/env bash
# The documents' name check on a small tree of its own: each kind of quoted name it must find gone
# (an identifier, a file, a folder, a wildcard prefix, a part of a qualified name, a name only a
# build folder holds, a span across lines, a link, a layout line) and what it must let pass.
# The real tree is checked by the test TheDocumentsQuoteOnlyNamesThatExist.
# Usage: check_doc_names_test.sh <repository>
set -euo pipefail
check="$1/scripts/check-doc-names"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src/lib" "$work/docs" "$work/scripts" "$work/build-x"
cd "$work"

cat >src/lib/thing.h <<'EOF'
struct TWidgetModel { int m_bFlag; };
void LoadThing();
enum { WM_SERIAL_ERROR, EN_FLUSH };
namespace platform { void Make(); }
EOF
echo 'add_library(thing_lib src/lib/thing.h)' >CMakeLists.txt
echo 'echo' >scripts/run
touch docs/notes.md build-x/CMakeCache.txt
echo 'int LostInBuild;' >build-x/kept.h

good='# lib

`thing.h`, `../lib/thing.h`, `src/lib/`, `LoadThing()`, `TWidgetModel::m_bFlag`, `EN_*`,
`WM_SERIAL_...`, `thing_lib`, `platform::Make`, `bash scripts/run`, `-DFOO_BAR=ON`, `Yes/No`,
`Plain` words, `build/x/y`, `<prog>/x.h`, `~/.thing`, `/dev/ttyACM*`, `thing_<id>_x.deb`,
`written/at/run.time`,
[notes](../../docs/notes.md), [web](https://example.invalid/x), a span `split
LoadThing` across lines.

    src/lib/      a layout line
    bash scripts/run

```
NotChecked gone/inside/fences.h
```'
stale='
`TGone`, `gone.h`, `src/gone/`, `LoadGone()`, `gone_lib`, `CGone`, `WM_GONE_*`,
`platform::Gone`, `LostInBuild`, [bad](nowhere.md), a span `across
LostName` lines.

    src/nothing/  a stale layout line'

expected='src/lib/README.md:17: `TGone` names nothing in the sources
src/lib/README.md:17: `gone.h` is no file of the tree
src/lib/README.md:17: `src/gone/` is no path of the tree
src/lib/README.md:17: `LoadGone` names nothing in the sources
src/lib/README.md:17: `gone_lib` names nothing in the sources
src/lib/README.md:17: `CGone` names nothing in the sources
src/lib/README.md:17: `WM_GONE_...` starts no name in the sources
src/lib/README.md:18: `Gone` names nothing in the sources
src/lib/README.md:18: `LostInBuild` names nothing in the sources
src/lib/README.md:18: `LostName` names nothing in the sources
src/lib/README.md:18: `nowhere.md` is a link to nothing
src/lib/README.md:21: `src/nothing/` is no path of the tree
check-doc-names: 12 quoted name(s) no longer in the sources'

failed=0
printf '%s\n' "$good" >src/lib/README.md
if ! out=$(bash "$check" "$work" 2>&1); then
  echo "FAIL: a document quoting only names that exist was refused:"
  echo "$out"
  failed=1
fi

printf '%s\n%s\n' "$good" "$stale" >src/lib/README.md
if out=$(bash "$check" "$work" 2>&1); then
  echo "FAIL: a document quoting names that are gone passed"
  failed=1
elif [ "$out" != "$expected" ]; then
  echo "FAIL: the check named other faults than expected"
  diff <(echo "$expected") <(echo "$out") || true
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "check-doc-names: every gone name found, every living one passed"
