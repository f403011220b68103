#!/bin/sh
# The README and nordfalk(1) show the cron example's job line exactly as the file has it.
#   cron_line.sh SOURCE_DIR
command -v groff >/dev/null || { echo "groff is not installed: manual page not checked"; exit 77; }
set -eu
job=$(grep '^\* \* \* \* \* ' "$1/examples/cron.d/nordfalk")
[ "$(printf '%s\n' "$job" | wc -l)" = 1 ] || { echo "the example has more than one job line"; exit 1; }
grep -qxF "     $job" "$1/README.md" || { echo "README.md does not show: $job"; exit 1; }
groff -man -Tascii -P-cbou -rLL=400n "$1/doc/nordfalk.1" 2>/dev/null | sed 's/^ *//' | grep -qxF "$job" \
    || { echo "nordfalk(1) does not show: $job"; exit 1; }
echo "$job"
