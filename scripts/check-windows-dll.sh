#!/usr/bin/env bash
# Cross-builds KORDEL.DLL (preset windows-x86, mingw-w64 i686) and checks its export table
# against kordel/exports.txt: every one of the names, undecorated, at its ordinal, and nothing
# else. Exits non-zero and names the differences when the table is not exactly that.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

cmake --preset windows-x86 >/dev/null
cmake --build --preset windows-x86 -j "${JOBS:-4}"

dll=build/windows-x86/bin/KORDEL.dll
dump="$(i686-w64-mingw32-objdump -p "$dll")"

# "Export Address Table -- Ordinal Base N", then the name table as "[ index] NAME" with
# ordinal = index + base.
base="$(sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p' <<<"$dump" | head -n1)"
if [[ -z "$base" ]]; then
    echo "check-windows-dll: $dll has no export table" >&2
    exit 1
fi
actual="$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" |
    sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\][[:space:]]*\([^[:space:]]*\).*/\1 \2/p' |
    awk -v base="$base" '{print $1 + base, $2}' | sort -n)"
expected="$(grep -v '^#' kordel/exports.txt | awk 'NF {print $1, $2}' | sort -n)"

if [[ "$actual" != "$expected" ]]; then
    echo "check-windows-dll: the export table of $dll differs from kordel/exports.txt" >&2
    echo "(< expected ordinal and name, > found in the DLL)" >&2
    diff <(echo "$expected") <(echo "$actual") >&2 || true
    exit 1
fi
echo "check-windows-dll: $(wc -l <<<"$actual") exports of $dll match kordel/exports.txt"
