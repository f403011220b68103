#!/bin/sh
# The README's line for scripts that write the schedule works as typed: with the script's
# output in UTF-8 and a umask of 077, the schedule comes out as code page 437 with CR LF,
# mode 0644, and its directory's owner's when root installs it.
#   editing_recipe.sh SOURCE_DIR BINARY_DIR
set -eu
src=$1 bin=$(cd "$2" && pwd)
recipe=$(grep '^make-plan > plan.txt && nordfalk-edit --install ' "$src/README.md" || true)
[ -n "$recipe" ] || { echo "README.md: no line for scripts"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/mbox"
owner=$(id -u)
if [ "$owner" = 0 ] && id nobody >/dev/null 2>&1; then
    chown nobody "$dir/mbox"
    owner=$(id -u nobody)
fi
make_plan() { printf 'BAKE#XX:00#Sch\303\266nen Abend\n# Ende\n'; }
line=$(printf '%s\n' "$recipe" | sed "s|make-plan|make_plan|; s|/var/lib/mailbox|$dir/mbox|")
(cd "$dir" && umask 077 && PATH="$bin:$PATH" LC_ALL=C.UTF-8 && eval "$line")
printf 'BAKE#XX:00#Sch\224nen Abend\r\n# Ende\r\n' | cmp - "$dir/mbox/nordfalk.cfg"
[ "$(stat -c '%u %a' "$dir/mbox/nordfalk.cfg")" = "$owner 644" ] \
    || { stat "$dir/mbox/nordfalk.cfg"; exit 1; }
echo "the README's line for scripts installs the schedule as a run needs it"
