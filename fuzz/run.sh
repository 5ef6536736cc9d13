#!/usr/bin/env bash
# Runs one built libFuzzer target for a while: fuzz/run.sh TARGET SECONDS [libFuzzer flags...]
# Builds nothing (cmake --preset fuzz && cmake --build --preset fuzz first). The corpus grows
# in build-fuzz/fuzz-corpus/TARGET, seeded from fuzz/corpus/TARGET when that exists; a crash
# is written to build-fuzz/fuzz-artifacts/TARGET/ and the script exits non-zero.
set -euo pipefail

if [ $# -lt 2 ]; then
    echo "usage: $0 TARGET SECONDS [libFuzzer flags...]" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${CW_FUZZ_BUILD_DIR:-$root/build-fuzz}
binary=$build/fuzz/$target
if [ ! -x "$binary" ]; then
    echo "$binary is not built; run: cmake --preset fuzz && cmake --build --preset fuzz" >&2
    exit 2
fi

corpus=$build/fuzz-corpus/$target
artifacts=$build/fuzz-artifacts/$target
mkdir -p "$corpus" "$artifacts"
seeds=()
[ -d "$here/corpus/$target" ] && seeds=("$here/corpus/$target")

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$binary" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$@" "$corpus" "${seeds[@]}"
