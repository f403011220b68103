#!/bin/sh
# The service and timer pass systemd's own check. The service names the installed program;
# the check runs against the one just built, in a directory of its own.
#   systemd_units.sh SOURCE_DIR NORDFALK_BINARY
set -eu
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing: units not checked"; exit 77; }
units=$(mktemp -d)
trap 'rm -rf "$units"' EXIT
sed -e "s|^ExecStart=.*|ExecStart=$2|" -e "s|^WorkingDirectory=.*|WorkingDirectory=$units|" \
    -e "s|^User=.*|User=root|" "$1/examples/systemd/nordfalk.service" > "$units/nordfalk.service"
cp "$1/examples/systemd/nordfalk.timer" "$units/nordfalk.timer"
grep -q '^OnCalendar=\*-\*-\* \*:\*:00$' "$units/nordfalk.timer"
grep -q '^AccuracySec=1s$' "$units/nordfalk.timer"
grep -q '^Type=oneshot$' "$units/nordfalk.service"
out=$(cd "$units" && SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no \
    "$units/nordfalk.timer" "$units/nordfalk.service" 2>&1) || { printf '%s\n' "$out"; exit 1; }
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    exit 1
fi
