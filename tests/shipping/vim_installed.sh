#!/bin/sh
# The installed vim file type is found by vim as it comes, without further setup: a
# schedule with an umlaut opens as code page 437 and is written back byte for byte.
set -eu
command -v vim >/dev/null || { echo "vim is not installed"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'BAKE#XX:XX#Sch\224nen Abend\r\n# Kommentar' > "$dir/nordfalk.cfg"
cp "$dir/nordfalk.cfg" "$dir/expected"
(cd "$dir" && LC_ALL=C.UTF-8 vim -es -N -u DEFAULTS -i NONE \
    -c 'call writefile([&filetype . " " . &fileencoding], "seen")' -c 'wq' nordfalk.cfg </dev/null)
seen=$(cat "$dir/seen")
[ "$seen" = "nordfalk cp437" ] || { echo "vim read nordfalk.cfg as: $seen"; exit 1; }
cmp "$dir/expected" "$dir/nordfalk.cfg"
echo "vim: nordfalk.cfg opens as $seen and is written back byte for byte"
