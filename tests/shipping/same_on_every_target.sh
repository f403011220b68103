#!/bin/bash
# The programs of every target do exactly the same: random schedules, the fuzz seeds and
# the example schedule, each at a set of clocks (through the 2038 boundary, a leap day,
# both ends of summer time), run by the release programs of each target in turn in the same
# directory. The import file and every other file written, the console, standard error and
# the exit status of each run, and what the checker says of each schedule, must be the
# same bytes on every target. %M is left out: the free memory differs from run to run.
#
# Usage: same_on_every_target.sh SOURCE_DIR COUNT TARGET...
#   COUNT   random schedules (each run at every clock)
#   TARGET  NAME:PROGRAM_DIR:TEST_CLOCK_LIBRARY[:TARGET_ROOT], TARGET_ROOT for a target
#           that runs under qemu-user (binfmt_misc), such as /usr/aarch64-linux-gnu
set -euo pipefail
source_dir=$1 count=$2
shift 2
targets=("$@")
[ ${#targets[@]} -ge 2 ] || { echo "usage: $0 SOURCE_DIR COUNT TARGET TARGET..."; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/schedules" "$work/results"

# Instants (seconds since the epoch, UTC) and the time zone of each run.
clocks=(
    "915717600.10 UTC"              # 14:00 on a Thursday in 1999
    "946681199.60 Europe/Berlin"    # rounded to 00:00:00 on 1 January 2000, Berlin
    "951782400.00 UTC"              # 29 February 2000
    "1774745999.60 Europe/Berlin"   # rounded into the skipped hour of 29 March 2026
    "1792886400.00 Europe/Berlin"   # 02:00 CET on 25 October 2026: the hour shown twice
    "2147483647.00 UTC"             # the last second of a 32-bit time_t
    "2147483648.00 UTC"             # the first one past it
    "2164226400.00 Europe/Berlin"   # 00:00 CEST on 1 August 2038
    "4294967296.00 UTC"             # past an unsigned 32-bit count, 2106
)

# Random schedules: lines made of the pieces a schedule has, right and wrong, with the
# clocks' own hours and minutes in the slots so that entries fire.
LC_ALL=C awk -v count="$count" -v dir="$work/schedules" 'BEGIN {
    srand(20261225)
    split("BAKE WALL EXEC SEND bake Wall exec send BAKE# # REM BAKEN B", keyword, " ")
    split("XX:XX 14:00 14:XX XX:00 00:00 XX:59 23:59 03:14 03:XX XX:14 01:59 02:30 12:00 " \
          "3:14 14:0 xx:xx 24:00 14-00 XX:XX", slot, " ")
    split("%T %D %E %N %R %t %d %e %n %r %x %% % %Q", placeholder, " ")
    for (n = 1; n <= count; ++n) {
        file = dir "/random" n
        lines = 1 + int(rand() * 12)
        text = ""
        for (l = 0; l < lines; ++l) {
            line = keyword[1 + int(rand() * 13)]
            if (rand() < 0.95) {
                line = line "#" slot[1 + int(rand() * 19)]
                line = line (rand() < 0.9 ? "#" : "")
            }
            words = int(rand() * 8)
            for (w = 0; w < words; ++w) {
                r = rand()
                if (r < 0.3) {
                    line = line placeholder[1 + int(rand() * 14)]
                } else if (r < 0.45) {
                    line = line substr("      @@ @", 1 + int(rand() * 5), 1 + int(rand() * 5))
                } else if (r < 0.55) {
                    line = line "#"
                } else if (r < 0.65) {
                    line = line sprintf("%c", 128 + int(rand() * 128))
                } else if (r < 0.68) {
                    line = line sprintf("%c", int(rand() * 32))
                } else if (r < 0.75) {
                    # Long texts, past the sixteen bytes a vector scan looks at.
                    piece = ""
                    for (k = int(rand() * 40); k > 0; --k) piece = piece "Abend "
                    line = line piece
                } else {
                    line = line substr("Guten Tag Hallo Welt An Alle Sysop", 1 + int(rand() * 20), 1 + int(rand() * 10))
                }
            }
            r = rand()
            text = text line (r < 0.8 ? "\r\n" : r < 0.9 ? "\r" : r < 0.97 ? "\n" : "\r\n\032")
        }
        printf "%s", text > file
        close(file)
    }
}'
for seed in "$source_dir"/fuzz/corpus/*; do
    # A seed is eight bytes of clock and then the schedule; its free memory is left out.
    tail -c +9 "$seed" | LC_ALL=C sed 's/%[Mm]/%X/g' > "$work/schedules/seed-$(basename "$seed")"
done
LC_ALL=C sed 's/%[Mm]/%X/g' "$source_dir/examples/nordfalk.cfg" > "$work/schedules/example"
printf 'BAKE#XX:XX#%%D %%T\r\n' > "$work/schedules/clock"

# One schedule at every clock, on every target in turn, in the same directory: the result
# of each target in a file of its own.
run_case() {
    local schedule=$1 name target dir result clock instant zone label programs library root
    name=$(basename "$schedule")
    dir="$work/run-$name"
    for target in "${targets[@]}"; do
        IFS=: read -r label programs library root <<<"$target"
        result="$work/results/$name.$label"
        : > "$result"
        for clock in "${clocks[@]}"; do
            read -r instant zone <<<"$clock"
            rm -rf "$dir"
            mkdir "$dir"
            cp "$schedule" "$dir/nordfalk.cfg"
            status=0
            (cd "$dir" && env TZ="$zone" LC_ALL=C NORDFALK_TEST_CLOCK="$instant" \
                LD_PRELOAD="$library" ${root:+QEMU_LD_PREFIX=$root} \
                "$programs/nordfalk" > "$work/console.$name" 2> "$work/errors.$name") \
                || status=$?
            {
                echo "== $clock: status $status"
                echo "-- console"; cat "$work/console.$name"
                echo "-- errors"; cat "$work/errors.$name"
                for file in $(cd "$dir" && LC_ALL=C ls -A); do
                    echo "-- $file"; cat "$dir/$file"
                done
            } >> "$result"
        done
        for mode in "" --explain; do
            status=0
            (cd "$dir" && env TZ=Europe/Berlin LC_ALL=C NORDFALK_TEST_CLOCK=2147483648 \
                LD_PRELOAD="$library" ${root:+QEMU_LD_PREFIX=$root} \
                "$programs/nordfalk-check" $mode nordfalk.cfg > "$work/console.$name" \
                2>&1) || status=$?
            { echo "== nordfalk-check $mode: status $status"; cat "$work/console.$name"; } \
                >> "$result"
        done
    done
    rm -rf "$dir"
}
export -f run_case
export work
export targets_text="${targets[*]}"
export clocks_text
clocks_text=$(printf '%s\n' "${clocks[@]}")
ls "$work"/schedules/* | xargs -P "$(nproc)" -I{} bash -c '
    set -euo pipefail
    read -r -a targets <<<"$targets_text"
    mapfile -t clocks <<<"$clocks_text"
    run_case "$1"' _ {}

# Every target against the first.
first=${targets[0]%%:*}
differ=0 runs=0
for schedule in "$work"/schedules/*; do
    name=$(basename "$schedule")
    runs=$((runs + ${#clocks[@]}))
    for target in "${targets[@]:1}"; do
        label=${target%%:*}
        if ! cmp -s "$work/results/$name.$first" "$work/results/$name.$label"; then
            echo "$name: $label differs from $first:"
            diff -a "$work/results/$name.$first" "$work/results/$name.$label" | head -n 20 || true
            differ=1
        fi
    done
done
# Targets whose test clock was passed by would agree on today's date: the runs must have
# seen the clocks chosen here.
for seen in "07.01.1999 14:00" "01.01.2000 00:00" "19.01.2038 03:14" "07.02.2106 06:28"; do
    grep -q "^Decoded line: $seen" "$work/results/clock.$first" \
        || { echo "no run saw $seen on $first"; exit 1; }
done
[ "$differ" = 0 ] || exit 1
echo "$(ls "$work"/schedules | wc -l) schedules, $runs runs and 2 checks of each on" \
    "${#targets[@]} targets: the same files, consoles and statuses everywhere"
