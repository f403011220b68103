#!/bin/sh
# The service and timer in UNIT_DIR pass systemd's own check for an instance (a mailbox
# directory), and the sandbox of the service rates at most 1.5 ("SAFE"). Run on the files as
# installed; when the program they name is not installed on this machine, PROGRAM (the one
# just built) stands in for it in a copy, since systemd checks that ExecStart can be run.
#   systemd_units.sh UNIT_DIR [PROGRAM]
set -eu
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing: units not checked"; exit 77; }
units=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
instance=nordfalk@$(systemd-escape --path /var/lib/mailbox)
[ "$instance" = nordfalk@var-lib-mailbox ]
if [ $# -ge 2 ]; then
    sed "s|^ExecStart=.*|ExecStart=$2|" "$units/nordfalk@.service" > "$scratch/nordfalk@.service"
    cp "$units/nordfalk@.timer" "$scratch/nordfalk@.timer"
    units=$scratch
fi
ln -s "$units/nordfalk@.service" "$scratch/$instance.service"
ln -s "$units/nordfalk@.timer" "$scratch/$instance.timer"
grep -q '^OnCalendar=\*-\*-\* \*:\*:00$' "$units/nordfalk@.timer"
grep -q '^AccuracySec=1s$' "$units/nordfalk@.timer"
grep -q '^Type=oneshot$' "$units/nordfalk@.service"
grep -q '^WorkingDirectory=%f$' "$units/nordfalk@.service"
out=$(cd "$scratch" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no \
    "$scratch/$instance.timer" "$scratch/$instance.service" 2>&1) || { printf '%s\n' "$out"; exit 1; }
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    exit 1
fi
systemd-analyze security --offline=true --threshold=15 "$scratch/$instance.service" > "$scratch/score" \
    || { cat "$scratch/score"; exit 1; }
grep 'Overall exposure level' "$scratch/score"
