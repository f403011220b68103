#!/bin/sh
# Every manual page renders without a single warning.
#   manual_pages.sh SOURCE_DIR
command -v groff >/dev/null || { echo "groff is not installed: manual pages not checked"; exit 77; }
status=0
for page in "$1"/doc/*.[1-8]; do
    warnings=$(groff -man -ww -z "$page" 2>&1)
    if [ -n "$warnings" ]; then
        printf '%s\n' "$warnings"
        status=1
    fi
done
exit $status
