#!/usr/bin/env bash
# Times the optimised program on each workload against cat doing the same reading and
# writing, counts its instructions per input byte (callgrind: repeatable on a busy machine)
# and its peak memory, and prints one table.
#
#   bench/run.sh [WORKDIR]       (WORKDIR defaults to a fresh folder under /tmp)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

need=()
command -v hyperfine >/dev/null || need+=(hyperfine)
command -v valgrind >/dev/null || need+=(valgrind)
[ -x /usr/bin/time ] || need+=(time)
if [ ${#need[@]} -gt 0 ]; then
    apt-get update -q && apt-get install -y -q "${need[@]}"
fi

cmake --preset release >/dev/null
cmake --build --preset release --target nordfalk generate_workloads >/dev/null
nordfalk="$root/build/release/nordfalk"

work=${1:-$(mktemp -d /tmp/nordfalk-bench-XXXXXX)}
mkdir -p "$work"
# Entries meant to stay quiet use an hour twelve hours away from now.
quiet_hour=$(( (10#$(date +%H) + 12) % 24 ))
"$root/build/release/bench/generate_workloads" "$work" "$quiet_hour"

median_ms() { # hyperfine CSV, row $2 (1-based): the median in milliseconds
    awk -F, -v row="$2" 'NR == row + 1 { printf "%.1f", $4 * 1000 }' "$1"
}
peak_kib() {
    ( cd "$1" && /usr/bin/time -f %M "$nordfalk" 2>&1 >/dev/null | tail -n 1 )
}

echo "| workload | bytes | nordfalk median | cat median | ratio to cat | instructions per byte | peak memory |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for w in typical large quiet long long2 send send2; do
    dir="$work/$w"
    bytes=$(stat -c %s "$dir/nordfalk.cfg")
    if [ "$w" = quiet ]; then
        reference="sh -c 'cat nordfalk.cfg > /dev/null'"
    else
        reference="sh -c 'cat nordfalk.cfg > out; cat nordfalk.cfg'"
    fi
    ( cd "$dir" && hyperfine -N --warmup 2 --runs 15 --export-csv "$work/$w.csv" \
        "$nordfalk" "$reference" >/dev/null 2>&1 )
    ours=$(median_ms "$work/$w.csv" 1)
    theirs=$(median_ms "$work/$w.csv" 2)
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    instructions=$( (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
        "$nordfalk" 2>&1 >/dev/null) | awk '/Collected/ { print $4 }')
    per_byte=$(awk -v i="$instructions" -v b="$bytes" 'BEGIN { printf "%.1f", i / b }')
    echo "| $w | $bytes | $ours ms | $theirs ms | $ratio | $per_byte | $(peak_kib "$dir") KiB |"
done

echo
echo "Peak memory, streaming: empty schedule $(peak_kib "$work/empty") KiB," \
     "large $(peak_kib "$work/large") KiB, ten times large $(peak_kib "$work/large10") KiB."
[ $# -ge 1 ] || rm -rf "$work"
