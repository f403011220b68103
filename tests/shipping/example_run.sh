#!/bin/sh
# The example run ends with what nordfalk-check --explain says about the example schedule
# at the minute the run worked with.
#   example_run.sh SOURCE_DIR NORDFALK NORDFALK_CHECK
set -eu
src=$1 nordfalk=$2 check=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cmake -DNORDFALK="$nordfalk" -DCHECK="$check" -DSCHEDULE="$src/examples/nordfalk.cfg" \
    -DSCRATCH="$dir/run" -P "$src/examples/run_example.cmake" > "$dir/shown" 2>&1
at=$(sed -n "s/^==> nordfalk-check --explain --at '\(.*\)' <==\$/\1/p" "$dir/shown")
[ -n "$at" ] || { echo "the example does not explain the schedule:"; cat "$dir/shown"; exit 1; }
# The first entry fires every minute and shows the run's time (%T).
minute=$(sed -n 's/^Decoded line: NordFalk: es ist \([0-9][0-9]:[0-9][0-9]\) Uhr.*/\1/p' "$dir/shown")
[ "$minute" = "$(echo "$at" | cut -c 12-16)" ] || { echo "run at $minute, explained at $at"; exit 1; }
sed '1,/^==> nordfalk-check --explain/d' "$dir/shown" > "$dir/explained"
(cd "$src/examples" && "$check" --explain --at "$at") | cmp - "$dir/explained"
echo "explained at $at:"
cat "$dir/explained"
