#!/usr/bin/env bash
# Runs every benchmark program of a build and keeps its results.
#   ./bench/run-all.sh BUILD_DIR [extra benchmark flags...]
# Each bench_* program in BUILD_DIR/bin writes BUILD_DIR/bench-results/<name>.json (Google
# Benchmark's JSON) and <name>.txt (its console table); summary.md puts every median beside
# the median of the raw SQLite floor its label names.
set -euo pipefail

build=${1:?usage: $0 BUILD_DIR [benchmark flags...]}
shift
bin="$build/bin"
results="$build/bench-results"
mkdir -p "$results"

shopt -s nullglob
programs=("$bin"/bench_*)
if [ ${#programs[@]} -eq 0 ]; then
    echo "No bench_* programs in $bin; build with: cmake --preset release && cmake --build --preset release" >&2
    exit 1
fi

status=0
for program in "${programs[@]}"; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    echo "== $name"
    if ! "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@" \
            | tee "$results/$name.txt"; then
        echo "$name failed" >&2
        status=1
    fi
done

if command -v python3 >/dev/null; then
    python3 "$(dirname "$0")/summarise.py" "$results"/bench_*.json > "$results/summary.md"
    echo "Summary: $results/summary.md"
fi
exit $status
