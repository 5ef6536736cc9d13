#!/usr/bin/env bash
# Runs every benchmark program of a build and keeps its results.
#   ./bench/run-all.sh BUILD_DIR [extra benchmark flags...]
# Each bench_* program in BUILD_DIR/bin writes BUILD_DIR/bench-results/<name>.json (Google
# Benchmark's JSON; bench_screen writes the same form) and <name>.txt (its console table);
# machine.md describes the machine and summary.md holds every table (bench/summarise.py).
#   CW_BENCH_LARGE=1        adds 10M albums (generated once, about 1.2 GB) and the long runs
#   CW_BENCH_KIND=longtail  uses the long-tail catalogues instead of the classic ones
#   CW_BENCH_DROP_CACHES=1  cold start-ups empty the whole page cache (root), not the files'
#   CW_BENCH_ONLY="a b"     runs only these programs (e.g. "bench_screen")
#   CW_BENCH_GAPS=0|1       only the gap-free catalogues, or only those with 10,000 ranges of
#                           keys missing; by default every program runs on both, the second
#                           time writing <name>-gappy.json and .txt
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

describe_machine() {
    local data="${CW_BENCH_DATA:-$build/bench-data}"
    mkdir -p "$data"
    echo "## Machine"
    echo
    echo "- Date: $(date -u '+%Y-%m-%d %H:%M UTC'); $(uname -sr); $(. /etc/os-release && echo "$PRETTY_NAME")"
    echo "- Processors: $(nproc) ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'))"
    echo "- Memory: $(awk '/MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
    local device
    device=$(df --output=source "$data" | tail -1)
    echo "- Disk holding the catalogues: $device, $(df -h --output=size,avail "$data" | tail -1 | awk '{print $1 " (" $2 " free)"}'), $(findmnt -n -o FSTYPE --target "$data")"
    # What one synchronous 4 KB write costs here: the unit every write-back pays.
    local probe="$data/.dsync-probe"
    local began ended
    began=$(date +%s.%N)
    dd if=/dev/zero of="$probe" bs=4k count=200 oflag=dsync 2>/dev/null
    ended=$(date +%s.%N)
    rm -f "$probe"
    echo "- A synchronous 4 KB write (dd oflag=dsync, 200 of them): $(awk -v a="$began" -v b="$ended" 'BEGIN {printf "%.2f ms", (b - a) * 1000 / 200}') each"
    echo "- SQLite $(sqlite3 --version 2>/dev/null | cut -d' ' -f1 || echo '?'), Qt $(qtpaths6 --qt-version 2>/dev/null || echo '?')"
    echo "- Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
    echo "- Catalogues: ${CW_BENCH_KIND:-classic}; keys: ${gaps_said}; 10M: $([ "${CW_BENCH_LARGE:-}" = 1 ] && echo yes || echo no)"
}
case "${CW_BENCH_GAPS:-both}" in
    0) variants=(""); gaps_said="gap-free" ;;
    1) variants=("-gappy"); gaps_said="10,000 ranges missing" ;;
    *) variants=("" "-gappy"); gaps_said="gap-free, then 10,000 ranges missing (-gappy)" ;;
esac
describe_machine > "$results/machine.md"
cat "$results/machine.md"

status=0
for program in "${programs[@]}"; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    if [ -n "${CW_BENCH_ONLY:-}" ] && [[ " $CW_BENCH_ONLY " != *" $name "* ]]; then
        continue
    fi
    for variant in "${variants[@]}"; do
        gaps=0
        [ -n "$variant" ] && gaps=1
        echo "== $name$variant"
        start=$(date +%s)
        if ! CW_BENCH_GAPS=$gaps "$program" --benchmark_out="$results/$name$variant.json" \
                --benchmark_out_format=json "$@" | tee "$results/$name$variant.txt"; then
            echo "$name$variant failed" >&2
            status=1
        fi
        echo "== $name$variant took $(( $(date +%s) - start )) s"
    done
done
echo "- Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)" >> "$results/machine.md"

if command -v python3 >/dev/null; then
    python3 "$(dirname "$0")/summarise.py" --machine "$results/machine.md" "$results"/bench_*.json \
        > "$results/summary.md"
    echo "Summary: $results/summary.md"
fi
exit $status
