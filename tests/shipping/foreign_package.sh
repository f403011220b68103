#!/bin/sh
# The package of another architecture is installed and runs: dpkg installs it, forced past
# the build machine's architecture and past the target's C library, which its database
# does not hold, into a scratch root that holds the target's loader and libraries from
# its cross runtime packages; the installed programs then run in that root, under qemu-user
# through binfmt_misc, and dpkg removes every file again.
# Usage: foreign_package.sh PACKAGE.deb TRIPLET (such as aarch64-linux-gnu); as root.
set -eu
deb=$1 triplet=$2
arch=$(dpkg-architecture -t "$triplet" -qDEB_HOST_ARCH 2>/dev/null)
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] \
    || { echo "$deb: not a package for $arch"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/tmp"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-architecture --force-depends -i "$deb"
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f '${Status} ${Architecture}' nordfalk)" \
    = "install ok installed $arch" ]

# The target's loader where the programs name it, and the libraries they need beside it.
loader=$("$triplet-readelf" -l "$root/usr/bin/nordfalk" \
    | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
mkdir -p "$root$(dirname "$loader")" "$root/lib/$triplet"
cp -L "/usr/$triplet/lib/$(basename "$loader")" "$root$loader"
needed() {
    "$triplet-readelf" -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}
queue=$(for program in "$root"/usr/bin/*; do needed "$program"; done)
while [ -n "$queue" ]; do
    next=
    for library in $queue; do
        [ -e "$root/lib/$triplet/$library" ] && continue
        cp -L "/usr/$triplet/lib/$library" "$root/lib/$triplet/"
        next="$next $(needed "$root/lib/$triplet/$library")"
    done
    queue=$next
done

# A run in a mailbox directory, and the checker on the installed example schedule, with
# the scratch root as the root of the target's files (QEMU_LD_PREFIX).
export QEMU_LD_PREFIX="$root"
"$root/usr/bin/nordfalk" --version
mailbox="$root/srv/mailbox"
mkdir -p "$mailbox"
printf 'BAKE#XX:XX#l\204uft auf %s\r\n' "$arch" > "$mailbox/nordfalk.cfg"
status=0
(cd "$mailbox" && "$root/usr/bin/nordfalk" > console) || status=$?
[ "$status" = 0 ] || { echo "the run ended with status $status"; exit 1; }
printf 'beacon l\204uft auf %s\r\n' "$arch" | cmp - "$mailbox/nordfalk.imp"
LC_ALL=C grep -q "^Decoded line: l.uft auf $arch" "$mailbox/console"
"$root/usr/bin/nordfalk-check" "$root/usr/share/doc/nordfalk/examples/nordfalk.cfg" >/dev/null
unset QEMU_LD_PREFIX

dpkg --root="$root" -r nordfalk
left=$(cd "$root" && find usr/bin usr/share/doc/nordfalk usr/share/man lib/systemd \
    -type f 2>/dev/null || true)
[ -z "$left" ] || { printf 'left after removal:\n%s\n' "$left"; exit 1; }
echo "$deb: installed, ran and removed as $arch"
