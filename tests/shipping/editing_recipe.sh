#!/bin/sh
# The README's two lines for editing the schedule in a UTF-8 editor work as typed: with the
# editor left out, a schedule of every byte but the line ends comes back byte for byte.
#   editing_recipe.sh SOURCE_DIR BINARY_DIR
set -eu
src=$1 bin=$(cd "$2" && pwd)
recipe=$(grep -A1 '^  iconv -f CP437 -t UTF-8 nordfalk.cfg > ' "$src/README.md" | sed 's/^  //')
[ "$(printf '%s\n' "$recipe" | wc -l)" = 2 ] || { echo "README.md: no editing recipe"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '# ' > "$dir/nordfalk.cfg"
LC_ALL=C awk 'BEGIN { for (c = 1; c < 256; c++) if (c != 10 && c != 13) printf "%c", c }' \
    </dev/null >> "$dir/nordfalk.cfg"
printf '\r\nBAKE#XX:XX#Sch\224nen Abend\r\n' >> "$dir/nordfalk.cfg"
cp "$dir/nordfalk.cfg" "$dir/expected"
# The editor is the one step left out: "nano nordfalk.utf8" saves what it read.
(cd "$dir" && PATH="$bin:$PATH" && eval "$(printf '%s\n' "$recipe" | sed 's/nano nordfalk.utf8/:/')")
cmp "$dir/expected" "$dir/nordfalk.cfg"
[ "$(ls "$dir")" = "expected
nordfalk.cfg" ] || { echo "left behind:"; ls "$dir"; exit 1; }
