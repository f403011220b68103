#!/bin/sh
# The service and timer in UNIT_DIR pass systemd's own check for an instance (a mailbox
# directory), and the sandbox of the service rates at most 1.5 ("SAFE"). Run on the files as
# installed; when the programs they name are not installed on this machine, PROGRAM (the one
# just built) and FAILURE_MAIL (the script in the sources) stand in for them in a copy,
# since systemd checks that ExecStart can be run.
#   systemd_units.sh UNIT_DIR [PROGRAM FAILURE_MAIL]
set -eu
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing: units not checked"; exit 77; }
units=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
instance=nordfalk@$(systemd-escape --path /var/lib/mailbox)
[ "$instance" = nordfalk@var-lib-mailbox ]
mail=nordfalk-failure-mail@var-lib-mailbox
if [ $# -ge 3 ]; then
    sed "s|^ExecStart=.*|ExecStart=$2|" "$units/nordfalk@.service" > "$scratch/nordfalk@.service"
    cp "$units/nordfalk@.timer" "$scratch/nordfalk@.timer"
    sed "s|^ExecStart=.*|ExecStart=$3|" "$units/nordfalk-failure-mail@.service" \
        > "$scratch/nordfalk-failure-mail@.service"
    units=$scratch
fi
ln -s "$units/nordfalk@.service" "$scratch/$instance.service"
ln -s "$units/nordfalk@.timer" "$scratch/$instance.timer"
ln -s "$units/nordfalk-failure-mail@.service" "$scratch/$mail.service"
# A stuck run is stopped, and killed if need be, before the next minute's start: the
# start limit and the stop limit together stay below a minute less the timer's second.
start=$(sed -n 's/^TimeoutStartSec=\([0-9]*\)s$/\1/p' "$units/nordfalk@.service")
stop=$(sed -n 's/^TimeoutStopSec=\([0-9]*\)s$/\1/p' "$units/nordfalk@.service")
[ -n "$start" ] && [ -n "$stop" ] && [ $((start + stop)) -lt 59 ] \
    || { echo "the service does not bound a run within its minute: ${start:-no} + ${stop:-no} s"; exit 1; }
grep -q '^OnFailure=nordfalk-failure-mail@%i.service$' "$units/nordfalk@.service"
grep -q '^OnCalendar=\*-\*-\* \*:\*:00$' "$units/nordfalk@.timer"
grep -q '^AccuracySec=1s$' "$units/nordfalk@.timer"
grep -q '^Type=oneshot$' "$units/nordfalk@.service"
grep -q '^WorkingDirectory=%f$' "$units/nordfalk@.service"
out=$(cd "$scratch" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no \
    "$scratch/$instance.timer" "$scratch/$instance.service" "$scratch/$mail.service" 2>&1) || { printf '%s\n' "$out"; exit 1; }
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    exit 1
fi
systemd-analyze security --offline=true --threshold=15 "$scratch/$instance.service" > "$scratch/score" \
    || { cat "$scratch/score"; exit 1; }
grep 'Overall exposure level' "$scratch/score"
