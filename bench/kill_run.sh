#!/usr/bin/env bash
# How often a run killed from outside leaves a torn last line in nordfalk.imp: the
# optimised program on a 50 MB schedule whose every line fires, stopped at random moments
# by SIGKILL (which no program can catch: power loss looks the same) and, for comparison,
# by SIGTERM, SIGINT and SIGHUP, which a run heeds at the next line boundary.
#
#   bench/kill_run.sh [RUNS]     (runs per signal, 200 by default)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-200}
cmake --preset release >/dev/null
cmake --build --preset release --target nordfalk >/dev/null
nordfalk="$root/build/release/nordfalk"

work=$(mktemp -d /tmp/nordfalk-kill-XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"
# 400,000 EXEC lines of about 124 bytes: a cut line would be a different command.
awk 'BEGIN { for (i = 1; i <= 400000; i++) printf "EXEC#XX:XX#cmd %d %0100d\r\n", i, 0 }' \
    > nordfalk.cfg
start=$(date +%s%N)
"$nordfalk" >/dev/null
span=$(( ($(date +%s%N) - start) / 1000 )) # microseconds of a whole run

for signal in KILL TERM INT HUP; do
    torn=0 stopped=0
    for _ in $(seq "$runs"); do
        rm -f nordfalk.imp
        # A background job of a script starts with SIGINT ignored, and the run keeps a
        # signal ignored as it finds it: give it the default back, as a terminal would.
        env --default-signal "$nordfalk" >/dev/null 2>/dev/null &
        pid=$!
        sleep "$(awk -v span="$span" -v r="$RANDOM" 'BEGIN { printf "%.6f", span * r / 32768 / 1e6 }')"
        kill -s "$signal" "$pid" 2>/dev/null || true
        status=0
        wait "$pid" 2>/dev/null || status=$?
        # Only a run that the signal ended, and that had written lines, can hold a torn one.
        [ "$status" -gt 128 ] && [ -s nordfalk.imp ] || continue
        stopped=$((stopped + 1))
        if [ "$(tail -c 2 nordfalk.imp | od -An -tx1 | tr -d ' ')" != 0d0a ]; then
            torn=$((torn + 1))
        fi
    done
    echo "SIG$signal: $torn torn of $stopped runs it ended after lines were written ($runs sent at random moments of a $((span / 1000)) ms run)"
done
