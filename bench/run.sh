#!/usr/bin/env bash
# Times the optimised program on each workload against its I/O floor (bench/io_floor.cpp:
# the same reading and exactly the same bytes written, and nothing else), counts
# instructions per schedule line (callgrind: repeatable on a busy machine) and takes the
# peak memory, and prints one table. Then the scaling tables: schedules from 10 to
# 10,000,000 lines, lines from 10 to 32,000 bytes, one SEND entry of 1 to 16,000 fields and
# 1 to 10,000 SEND entries, each with its instructions, what one more line (byte, field,
# entry) costs, and its peak memory.
#
# The program, its floor and cat run in a different order in each round, going through
# all six orders in turn (in one fixed order, whichever ran right after another was
# faster); the ratio of program to floor is taken per round and the table shows the median
# of the ratios, so that a machine that slows down for a while slows down both sides of
# the rounds it touches alike.
#
#   bench/run.sh [WORKDIR]       (WORKDIR defaults to a fresh folder under /tmp)
#   PAIRS=24 bench/run.sh        (rounds per workload, at least 12; 18 by default)
#   NORDFALK=path bench/run.sh   (measure another build of the program, such as an older one)
#   WORKLOADS="typical quiet" bench/run.sh   (only these rows of the main table; "none": none)
#   SCALING="lines length fields entries"    (the scaling tables, all by default; "none")
#   COUNT_UP_TO=1000000 bench/run.sh          (count instructions only on schedules of up to
#                                             that many lines; larger ones get time and memory)
#   FLOOR=plain bench/run.sh     (a floor that writes in place, without the lock, the scratch
#                                files, the sync and the renames: for a build that makes none)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
pairs=${PAIRS:-18}
[ "$pairs" -ge 12 ] || { echo "PAIRS must be at least 12" >&2; exit 2; }
count_up_to=${COUNT_UP_TO:-10000000}

command -v valgrind >/dev/null || { apt-get update -q && apt-get install -y -q valgrind; }

cmake --preset release >/dev/null
cmake --build --preset release --target nordfalk generate_workloads io_floor time_run >/dev/null
nordfalk=${NORDFALK:-$root/build/release/nordfalk}
floor="$root/build/release/bench/io_floor"
time_run="$root/build/release/bench/time_run"
generate="$root/build/release/bench/generate_workloads"
floor_mode=()
[ "${FLOOR:-}" != plain ] || floor_mode=(--plain)

work=${1:-$(mktemp -d /tmp/nordfalk-bench-XXXXXX)}
mkdir -p "$work"
# Entries meant to stay quiet use an hour twelve hours away from now.
quiet_hour=$(( (10#$(date +%H) + 12) % 24 ))

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
instructions() { # callgrind's count of instructions for a command run in folder $1
    local dir=$1; shift
    ( cd "$dir" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null ) |
        awk '/Collected/ { print $4 }'
}
# The state a run starts from. After "o del" the mailbox has deleted the pieces of the
# last run, so the send workloads start without them; send-present keeps them.
prepare() {
    case $1 in
    send | fields-* | entries-*) rm -f "$work/$1"/nf_* ;;
    esac
}
# The six orders of program (a), floor (b) and cat (c), one for each round in turn.
orders=("a b c" "a c b" "b a c" "b c a" "c a b" "c b a")

main_table() {
    "$generate" "$work" "$quiet_hour"
    # The same SEND schedule, run where the pieces of the last run are still on disk.
    rm -rf "$work/send-present" && mkdir "$work/send-present"
    cp "$work/send/nordfalk.cfg" "$work/send-present/"

    echo "| workload | bytes | run median | floor median | ratio (median of rounds) | instructions per line, run | floor | peak memory |"
    echo "|---|---:|---:|---:|---:|---:|---:|---:|"
    cat_notes=()
    for w in $workloads; do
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
          for round in $(seq 0 $((pairs - 1))); do
              # A failing start ends the script (set -e) instead of being timed.
              for side in ${orders[round % 6]}; do
                  prepare "$w"
                  case $side in
                  a) timed=$("$time_run" "$nordfalk"); read -r a memory <<< "$timed" ;;
                  b) timed=$("$time_run" "$floor" "${floor_mode[@]}" "$work/$w.pack"); read -r b _ <<< "$timed" ;;
                  c) timed=$("$time_run" cat nordfalk.cfg); read -r c _ <<< "$timed" ;;
                  esac
              done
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
}

# One schedule of the scaling tables, made, measured and removed: prints its bytes, its
# instructions ("-" when not counted), and the median time (ms) and peak memory (KiB) of
# three runs.
scaling_row() {
    local name=$1 lines=$2 dir="$work/$1" bytes count times
    "$generate" "$work" "$quiet_hour" "$name"
    bytes=$(stat -c %s "$dir/nordfalk.cfg")
    count=-
    if [ "$lines" -le "$count_up_to" ]; then
        prepare "$name"
        count=$(instructions "$dir" "$nordfalk")
    fi
    times=$( cd "$dir"
             for _ in 1 2 3; do prepare "$name"; "$time_run" "$nordfalk"; done )
    echo "$bytes $count $(awk '{ print $1 / 1e6 }' <<< "$times" | median)" \
         "$(awk '{ print $2 }' <<< "$times" | median)"
    rm -rf "$dir"
}

# A table over one kind of schedule, one row per size: each row's instructions for each
# unit (line, field, entry) and the marginal cost, what the units added since the row
# before cost each. Afterwards, how far the marginal costs from 1,000 units up lie apart.
scaling_table() {
    local title=$1 unit=$2 units=$3 kind=$4; shift 4
    local previous_count="" previous_size="" marginals="" peaks=""
    echo
    echo "$title"
    echo
    echo "| $units | bytes | instructions | per $unit | marginal per $unit | peak memory | run median |"
    echo "|---:|---:|---:|---:|---:|---:|---:|"
    for size in "$@"; do
        read -r bytes count ms peak <<< "$(scaling_row "$kind-$size" "$size")"
        local each="-" marginal="-"
        if [ "$count" != - ]; then
            each=$(awk -v i="$count" -v n="$size" 'BEGIN { printf "%.0f", i / n }')
            if [ -n "$previous_count" ]; then
                marginal=$(awk -v i="$count" -v p="$previous_count" -v n="$size" -v m="$previous_size" \
                    'BEGIN { printf "%.1f", (i - p) / (n - m) }')
                [ "$previous_size" -lt 1000 ] || marginals="$marginals $marginal"
            fi
            previous_count=$count
            previous_size=$size
        else
            previous_count=""
        fi
        peaks="$peaks $peak"
        printf '| %s | %d | %s | %s | %s | %d KiB | %.1f ms |\n' "$size" "$bytes" "$count" "$each" \
            "$marginal" "$peak" "$ms"
    done
    echo
    awk -v m="$marginals" -v p="$peaks" -v units="$units" 'BEGIN {
        n = split(m, v, " ")
        if (n > 1) {
            lo = hi = v[1]
            for (i = 2; i <= n; i++) { if (v[i] < lo) lo = v[i]; if (v[i] > hi) hi = v[i] }
            printf "Marginal cost from 1,000 %s up: %.1f to %.1f instructions, %.1f %% apart. ", units, lo, hi, (hi - lo) / lo * 100
        }
        k = split(p, w, " "); lo = hi = w[1]
        for (i = 2; i <= k; i++) { if (w[i] < lo) lo = w[i]; if (w[i] > hi) hi = w[i] }
        printf "Peak memory %d to %d KiB.\n", lo, hi
    }'
}

# Lines of one length: the cost of one more line, and of one more byte, from a schedule of
# n lines to one of 10 n.
length_table() {
    echo
    echo "Lines of 10 to 32,000 bytes: what one more line costs, from a schedule of n lines to one of 10 n (instructions); firing entries, entries for another hour, and comments."
    echo
    echo "| bytes a line | n | firing: per line | per byte | quiet: per line | per byte | comment: per line | per byte | peak memory, 10 n lines |"
    echo "|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
    for length in 10 12 100 1000 10000 32000; do
        local n=100
        [ "$length" -gt 1000 ] || n=1000
        [ "$length" -gt 100 ] || n=10000
        local cells="" peak=0
        for kind in fire quiet comment; do
            if [ "$kind" != comment ] && [ "$length" -lt 12 ]; then
                cells="$cells | - | -" # an entry needs 12 bytes to fire or stay quiet
                continue
            fi
            read -r _ small _ _ <<< "$(scaling_row "$kind-length-$length-$n" "$n")"
            read -r _ big _ big_peak <<< "$(scaling_row "$kind-length-$length-$((10 * n))" "$((10 * n))")"
            [ "$big_peak" -le "$peak" ] || peak=$big_peak
            cells="$cells | $(awk -v a="$small" -v b="$big" -v n="$n" -v l="$length" \
                'BEGIN { m = (b - a) / (9 * n); printf "%.0f | %.2f", m, m / (l + 2) }')"
        done
        echo "| $length | $n$cells | $peak KiB |"
    done
}

workloads=${WORKLOADS:-typical large quiet long send send-present}
[ "$workloads" != none ] || workloads=""
[ -z "$workloads" ] || main_table

for table in ${SCALING:-lines length fields entries}; do
    case $table in
    lines)
        scaling_table "Schedules of 10 to 10,000,000 lines whose every line fires (as large, numbered in eight digits)." \
            line lines fire 10 100 1000 10000 100000 1000000 10000000
        scaling_table "Schedules of 10 to 10,000,000 lines for another hour (as quiet, numbered in eight digits)." \
            line lines quiet 10 100 1000 10000 100000 1000000 10000000 ;;
    length) length_table ;;
    fields)
        scaling_table "One firing SEND entry of 1 to 16,000 one-letter fields." \
            field fields fields 1 10 100 1000 10000 16000 ;;
    entries)
        scaling_table "1 to 10,000 firing SEND entries of six fields (as send)." \
            entry entries entries 1 10 100 1000 10000 ;;
    none) ;;
    *) echo "no scaling table named $table" >&2; exit 2 ;;
    esac
done

echo
echo "Machine: $(nproc) cores, $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)," \
     "load average $(cut -d ' ' -f 1-3 /proc/loadavg), $(uname -sr)."
[ $# -ge 1 ] || rm -rf "$work"
