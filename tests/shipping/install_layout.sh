#!/bin/sh
# Installing into a staging directory puts every file where a sysop looks for it, the
# manual pages and the changelog compressed, and the service names the program where this
# build installs it. The staged tree stays for the unit checks.
#   install_layout.sh BUILD_DIR PREFIX STAGE
set -eu
build=$1 prefix=$2 stage=$3
rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" >/dev/null
p=${prefix#/}
expected="$p/bin/nordfalk
$p/bin/nordfalk-check
$p/bin/nordfalk-edit
$p/lib/systemd/system/nordfalk-failure-mail@.service
$p/lib/systemd/system/nordfalk@.service
$p/lib/systemd/system/nordfalk@.timer
$p/libexec/nordfalk/nordfalk-failure-mail
$p/share/bash-completion/completions/nordfalk-check
$p/share/bash-completion/completions/nordfalk-edit
$p/share/doc/nordfalk/changelog.gz
$p/share/doc/nordfalk/copyright
$p/share/doc/nordfalk/examples/cron.d/nordfalk
$p/share/doc/nordfalk/examples/nordfalk.cfg
$p/share/man/man1/nordfalk-check.1.gz
$p/share/man/man1/nordfalk-edit.1.gz
$p/share/man/man1/nordfalk.1.gz
$p/share/man/man5/nordfalk.cfg.5.gz
$p/share/nano/nordfalk.nanorc
$p/share/vim/vimfiles/ftdetect/nordfalk.vim
$p/share/vim/vimfiles/ftplugin/nordfalk.vim
$p/share/vim/vimfiles/syntax/nordfalk.vim"
actual=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$actual" != "$expected" ]; then
    printf 'installed:\n%s\nexpected:\n%s\n' "$actual" "$expected"
    exit 1
fi
src=$(dirname "$0")/../..
gzip -dc "$stage/$p/share/man/man1/nordfalk.1.gz" | cmp - "$src/doc/nordfalk.1"
gzip -dc "$stage/$p/share/man/man1/nordfalk-check.1.gz" | cmp - "$src/doc/nordfalk-check.1"
gzip -dc "$stage/$p/share/man/man1/nordfalk-edit.1.gz" | cmp - "$src/doc/nordfalk-edit.1"
gzip -dc "$stage/$p/share/man/man5/nordfalk.cfg.5.gz" | cmp - "$src/doc/nordfalk.cfg.5"
gzip -dc "$stage/$p/share/doc/nordfalk/changelog.gz" | cmp - "$src/packaging/debian/changelog"
grep -qx "ExecStart=$prefix/bin/nordfalk" "$stage/$p/lib/systemd/system/nordfalk@.service"
grep -qx "ExecStart=$prefix/libexec/nordfalk/nordfalk-failure-mail" \
    "$stage/$p/lib/systemd/system/nordfalk-failure-mail@.service"
[ -x "$stage/$p/libexec/nordfalk/nordfalk-failure-mail" ]
"$stage/$p/bin/nordfalk" --version
"$stage/$p/bin/nordfalk-check" --version
"$stage/$p/bin/nordfalk-edit" --version

# Uninstalling removes every file and every folder the install made, and nothing that was
# there before: a folder that was empty then, another package's file.
again=$stage.again
rm -rf "$again"
mkdir -p "$again/$p/bin" "$again/$p/share/doc/other"
echo other > "$again/$p/share/doc/other/file"
before=$(cd "$again" && find . | LC_ALL=C sort)
DESTDIR=$again cmake --install "$build" >/dev/null
DESTDIR=$again cmake --build "$build" --target uninstall >/dev/null
after=$(cd "$again" && find . | LC_ALL=C sort)
if [ "$after" != "$before" ]; then
    printf 'after uninstalling:\n%s\nbefore installing:\n%s\n' "$after" "$before"
    exit 1
fi
rm -rf "$again"
