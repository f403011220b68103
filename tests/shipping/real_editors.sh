#!/bin/sh
# The real vim and nano, typed at on a pseudo-terminal (script), edit a schedule through
# nordfalk-edit: the copy is text of the locale, the saved schedule code page 437 with CR LF,
# a character the code page lacks saved as its look-alike and named.
#   real_editors.sh EDIT_PROGRAM SOURCE_DIR   the build's program and the source tree's files
#   real_editors.sh EDIT_PROGRAM installed     the installed program and editor files
set -eu
edit=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") src=$2
# From the build tree a missing editor skips the test (77), saying so; the installed check,
# which CI runs with both editors installed, fails instead.
for tool in script vim nano; do
    if ! command -v $tool >/dev/null; then
        echo "$tool is not installed"
        [ "$src" = installed ] && exit 1
        exit 77
    fi
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/mbox"
printf 'BAKE#XX:00#Sch\224n\r\n' > "$dir/mbox/nordfalk.cfg"
if [ "$src" = installed ]; then
    vim="vim -N -u DEFAULTS -i NONE"
    nanorc=/usr/share/nano/nordfalk.nanorc
    [ -f "$nanorc" ] || { echo "$nanorc is not installed"; exit 1; }
    grep -q '^include "/usr/share/nano/\*.nanorc"' /etc/nanorc \
        || { echo "/etc/nanorc does not include /usr/share/nano/*.nanorc"; exit 1; }
    nano="nano"
else
    vim="vim -N -u DEFAULTS -i NONE --cmd 'set rtp^=$src/editors/vim'"
    nano="nano --rcfile=$src/editors/nano/nordfalk.nanorc"
fi

# Types `keys` (printf format) into `editor` started by nordfalk-edit on a terminal, slowly
# enough for an editor to take each part; the answer of the last part waits for the end.
type_into() {
    editor=$1; shift
    ( sleep 1; for part in "$@"; do printf "$part"; sleep 0.5; done; sleep 2 ) |
        (cd "$dir/mbox" && LC_ALL=C.UTF-8 TERM=xterm EDITOR="$editor" \
            script -qfec "$edit" "$dir/typescript" >/dev/null)
}

# vim: a new last line with an en dash, then :wq.
type_into "$vim" 'Go' 'WALL#XX:30#a \342\200\223 b\033' ':wq\r'
printf 'BAKE#XX:00#Sch\224n\r\nWALL#XX:30#a - b\r\n' | cmp - "$dir/mbox/nordfalk.cfg"
grep -q "line 2, column 14: '–' is not in code page 437: saved as '-'" "$dir/typescript" \
    || { echo "vim: the en dash was not named"; cat "$dir/typescript"; exit 1; }
grep -q 'installed the new schedule' "$dir/typescript"

# nano: a new first line with a euro sign, then ^O Enter (write) and ^X (exit).
type_into "$nano" 'WALL#XX:15#c \342\202\254\r' '\017' '\r' '\030'
printf 'WALL#XX:15#c EUR\r\nBAKE#XX:00#Sch\224n\r\nWALL#XX:30#a - b\r\n' |
    cmp - "$dir/mbox/nordfalk.cfg"
grep -q "line 1, column 14: '€' is not in code page 437: saved as 'EUR'" "$dir/typescript" \
    || { echo "nano: the euro sign was not named"; cat "$dir/typescript"; exit 1; }
if grep -a 'Error in\|nordfalk.nanorc' "$dir/typescript"; then
    echo "nano found fault with the syntax file"; exit 1
fi
ls -A "$dir/mbox" | grep -v '^\.nordfalk-edit\.lock$\|^nordfalk\.cfg$' && {
    echo "left behind in the directory"; exit 1; } || true
echo "vim and nano: edited through nordfalk-edit, saved as code page 437 with CR LF"
