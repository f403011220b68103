#!/usr/bin/env bash
# Times the optimised program on each workload against its I/O floor (bench/io_floor.cpp:
# the same reading and exactly the same bytes written, and nothing else), counts
# instructions per schedule line (callgrind: repeatable on a busy machine) and takes the
# peak memory, and prints one table.
#
# The two programs run interleaved, run A, floor B, A, B, ...: the ratio is taken per pair
# and the table shows the median of the ratios, so that a machine that slows down for a
# while slows down both sides of the pairs it touches alike.
#
#   bench/run.sh [WORKDIR]       (WORKDIR defaults to a fresh folder under /tmp)
#   PAIRS=21 bench/run.sh        (pairs per workload, at least 11; 15 by default)
#   NORDFALK=path bench/run.sh   (time another build of the program, such as an older one)
#   WORKLOADS="typical quiet" bench/run.sh   (only these rows)
#   FLOOR=plain bench/run.sh     (a floor that writes in place, without the lock, the scratch
#                                files, the sync and the renames: for a build that makes none)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pairs=${PAIRS:-15}
[ "$pairs" -ge 11 ] || { echo "PAIRS must be at least 11" >&2; exit 2; }

command -v valgrind >/dev/null || { apt-get update -q && apt-get install -y -q valgrind; }

cmake --preset release >/dev/null
cmake --build --preset release --target nordfalk generate_workloads io_floor time_run >/dev/null
nordfalk=${NORDFALK:-$root/build/release/nordfalk}
floor="$root/build/release/bench/io_floor"
time_run="$root/build/release/bench/time_run"
floor_mode=()
[ "${FLOOR:-}" != plain ] || floor_mode=(--plain)

work=${1:-$(mktemp -d /tmp/nordfalk-bench-XXXXXX)}
mkdir -p "$work"
# Entries meant to stay quiet use an hour twelve hours away from now.
quiet_hour=$(( (10#$(date +%H) + 12) % 24 ))
"$root/build/release/bench/generate_workloads" "$work" "$quiet_hour"
# The same SEND schedule, run where the pieces of the last run are still on disk.
rm -rf "$work/send-present" && mkdir "$work/send-present"
cp "$work/send/nordfalk.cfg" "$work/send-present/"

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
instructions() { # callgrind's count of instructions for a command run in folder $1
    local dir=$1; shift
    ( cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null ) |
        awk '/Collected/ { print $4 }'
}
# The state a run starts from. After "o del" the mailbox has deleted the pieces of the
# last run, so the send workload starts without them; send-present keeps them.
prepare() {
    case $1 in
    send) rm -f "$work/send"/nf_* ;;
    esac
}

echo "| workload | bytes | run median | floor median | ratio (median of pairs) | instructions per line, run | floor | peak memory |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
cat_notes=()
for w in ${WORKLOADS:-typical large quiet long send send-present}; do
    dir="$work/$w"
    bytes=$(stat -c %s "$dir/nordfalk.cfg")
    lines=$(wc -l < "$dir/nordfalk.cfg")

    # What one real run writes becomes the floor's output.
    capture="$work/capture-$w"
    rm -rf "$capture" && mkdir "$capture" && cp "$dir/nordfalk.cfg" "$capture/"
    ( cd "$capture" && "$nordfalk" > console.out )
    "$floor" --pack "$capture" "$work/$w.pack"
    rm -rf "$capture"

    ( cd "$dir"
      for _ in 1 2; do
          prepare "$w"; "$nordfalk" > /dev/null
          prepare "$w"; "$floor" "${floor_mode[@]}" "$work/$w.pack" > /dev/null
      done
      : > "$work/$w.times"
      for _ in $(seq "$pairs"); do
          # A failing start ends the script (set -e) instead of being timed.
          prepare "$w"; timed=$("$time_run" "$nordfalk"); read -r a memory <<< "$timed"
          prepare "$w"; timed=$("$time_run" "$floor" "${floor_mode[@]}" "$work/$w.pack"); read -r b _ <<< "$timed"
          prepare "$w"; timed=$("$time_run" cat nordfalk.cfg); read -r c _ <<< "$timed"
          echo "$a $b $c $memory" >> "$work/$w.times"
      done )
    ours=$(awk '{ print $1 / 1e6 }' "$work/$w.times" | median)
    theirs=$(awk '{ print $2 / 1e6 }' "$work/$w.times" | median)
    ratio=$(awk '{ print $1 / $2 }' "$work/$w.times" | median)
    cat_ms=$(awk '{ print $3 / 1e6 }' "$work/$w.times" | median)
    peak=$(awk '{ print $4 }' "$work/$w.times" | median)
    prepare "$w"
    run_i=$(instructions "$dir" "$nordfalk")
    prepare "$w"
    floor_i=$(instructions "$dir" "$floor" "${floor_mode[@]}" "$work/$w.pack")
    printf '| %s | %d | %.1f ms | %.1f ms | %.2f | %.0f | %.0f | %d KiB |\n' "$w" "$bytes" \
        "$ours" "$theirs" "$ratio" "$(awk -v i="$run_i" -v n="$lines" 'BEGIN { print i / n }')" \
        "$(awk -v i="$floor_i" -v n="$lines" 'BEGIN { print i / n }')" "$peak"
    cat_notes+=("$w $(printf '%.1f' "$cat_ms") ms")
done

peak_of() { ( cd "$work/$1" && "$time_run" "$nordfalk" | awk '{ print $2 }' ); }
echo
echo "Peak memory, streaming: empty schedule $(peak_of empty) KiB, large $(peak_of large) KiB," \
     "ten times large $(peak_of large10) KiB."
echo "For scale, cat nordfalk.cfg alone (to /dev/null): $(IFS=,; echo "${cat_notes[*]}" | sed 's/,/, /g')."
echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
     "load average $(cut -d ' ' -f 1-3 /proc/loadavg), $(uname -sr)."
[ $# -ge 1 ] || rm -rf "$work"
