#!/bin/sh
# bash completion offers exactly the options each program's --help lists, and the values
# of those that take one.
#   bash_completion.sh SOURCE_DIR PROGRAM_DIR
set -eu
src=$(cd "$1" && pwd) bin=$(cd "$2" && pwd)
lib=/usr/share/bash-completion/bash_completion
[ -f "$lib" ] || { echo "bash-completion is not installed: completion not checked"; exit 77; }
cd "$(mktemp -d)"
trap 'rm -rf "$PWD"' EXIT
# COMPREPLY for the command line `words`, the last word being completed, sorted.
complete_line() {
    PATH="$bin:$PATH" bash -c '
        . "$1"; . "$2"; shift 2
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
        "$(complete -p "$1" | sed "s/.*-F \([^ ]*\) .*/\1/")" "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
        printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort -u' sh "$lib" "$src/packaging/bash-completion/$1" "$@"
}
for program in nordfalk-check nordfalk-edit; do
    listed=$("$bin/$program" --help | sed -n 's/^  \(-[A-Za-z], \)\{0,1\}\(--[a-z-]*\).*/\2/p' | LC_ALL=C sort)
    offered=$(complete_line $program $program --)
    [ "$offered" = "$listed" ] || {
        printf '%s: completion offers\n%s\nbut --help lists\n%s\n' $program "$offered" "$listed"
        exit 1; }
done
[ "$(complete_line nordfalk-check nordfalk-check --at n)" = now ]
[ "$(complete_line nordfalk-edit nordfalk-edit --from c)" = cp437 ]
mkdir mbox
[ "$(complete_line nordfalk-edit nordfalk-edit mb)" = mbox ]
echo "completion: the options of --help, and the values of --at and --from"
