#!/bin/sh
# Installing into a staging directory puts every file where a sysop looks for it.
#   install_layout.sh BUILD_DIR
set -eu
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$1" --prefix "$stage/usr" >/dev/null
expected="usr/bin/nordfalk
usr/bin/nordfalk-check
usr/share/doc/nordfalk/examples/cron.d/nordfalk
usr/share/doc/nordfalk/examples/nordfalk.cfg
usr/share/doc/nordfalk/examples/systemd/nordfalk.service
usr/share/doc/nordfalk/examples/systemd/nordfalk.timer
usr/share/man/man1/nordfalk-check.1
usr/share/man/man1/nordfalk.1"
actual=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    printf 'installed:\n%s\nexpected:\n%s\n' "$actual" "$expected"
    exit 1
fi
"$stage/usr/bin/nordfalk-check" --version
