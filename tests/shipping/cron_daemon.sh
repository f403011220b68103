#!/bin/sh
# A real cron daemon runs the shipped cron line, as installed, for an account of its own,
# in three mailbox directories: a good one, whose nordfalk.imp must hold the entries of the
# minute the run was started in and whose run mails nothing; one whose nordfalk.imp belongs
# to root (the run, as the account, fails with 75); one without nordfalk.cfg (53); one
# whose directory the mailbox system holds with flock while it reads nordfalk.imp (70, and
# the file stays as it is). cron mails what a job writes to MAILTO, which the example sets to
# root; the test points it at an account of a sysop of its own, as the example tells the
# sysop to: exactly the one line of each failed run reaches that account, and nothing the
# account that runs the job.
# Needs root, Debian's cron with a mail transport (exim4, which delivers into
# /var/mail/ACCOUNT) and the installed package; waits for at most two minute boundaries and
# leaves nothing behind.
#   cron_daemon.sh [EXAMPLE]   (default: the installed cron example)
set -eu
example=${1:-/usr/share/doc/nordfalk/examples/cron.d/nordfalk}
account=nfcronci
sysop=nfcronop
entry=/etc/cron.d/nordfalk-ci
mailbox=/var/mail/$sysop
unread=/var/mail/$account
[ "$(id -u)" = 0 ] || { echo "cron_daemon.sh must run as root"; exit 1; }
command -v cron >/dev/null || { echo "cron is not installed"; exit 1; }
[ -x /usr/sbin/sendmail ] || { echo "no mail transport is installed"; exit 1; }
if [ -s /run/crond.pid ] && kill -0 "$(cat /run/crond.pid)" 2>/dev/null; then
    echo "a cron daemon is running already"
    exit 1
fi

base=$(mktemp -d /var/tmp/nordfalk-cron.XXXXXX)
cron_pid=
holder=
cleanup() {
    [ -z "$holder" ] || kill "$holder" 2>/dev/null || true
    [ -z "$cron_pid" ] || kill "$cron_pid" 2>/dev/null || true
    [ -z "$cron_pid" ] || wait "$cron_pid" 2>/dev/null || true
    [ -z "$cron_pid" ] || rm -f /run/crond.pid
    rm -f "$entry" "$mailbox" "$unread"
    userdel "$account" 2>/dev/null || true
    userdel "$sysop" 2>/dev/null || true
    rm -rf "$base"
}
trap cleanup EXIT
chmod 755 "$base"
useradd --system --no-create-home --home-dir "$base" --shell /usr/sbin/nologin "$account"
useradd --system --no-create-home --home-dir "$base" --shell /usr/sbin/nologin "$sysop"
mkdir "$base/good" "$base/rootowned" "$base/missing" "$base/busy" "$base/mail"
rm -f "$mailbox" "$unread"
printf 'BAKE#XX:XX#Es ist %%T Uhr\r\n' > "$base/good/nordfalk.cfg"
cp "$base/good/nordfalk.cfg" "$base/rootowned/nordfalk.cfg"
cp "$base/good/nordfalk.cfg" "$base/busy/nordfalk.cfg"
printf 'beacon still being read\r\n' > "$base/busy/nordfalk.imp"
chown -R "$account:" "$base/good" "$base/rootowned" "$base/missing" "$base/busy"
# The import file of a run once started as root in that directory.
printf 'beacon left by root\r\n' > "$base/rootowned/nordfalk.imp"
chown root:root "$base/rootowned/nordfalk.imp"
chmod 644 "$base/rootowned/nordfalk.imp"

# The example's environment lines, with MAILTO changed as the example tells the sysop to,
# and its job line once per directory, with only the account and the directory changed.
grep -qx 'MAILTO=root' "$example" || { echo "the example sends failures nowhere: no MAILTO=root"; exit 1; }
job=$(grep -v '^#' "$example" | grep ' mailbox cd /var/lib/mailbox ')
{
    grep -v '^#' "$example" | grep -v ' mailbox cd /var/lib/mailbox ' | sed "s/^MAILTO=root\$/MAILTO=$sysop/"
    for dir in good rootowned missing busy; do
        printf '%s\n' "$job" | sed "s| mailbox cd /var/lib/mailbox | $account cd $base/$dir |"
    done
} > "$entry"
chmod 644 "$entry"
cat "$entry"

# The mailbox system at work on the import file under the directory's lock, as the README
# tells it to keep runs off. (flock on a descriptor of this shell, so that killing it ends
# the lock too.)
sh -c 'exec 9<"$1" && flock 9 && exec sleep 300' sh "$base/busy" &
holder=$!
cron -f &
cron_pid=$!
# cron runs the jobs of a minute at its start: two boundaries at the most, then the runs.
now=$(date +%s)
deadline=$((now - now % 60 + 120 + 20))
mails() { cat "$mailbox" 2>/dev/null | grep -c '^From ' || true; }
while [ "$(date +%s)" -lt "$deadline" ]; do
    if [ -s "$base/good/nordfalk.imp" ] && [ "$(mails)" -ge 3 ]; then
        break
    fi
    sleep 1
done
sleep 3 # a mail of the good run, if there were one, would be there by now
kill "$cron_pid"
wait "$cron_pid" 2>/dev/null || true
rm -f /run/crond.pid
cron_pid=

# One file a mail.
[ ! -f "$mailbox" ] || awk -v dir="$base/mail" '/^From /{n++} {print > (dir "/mail." n)}' "$mailbox"
status=0
minute=$(date -r "$base/good/nordfalk.imp" +%H:%M)
if printf 'beacon Es ist %s Uhr\r\n' "$minute" | cmp -s - "$base/good/nordfalk.imp"; then
    echo "good run: nordfalk.imp holds the entry of $minute, written $(stat -c %y "$base/good/nordfalk.imp")"
else
    echo "good run: nordfalk.imp does not hold the entry of $minute:"
    od -c "$base/good/nordfalk.imp" || true
    status=1
fi
# Every failed run lost the whole minute the good run stood for, which the line names as
# the checker's --at takes it.
at=$(date -r "$base/good/nordfalk.imp" '+%Y-%m-%d %H:%M')
lost="; lost for good: every entry of $at; what they would have written: nordfalk-check --at '$at'"
expect_mail() { # DIRECTORY LINE
    found=
    for mail in "$base"/mail/mail.*; do
        [ -f "$mail" ] || continue
        if grep -q "cd $base/$1 " "$mail"; then
            found=$mail
        fi
    done
    if [ -z "$found" ]; then
        echo "$1: no mail"
        status=1
        return
    fi
    body=$(sed '1,/^$/d' "$found")
    if [ "$body" = "$2" ]; then
        echo "$1: mailed exactly: $body"
    else
        printf '%s: mailed something else:\n' "$1"
        cat "$found"
        status=1
    fi
    rm -f "$found"
}
expect_mail rootowned "nordfalk: Pfad-/Datei-Zugriffsfehler (error 75) before the first schedule line: creating nordfalk.imp: Permission denied; nordfalk.imp belongs to root; this run is $account; as root: chown $account nordfalk.imp$lost"
expect_mail missing "nordfalk: Datei nicht gefunden (error 53) before the first schedule line: opening nordfalk.cfg: No such file or directory$lost"
expect_mail busy "nordfalk: Zugriff nicht gestattet (error 70) before the first schedule line: locking the directory: another program holds a lock on it$lost"
printf 'beacon still being read\r\n' | cmp - "$base/busy/nordfalk.imp" || { echo "busy: a run despite the lock"; status=1; }
if [ -n "$(ls "$base/mail")" ]; then
    echo "more mail than the failures:"
    cat "$base"/mail/*
    status=1
fi
if [ -e "$unread" ]; then
    echo "mail went to the account that runs the job, not to MAILTO:"
    cat "$unread"
    status=1
fi
printf 'beacon left by root\r\n' | cmp - "$base/rootowned/nordfalk.imp" || status=1
exit $status
