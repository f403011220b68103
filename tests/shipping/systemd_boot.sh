#!/bin/sh
# The package under a real systemd: a container boots systemd as process 1 on a throw-away
# copy of this machine's root (a tmpfs overlay), the package is installed there, the
# README's steps for the timer are followed word for word, and several instances run across
# two real minute boundaries:
#   /var/lib/mailbox    exactly as the README has it, with a schedule of the test's
#   /home/bbs           /home a mount of its own, the account bbs by the README's drop-in
#   /var/lib/nfmissing  no nordfalk.cfg: the unit fails with 53, the line in the journal
#   /var/lib/nfjournal  the same with the console lines kept (StandardOutput=journal)
#   /var/lib/nfrootowned a nordfalk.imp left by root: 75, the file untouched
#   /var/lib/nflocked   the directory held with flock: 70, the file untouched; its failure
#                       mail sent elsewhere by a drop-in
# Every promise of the README's table of where the console lines and the failures go is
# checked with systemctl, journalctl and the files byte for byte, the expected lines built
# from the minute each unit really ran. Then a run over a large schedule is stopped with
# systemctl stop: it ends by SIGTERM and leaves whole lines only; and a run that waits for
# ever (a FIFO as its schedule) is ended by the service's time limit. Every failed run is
# mailed once, with its own line, by the unit the service's OnFailure= starts, through the
# container's exim4 to root (an alias takes it to an account of the test) or to where the
# drop-in sends it; a good run mails nothing.
# Two controls must fail the same checks, and the test fails unless they do: a /home
# instance with ProtectHome=yes added by a drop-in, and a missing schedule with standard
# error dropped.
# Needs root, systemd-nspawn (systemd-container), overlayfs, nsenter and flock; takes about
# two minutes and removes everything it made, also when a check fails.
#   systemd_boot.sh DEB AUTHOR_ADDRESS
set -eu
deb=$1 address=$2
src=$(cd "$(dirname "$0")/../.." && pwd)
[ "$(id -u)" = 0 ] || { echo "systemd_boot.sh must run as root"; exit 1; }
command -v systemd-nspawn >/dev/null || { echo "systemd-nspawn is not installed"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)

name=nordfalk-ci-$$
base=$(mktemp -d /tmp/nordfalk-boot.XXXXXX)
root=$base/root
nspawn=
init=
nspawn_dir_was_there=
[ ! -d /run/systemd/nspawn ] || nspawn_dir_was_there=yes
cleanup() {
    status=$?
    if [ -n "$nspawn" ] && kill -0 "$nspawn" 2>/dev/null; then
        if [ -n "$init" ]; then
            nsenter -t "$init" -m -u -i -n -p -C -- systemctl poweroff --no-block >/dev/null 2>&1 || true
        else
            kill -TERM "$nspawn" 2>/dev/null || true # nspawn shuts the container down
        fi
        n=0
        while kill -0 "$nspawn" 2>/dev/null && [ $n -lt 30 ]; do
            sleep 1
            n=$((n + 1))
        done
        kill -KILL "$nspawn" 2>/dev/null || true
        wait "$nspawn" 2>/dev/null || true
    fi
    if [ $status != 0 ] && [ -s "$base/console" ]; then
        echo "--- the container's console, last lines:"
        tail -n 20 "$base/console"
    fi
    ! mountpoint -q "$root" || umount "$root"
    ! mountpoint -q "$base" || umount "$base"
    rm -rf "$base"
    # nspawn leaves the propagation directory of the machine behind.
    rm -rf "/run/systemd/nspawn/propagate/$name"
    if [ -z "$nspawn_dir_was_there" ]; then
        rmdir /run/systemd/nspawn/propagate /run/systemd/nspawn/locks /run/systemd/nspawn \
            2>/dev/null || true
    fi
    exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# A throw-away root: this machine's own, with a tmpfs taking every change.
mount -t tmpfs -o mode=755,size=1g nordfalk-ci "$base"
mkdir "$root" "$base/upper" "$base/work"
mount -t overlay -o "lowerdir=/,upperdir=$base/upper,workdir=$base/work" nordfalk-ci "$root"
# Whatever this machine enables (its own services, timers, daemons started from init
# scripts) has no business starting in the container.
for unit in "$root"/etc/systemd/system/*.wants/*; do
    [ -e "$unit" ] || [ -L "$unit" ] || continue
    ln -sf /dev/null "$root/etc/systemd/system/${unit##*/}"
done
for script in "$root"/etc/rc[2345].d/S*; do
    [ -e "$script" ] || continue
    unit=${script##*/S[0-9][0-9]}.service
    [ -e "$root/lib/systemd/system/$unit" ] || [ -e "$root/etc/systemd/system/$unit" ] \
        || ln -sf /dev/null "$root/etc/systemd/system/$unit"
done
mkdir -p "$root/var/tmp/nordfalk-ci"
cp "$deb" "$root/var/tmp/nordfalk-ci/nordfalk.deb"

systemd-nspawn --directory="$root" --boot --register=no --keep-unit --private-network \
    --console=passive --machine="$name" </dev/null >"$base/console" 2>&1 &
nspawn=$!
# Process 1 of the container is the child of nspawn once it has become systemd; systemd
# answers once it is through its start.
n=0
while [ $n -lt 300 ]; do
    kill -0 "$nspawn" 2>/dev/null || { echo "systemd-nspawn ended:"; cat "$base/console"; exit 1; }
    child=$(grep -l "^PPid:[[:space:]]*$nspawn\$" /proc/[0-9]*/status 2>/dev/null | head -n 1 |
        cut -d/ -f3)
    if [ -n "$child" ] && [ "$(cat "/proc/$child/comm" 2>/dev/null)" = systemd ]; then
        init=$child
        state=$(nsenter -t "$init" -m -u -i -n -p -C -- systemctl is-system-running --wait \
            2>/dev/null) || true
        [ "$state" = offline ] || [ -z "$state" ] || break
    fi
    sleep 0.1
    n=$((n + 1))
done
[ -n "$init" ] || { echo "systemd-nspawn started no systemd"; exit 1; }
inside() {
    nsenter -t "$init" -m -u -i -n -p -C -- "$@"
}
if [ "$state" != running ]; then
    echo "systemd in the container is ${state:-not answering}, not running:"
    inside systemctl --failed --no-pager || true
    exit 1
fi
echo "systemd $(inside systemctl --version | sed -n '1s/^systemd //p') is process 1 of the container"

ci=/var/tmp/nordfalk-ci
inside dpkg -i "$ci/nordfalk.deb" >/dev/null
# The accounts the test makes as the README says are made afresh: one this machine has
# already goes, in the throw-away root alone.
for account in mailbox bbs nfroot nfsysop; do
    inside userdel "$account" >/dev/null 2>&1 || true
done
# Failure mail: root's mail reaches the account nfroot by an alias, as the README tells a
# sysop to make it reach them; the account nfsysop gets what a drop-in sends it. The
# transport delivers as the account, from its home.
inside useradd --system --no-create-home --home-dir "$ci" --shell /usr/sbin/nologin nfroot
inside useradd --system --no-create-home --home-dir "$ci" --shell /usr/sbin/nologin nfsysop
inside sh -c 'touch /etc/aliases && sed -i "/^root:/d" /etc/aliases && echo "root: nfroot" >>/etc/aliases'
inside rm -f /var/mail/nfroot /var/mail/nfsysop
# /home a mount of its own, as on most machines that keep it apart.
inside mount -t tmpfs -o mode=755,size=16m home /home

# The commands of the README's steps for the timer, as it shows them.
readme_step() { # N
    awk '/^## Running it every minute/ { on = 1; next } /^## / { on = 0 } on' "$src/README.md" |
        awk -v want="$1" '/^ *```sh$/ { n++; code = 1; next } /^ *```$/ { code = 0; next }
                          code && n == want { sub(/^ +/, ""); print }'
}
step1=$(readme_step 1)
step2=$(readme_step 2)
step3=$(readme_step 3)
case $step3 in
"systemctl enable --now nordfalk@"*) ;;
*) echo "the README's step 3 does not start the timer: $step3"; exit 1 ;;
esac
# The same for another directory and account, as the README says to put yours in their
# place; the account's line is left out where the account exists already.
steps_for() { # DIRECTORY ACCOUNT NEW_ACCOUNT COMMANDS
    printf '%s\n' "$4" | sed -e 's|/var/lib/mailbox|@DIR@|g' -e "s|\\<mailbox\\>|$2|g" -e "s|@DIR@|$1|g" |
        if [ "$3" = yes ]; then cat; else grep -v '^useradd '; fi
}
run_inside() { # COMMANDS
    inside sh -euc "$1" >"$base/step.out" 2>&1 || { cat "$base/step.out"; echo "failed: $1"; exit 1; }
}
# A drop-in as systemctl edit makes it: the text goes where the editor's file asks for it.
cat >"$root$ci/editor" <<'EOF'
#!/bin/sh
sed -i "/^### Anything between here/r $DROPIN" "$1"
EOF
chmod 755 "$root$ci/editor"
edit_unit() { # UNIT DROP-IN-TEXT
    printf '%s\n' "$2" >"$root$ci/dropin"
    inside script -qec "env SYSTEMD_EDITOR=$ci/editor DROPIN=$ci/dropin systemctl edit $1" /dev/null \
        >"$base/step.out" 2>&1 || { cat "$base/step.out"; echo "systemctl edit $1 failed"; exit 1; }
}
unit_of() { # DIRECTORY
    echo "nordfalk@$(inside systemd-escape --path "$1")"
}

# The schedule of the good instances: a beacon and a message every minute, the message's
# pieces with a real free-memory figure, and a slot that never fires. CR LF line ends.
printf '%s\r\n' '# Schedule of the container test' 'BAKE#XX:XX#Es ist %T Uhr am %N, dem %D' \
    'SEND#XX:XX#ALL#7#Zeit %T#Zeile vom %D#Frei %M KB' 'WALL#25:61#nie' >"$root$ci/nordfalk.cfg"
install_schedule() { # DIRECTORY ACCOUNT
    run_inside "install -o $2 -g $2 -m 644 $ci/nordfalk.cfg $1/nordfalk.cfg"
}

# good: the README word for word, then the sysop's own schedule in place of the example.
run_inside "$step1"
listing() { inside ls -la --time-style=full-iso "$1"; }
before=$(listing /var/lib/mailbox)
run_inside "$step2"
[ "$(listing /var/lib/mailbox)" = "$before" ] \
    || { echo "the checker changed /var/lib/mailbox"; listing /var/lib/mailbox; exit 1; }
install_schedule /var/lib/mailbox mailbox

# home: the account bbs, which the service takes from the README's drop-in.
run_inside "$(steps_for /home/bbs bbs yes "$step1")"
run_inside "$(steps_for /home/bbs bbs yes "$step2")"
install_schedule /home/bbs bbs
edit_unit "$(unit_of /home/bbs).service" "[Service]
User=bbs"

# control: the same, with /home hidden from the service.
run_inside "$(steps_for /home/control bbs no "$step1")"
install_schedule /home/control bbs
edit_unit "$(unit_of /home/control).service" "[Service]
User=bbs
ProtectHome=yes"

# missing: the directory, but no schedule in it.
run_inside "$(steps_for /var/lib/nfmissing mailbox no "$step1")"
run_inside "rm /var/lib/nfmissing/nordfalk.cfg"

# quiet (control): no schedule, and standard error dropped.
run_inside "$(steps_for /var/lib/nfquiet mailbox no "$step1")"
run_inside "rm /var/lib/nfquiet/nordfalk.cfg"
edit_unit "$(unit_of /var/lib/nfquiet).service" "[Service]
StandardError=null"

# journal: no schedule, and the console lines kept in the journal by the README's drop-in.
run_inside "$(steps_for /var/lib/nfjournal mailbox no "$step1")"
run_inside "rm /var/lib/nfjournal/nordfalk.cfg"
edit_unit "$(unit_of /var/lib/nfjournal).service" "[Service]
StandardOutput=journal"

# rootowned: the import file of a run once started as root there.
run_inside "$(steps_for /var/lib/nfrootowned mailbox no "$step1")"
install_schedule /var/lib/nfrootowned mailbox
printf 'beacon left by root\r\n' >"$base/left-by-root"
cp "$base/left-by-root" "$root$ci/left-by-root"
run_inside "install -o root -g root -m 644 $ci/left-by-root /var/lib/nfrootowned/nordfalk.imp"

# locked: the mailbox system holds the directory's lock (flock DIR COMMAND) for as long
# as the test runs.
run_inside "$(steps_for /var/lib/nflocked mailbox no "$step1")"
install_schedule /var/lib/nflocked mailbox
printf 'beacon from the last run\r\n' >"$base/last-run"
cp "$base/last-run" "$root$ci/last-run"
run_inside "install -o mailbox -g mailbox -m 644 $ci/last-run /var/lib/nflocked/nordfalk.imp"
edit_unit "nordfalk-failure-mail@$(inside systemd-escape --path /var/lib/nflocked).service" "[Service]
Environment=MAILTO=nfsysop"
run_inside "systemd-run --quiet --unit=nordfalk-ci-holder flock /var/lib/nflocked sleep 600"
n=0
until inside flock -n -E 99 /var/lib/nflocked true >/dev/null 2>&1; [ $? = 99 ]; do
    n=$((n + 1))
    [ $n -lt 50 ] || { echo "flock does not hold /var/lib/nflocked"; exit 1; }
    sleep 0.1
done

# big: a schedule of many firing lines, started by hand and stopped while it runs.
big_lines=4000000
run_inside "$(steps_for /var/lib/nfbig mailbox no "$step1")"
awk -v n=$big_lines 'BEGIN { for (i = 1; i <= n; i++) printf "EXEC#XX:XX#purge %07d\r\n", i }' \
    >"$root$ci/big.cfg"
run_inside "install -o mailbox -g mailbox -m 644 $ci/big.cfg /var/lib/nfbig/nordfalk.cfg"

# stuck: a FIFO as the schedule, which no program writes: the run waits in its open until
# the time limit (a drop-in shortens the service's to 3 seconds) stops it.
run_inside "$(steps_for /var/lib/nfstuck mailbox no "$step1")"
run_inside "rm /var/lib/nfstuck/nordfalk.cfg && mkfifo -m 644 /var/lib/nfstuck/nordfalk.cfg && chown mailbox: /var/lib/nfstuck/nordfalk.cfg"
edit_unit "$(unit_of /var/lib/nfstuck).service" "[Service]
TimeoutStartSec=3s"

dirs="/var/lib/mailbox /home/bbs /home/control /var/lib/nfmissing /var/lib/nfquiet /var/lib/nfjournal
/var/lib/nfrootowned /var/lib/nflocked"
for dir in $dirs; do
    run_inside "$(steps_for "$dir" mailbox no "$step3")"
done
inside systemctl list-timers --no-pager 'nordfalk@*'

# The failure lines the README promises, built from its tables of codes and steps.
readme_row() { # FIRST-CELL: the second cell of the README's table row that starts so
    awk -F'|' -v key="$1" '{ k = $2; gsub(/^ +| +$/, "", k) }
        k == key { v = $3; gsub(/^ +| +$|`/, "", v); print v; exit }' "$src/README.md"
}
failure_line() { # CODE STEP REASON: the reason as the system, or the run, words it
    echo "nordfalk: $(readme_row "$1") (error $1) before the first schedule line: $(readme_row "$2"): $3"
}
# The minute a run started at BOUNDARY stood for, as the container's clock shows it, and
# what a failure before the first schedule line lost of it.
minute_of() { inside env -u TZ date -d "@$1" '+%Y-%m-%d %H:%M'; }
lost_of() { # BOUNDARY
    m=$(minute_of "$1")
    echo "; lost for good: every entry of $m; what they would have written: nordfalk-check --at '$m'"
}
missing_line=$(failure_line 53 0101 "No such file or directory")
rootowned_line=$(failure_line 75 0401 \
    "Permission denied; nordfalk.imp belongs to root; this run is mailbox; as root: chown mailbox nordfalk.imp")
locked_line=$(failure_line 70 0601 "another program holds a lock on it")
grep -qF "$missing_line; lost for good: every entry of " "$src/README.md" \
    || { echo "the README's tables give \"$missing_line\", which its example does not show"; exit 1; }

failed=0
fail() { echo "  FAIL: $*"; failed=$((failed + 1)); }
pass() { echo "  ok: $*"; }
show() { inside systemctl show -P "$2" --timestamp=unix "$1.service"; }
weekday() { # the German name of weekday 1 (Monday) to 7
    echo Montag Dienstag Mittwoch Donnerstag Freitag Samstag Sonntag | cut -d' ' -f"$1"
}
# The files of DIRECTORY, as they lie there.
fetch() { inside cat "$1/$2" >"$base/actual" 2>/dev/null; }
same_file() { # DIRECTORY FILE EXPECTED-FILE
    if ! fetch "$1" "$2"; then
        fail "$1/$2 is missing"
    elif cmp -s "$3" "$base/actual"; then
        pass "$2 holds exactly the expected bytes"
    else
        fail "$1/$2 differs from what was expected:"
        od -c "$base/actual" | head -n 20
        echo "  expected:"
        od -c "$3" | head -n 20
    fi
}
owner_mode() { # DIRECTORY FILE OWNER: the file belongs to OWNER, mode 0644
    got=$(inside stat -c '%U %a' "$1/$2" 2>/dev/null || true)
    [ "$got" = "$3 644" ] && pass "$2 belongs to $3, mode 644" || fail "$2: owner and mode $got, not $3 644"
}
only_files() { # DIRECTORY NAMES
    got=$(inside ls -A "$1" | tr '\n' ' ' | sed 's/ $//')
    [ "$got" = "$2" ] && pass "the directory holds ${2:-nothing}" || fail "$1 holds \"$got\", not \"$2\""
}
# UNIT ran at BOUNDARY, within its second 0 (AccuracySec=1s).
ran_at() { # UNIT BOUNDARY
    start=$(show "$1" ExecMainStartTimestamp)
    start=${start#@}
    if [ "$start" = "$2" ]; then
        pass "started within second 0 of $(date -u -d "@$2" +%H:%M) UTC"
    else
        fail "started at ${start:-no time}, not within the second after $(date -u -d "@$2" '+%H:%M:%S UTC')"
    fi
}
# What systemd logged for UNIT: its own lines, RUNS starts finished, and nothing from the
# program itself unless LINE is given, which it then logged once a run at error priority.
journal_holds() { # UNIT RUNS [LINE]
    done_jobs=$(inside journalctl -q -u "$1.service" _PID=1 JOB_TYPE=start JOB_RESULT=done -o cat |
        wc -l)
    errors=$(inside journalctl -q -p err -u "$1.service" -t nordfalk -o cat)
    every=$(inside journalctl -q -u "$1.service" -t nordfalk -o cat)
    with_comm=$(inside journalctl -q -u "$1.service" _COMM=nordfalk -o cat | wc -l)
    # The program's lines are told by their identifier (SyslogIdentifier=nordfalk): _COMM is
    # missing from the lines of a run that had ended before the journal read them.
    [ "$with_comm" = "$(printf '%s' "$every" | grep -c '')" ] \
        || echo "  note: of these lines only $with_comm carry _COMM=nordfalk"
    if [ $# -lt 3 ]; then
        [ "$done_jobs" = "$2" ] && pass "the journal holds systemd's $2 finished starts" \
            || fail "the journal holds $done_jobs finished starts, not $2"
        [ -z "$every" ] && pass "nothing of the program in the journal" \
            || fail "the program logged: $every"
        all_errors=$(inside journalctl -q -p err -u "$1.service" -o cat)
        [ -z "$all_errors" ] && pass "nothing at error priority" \
            || fail "at error priority: $all_errors"
        return
    fi
    expected=$(for b in $(runs_up_to "$2"); do echo "$3$(lost_of "$b")"; done)
    [ "$errors" = "$expected" ] && pass "the journal holds at error priority, once a run: $3..." \
        || fail "the journal holds at error priority \"$errors\", not \"$expected\""
    [ "$every" = "$errors" ] && pass "and nothing else of the program" \
        || fail "the program logged besides: $every"
}

# The minute boundaries of the first RUNS runs of every instance.
runs_up_to() { # RUNS
    [ "$1" -lt 2 ] && echo "$first" || echo "$first $second"
}

# The exit status of the unit's last run, and what systemctl is-failed says of it.
ended_as() { # UNIT STATUS STATE
    status=$(show "$1" ExecMainStatus)
    [ "$status" = "$2" ] && pass "exit status $2" || fail "exit status $status, not $2"
    state=$(inside systemctl is-failed "$1.service" || true)
    [ "$state" = "$3" ] && pass "the unit is $3" || fail "the unit is $state, not $3"
}

# A good run: exit status 0, the unit not failed, the import file and the message pieces of
# the minute it ran, owned by the account, and only systemd's own lines in the journal.
check_good() { # DIRECTORY ACCOUNT BOUNDARY RUNS
    unit=$(unit_of "$1")
    echo "$unit"
    ran_at "$unit" "$3"
    ended_as "$unit" 0 inactive
    journal_holds "$unit" "$4"
    when=${start:-$3}
    # The local time of the container, as the service has it: without TZ.
    set -- "$@" $(inside env -u TZ date -d "@$when" '+%H:%M %d.%m.%Y %u')
    minute=$5 day=$6 name=$(weekday "$7")
    free=
    if fetch "$1" nordfalk.imp; then
        free=$(sed -n 's/^export -a nf_3\.s02 Frei \([0-9][0-9]*\) KB\r$/\1/p' "$base/actual")
    fi
    available=$(awk '/^MemAvailable:/ { print int($2 * 1024 / 1000) }' /proc/meminfo)
    if [ -n "$free" ] && [ "$free" -gt $((available / 2)) ] && [ "$free" -lt $((available * 2)) ]; then
        pass "%M gave $free, free memory now $available thousand bytes"
    else
        fail "%M gave \"$free\", free memory now $available thousand bytes"
    fi
    printf '%s\r\n' "beacon Es ist $minute Uhr am $name, dem $day" "export -a nf_3.s02 Zeile vom $day" \
        "export -a nf_3.s02 Frei $free KB" "o copy nf_3.s01+nf_3.s02+nf_3.s03 nf_3.imp" "o del nf_3.s01" \
        "o del nf_3.s02" "o del nf_3.s03" "import nf_3.imp" "impdel nordfalk.imp" >"$base/expected"
    same_file "$1" nordfalk.imp "$base/expected"
    printf '%s\r\n' "s ALL #7 Zeit $minute" >"$base/expected"
    same_file "$1" nf_3.s01 "$base/expected"
    printf '%s\r\n' "" "Created by NORDFALK V$version, $address" nnnn "impdel nf_3.imp" >"$base/expected"
    same_file "$1" nf_3.s03 "$base/expected"
    for file in nordfalk.imp nf_3.s01 nf_3.s03; do
        owner_mode "$1" $file "$2"
    done
    only_files "$1" "nf_3.s01 nf_3.s03 nordfalk.cfg nordfalk.imp"
}
# A failed run: the error code as the exit status, the unit failed, the failure line in the
# journal at error priority.
check_failed() { # DIRECTORY BOUNDARY RUNS CODE LINE
    unit=$(unit_of "$1")
    echo "$unit"
    ran_at "$unit" "$2"
    ended_as "$unit" "$4" failed
    journal_holds "$unit" "$3" "$5"
}
# A failed run whose console lines the journal keeps: the banner and the report as plain
# lines, then the failure line, the one line at error priority.
check_console_kept() { # DIRECTORY BOUNDARY RUNS
    unit=$(unit_of "$1")
    echo "$unit (StandardOutput=journal)"
    ran_at "$unit" "$2"
    ended_as "$unit" 53 failed
    errors=$(inside journalctl -q -p err -u "$unit.service" -t nordfalk -o cat)
    lines=$(inside journalctl -q -u "$unit.service" -t nordfalk -o cat | tr -d '\r' | grep -v '^$' || true)
    expected_errors= expected_lines=
    for b in $(runs_up_to "$3"); do
        expected_errors="$expected_errors$missing_line$(lost_of "$b")
"
        expected_lines="${expected_lines}NordFalk V$version von $address
$(readme_row 53) in Modul NORDFALK an Adresse 0000:0101
$missing_line$(lost_of "$b")
"
    done
    [ "$errors" = "${expected_errors%?}" ] && pass "at error priority the failure line alone, once a run" \
        || fail "at error priority: \"$errors\""
    if [ "$lines" = "${expected_lines%?}" ]; then
        pass "the banner, the report, then the failure line, once a run"
    else
        fail "the program's lines in the journal:"
        printf '%s\n' "$lines"
    fi
}
# A control that must fail: CHECK with its arguments must report a failure.
control() { # CHECK ARGUMENTS...
    before=$failed
    "$@" >"$base/control.out"
    sed 's/^/  control: /' "$base/control.out"
    if [ $failed = "$before" ]; then
        failed=$((before + 1))
        echo "  FAIL: the control $2 passed: these checks cannot see its fault"
    else
        failed=$before
        echo "  ok: the control $2 was reported as a failure, as it must be"
    fi
}

# Every instance once a minute: wait until each has run after BOUNDARY.
wait_for_runs() { # BOUNDARY
    until_time=$(($1 + 30))
    while :; do
        late=
        for dir in $dirs; do
            unit=$(unit_of "$dir")
            start=$(show "$unit" ExecMainStartTimestamp)
            start=${start#@}
            active=$(inside systemctl is-active "$unit.service" || true)
            if [ -z "$start" ] || [ "$start" -lt "$1" ] || [ "$active" = activating ]; then
                late=$unit
            fi
        done
        [ -n "$late" ] || return 0
        if [ "$(date +%s)" -ge $until_time ]; then
            echo "$late did not run after $(date -u -d "@$1" +%H:%M:%S)"
            return 0
        fi
        sleep 1
    done
}
check_all() { # BOUNDARY RUNS
    echo "== the runs at $(date -u -d "@$1" +%H:%M) UTC, run $2 of every instance"
    check_good /var/lib/mailbox mailbox "$1" "$2"
    check_good /home/bbs bbs "$1" "$2"
    control check_good /home/control bbs "$1" "$2"
    check_failed /var/lib/nfmissing "$1" "$2" 53 "$missing_line"
    only_files /var/lib/nfmissing ""
    control check_failed /var/lib/nfquiet "$1" "$2" 53 "$missing_line"
    check_console_kept /var/lib/nfjournal "$1" "$2"
    check_failed /var/lib/nfrootowned "$1" "$2" 75 "$rootowned_line"
    same_file /var/lib/nfrootowned nordfalk.imp "$base/left-by-root"
    got=$(inside stat -c %U /var/lib/nfrootowned/nordfalk.imp)
    [ "$got" = root ] && pass "nordfalk.imp still belongs to root" || fail "nordfalk.imp belongs to $got"
    only_files /var/lib/nfrootowned "nordfalk.cfg nordfalk.imp"
    check_failed /var/lib/nflocked "$1" "$2" 70 "$locked_line"
    same_file /var/lib/nflocked nordfalk.imp "$base/last-run"
    owner_mode /var/lib/nflocked nordfalk.imp mailbox
    only_files /var/lib/nflocked "nordfalk.cfg nordfalk.imp"
    echo "systemctl --failed"
    listed=$(inside systemctl list-units --failed --plain --no-legend --no-pager 'nordfalk@*' | cut -d' ' -f1 |
        sort | tr '\n' ' ')
    expected=
    for dir in /home/control /var/lib/nfmissing /var/lib/nfquiet /var/lib/nfjournal /var/lib/nfrootowned \
        /var/lib/nflocked; do
        expected="$expected$(unit_of "$dir").service
"
    done
    expected=$(printf '%s' "$expected" | sort | tr '\n' ' ')
    [ "$listed" = "$expected" ] && pass "lists exactly the failed runs: $listed" \
        || fail "lists \"$listed\", not \"$expected\""
}

now=$(date +%s)
first=$((now - now % 60 + 60))
second=$((first + 60))
echo "== timers enabled at $(date -u -d "@$now" +%H:%M:%S) UTC, waiting for $(date -u -d "@$first" +%H:%M)"
while [ "$(date +%s)" -lt "$first" ]; do sleep 1; done
wait_for_runs $first
check_all $first 1
while [ "$(date +%s)" -lt "$second" ]; do sleep 1; done
wait_for_runs $second
inside systemctl stop 'nordfalk@*.timer'
check_all $second 2

echo "== systemctl stop while a run works through $big_lines firing lines"
big=$(unit_of /var/lib/nfbig)
inside systemctl start --no-block "$big.service"
# Stop it once the import file has its first block, in the run's scratch file: the visible
# file gets its lines when the run puts it in place at its end.
n=0
while [ ! -s "$root/var/lib/nfbig/.nordfalk-run-nordfalk-imp" ] && [ $n -lt 300 ]; do
    sleep 0.01
    n=$((n + 1))
done
inside systemctl stop "$big.service"
echo "$big"
code=$(show "$big" ExecMainCode)
status=$(show "$big" ExecMainStatus)
# 2 is a process killed by a signal, 15 SIGTERM.
[ "$code/$status" = 2/15 ] && pass "the run ended by SIGTERM" \
    || fail "the run ended with code $code, status $status, not by SIGTERM (2/15)"
# A oneshot service ended by a signal has failed, also when systemctl stop sent it: the
# minute's work was cut short, and systemctl --failed shows it.
state=$(inside systemctl is-failed "$big.service" || true)
result=$(show "$big" Result)
[ "$state/$result" = failed/signal ] && pass "the unit failed with result signal" \
    || fail "the unit is $state with result $result, not failed with result signal"
warning=$(inside journalctl -q -u "$big.service" -t nordfalk PRIORITY=4 -o cat)
handled=$(printf '%s\n' "$warning" |
    sed -n 's/^nordfalk: stopped by SIGTERM after schedule line \([0-9][0-9]*\); the lines after it were not handled; .*$/\1/p')
big_start=$(show "$big" ExecMainStartTimestamp)
big_minute=$(minute_of "${big_start#@}")
big_stop_line="nordfalk: stopped by SIGTERM after schedule line $handled; the lines after it were not handled; lost for good: the entries of $big_minute from schedule line $((handled + 1)) on; what they would have written: nordfalk-check --at '$big_minute'"
if [ -n "$handled" ] && [ "$warning" = "$big_stop_line" ]; then
    pass "the journal holds at warning priority: $warning"
else
    fail "the journal holds at warning priority \"$warning\", not the one line of a stop"
fi
every=$(inside journalctl -q -u "$big.service" -t nordfalk -o cat)
[ "$every" = "$warning" ] && pass "and nothing else of the program" || fail "the program logged besides: $every"
# Every line whole and in order, one for each schedule line the run says it handled.
inside cat /var/lib/nfbig/nordfalk.imp >"$base/actual"
whole=$(awk -v handled="${handled:-0}" '
    $0 != sprintf("purge %07d\r", NR) { print "line " NR " is \"" $0 "\""; exit }
    END { if (NR != handled) print NR " lines, not " handled }' "$base/actual")
[ "$(tail -c 2 "$base/actual" | od -An -c | tr -d ' ')" = '\r\n' ] \
    || whole="${whole:-the file} ends in a torn line"
if [ -z "$whole" ] && [ "${handled:-0}" -gt 0 ] && [ "$handled" -lt $big_lines ]; then
    pass "nordfalk.imp holds exactly the $handled whole lines of the lines handled, of $big_lines"
elif [ -z "$whole" ]; then
    fail "the stop came after ${handled:-no} lines of $big_lines: not in the middle of the run"
else
    fail "nordfalk.imp: $whole"
fi
only_files /var/lib/nfbig "nordfalk.cfg nordfalk.imp"

echo "== a run that waits for ever is ended by the service's time limit"
stuck=$(unit_of /var/lib/nfstuck)
inside systemctl start --no-block "$stuck.service"
n=0
while [ "$(inside systemctl is-active "$stuck.service" || true)" != failed ] && [ $n -lt 300 ]; do
    sleep 0.1
    n=$((n + 1))
done
echo "$stuck (TimeoutStartSec=3s by a drop-in)"
result=$(show "$stuck" Result)
code=$(show "$stuck" ExecMainCode)
status=$(show "$stuck" ExecMainStatus)
[ "$result/$code/$status" = timeout/2/15 ] && pass "ended by SIGTERM at its time limit: result timeout" \
    || fail "result $result, code $code, status $status, not timeout by SIGTERM"
stuck_start=$(show "$stuck" ExecMainStartTimestamp)
stuck_minute=$(minute_of "${stuck_start#@}")
stuck_line="nordfalk: stopped by SIGTERM before the first schedule line; no entry was handled; lost for good: every entry of $stuck_minute; what they would have written: nordfalk-check --at '$stuck_minute'"
warning=$(inside journalctl -q -u "$stuck.service" -t nordfalk PRIORITY=4 -o cat)
[ "$warning" = "$stuck_line" ] && pass "the journal holds the stop line at warning priority" \
    || fail "at warning priority \"$warning\", not \"$stuck_line\""
timed_out=$(inside journalctl -q -u "$stuck.service" _PID=1 -o cat | grep -c 'start operation timed out. Terminating.' || true)
[ "$timed_out" = 1 ] && pass "systemd says: start operation timed out. Terminating." \
    || fail "systemd's words on the time limit are not in the journal ($timed_out)"

echo "== failure mail: one a failed run, with its line, where the drop-in sends it"
# The mails of MAILBOX-FILE, one file each in DIRECTORY: mail.1, mail.2, ...
split_mail() { # MAILBOX-FILE DIRECTORY
    rm -rf "$2" && mkdir "$2"
    inside cat "$1" 2>/dev/null | awk -v dir="$2" '/^From /{n++} n {print > (dir "/mail." n)}'
}
# The first body line of every mail of MAILBOX-FILE whose subject names UNIT, in order.
mailed_lines() { # MAILBOX-FILE UNIT
    split_mail "$1" "$base/mails"
    for mail in $(ls "$base/mails" | sort -t. -k2 -n); do
        if grep -qxF "Subject: $2.service failed" "$base/mails/$mail"; then
            sed '1,/^$/d' "$base/mails/$mail" | head -n 1
        fi
    done
}
expect_mails() { # MAILBOX-FILE UNIT EXPECTED-LINES
    got=$(mailed_lines "$1" "$2")
    count=$(printf '%s' "$3" | grep -c '' || true)
    [ "$got" = "$3" ] && pass "$2: $count mails to ${1#/var/mail/}, each with its run's line" \
        || fail "$2: mails to ${1#/var/mail/} hold \"$got\", not \"$3\""
}
# Every failed run's mail is sent within seconds (the one without a line after the wait
# for it): wait until the last expected ones are there.
n=0
# Twelve to root: two runs each of nfmissing, nfjournal, nfrootowned, nfquiet and the
# control, the stopped run and the one at its time limit; two to nfsysop.
until [ "$(inside cat /var/mail/nfroot 2>/dev/null | grep -c '^From ' || true)" -ge 12 ] \
    && [ "$(inside cat /var/mail/nfsysop 2>/dev/null | grep -c '^From ' || true)" -ge 2 ] || [ $n -ge 40 ]; do
    sleep 1
    n=$((n + 1))
done
for dir in /var/lib/nfmissing /var/lib/nfjournal; do
    expect_mails /var/mail/nfroot "$(unit_of $dir)" "$missing_line$(lost_of $first)
$missing_line$(lost_of $second)"
done
expect_mails /var/mail/nfroot "$(unit_of /var/lib/nfrootowned)" "$rootowned_line$(lost_of $first)
$rootowned_line$(lost_of $second)"
expect_mails /var/mail/nfroot "$(unit_of /var/lib/nfquiet)" "The run left no line in the journal (standard error dropped, or killed before it could write one).
The run left no line in the journal (standard error dropped, or killed before it could write one)."
expect_mails /var/mail/nfroot "$big" "$big_stop_line"
expect_mails /var/mail/nfroot "$stuck" "$stuck_line"
expect_mails /var/mail/nfroot "$(unit_of /var/lib/mailbox)" ""
expect_mails /var/mail/nfroot "$(unit_of /home/bbs)" ""
expect_mails /var/mail/nfroot "$(unit_of /var/lib/nflocked)" ""
expect_mails /var/mail/nfsysop "$(unit_of /var/lib/nflocked)" "$locked_line$(lost_of $first)
$locked_line$(lost_of $second)"
total=$(inside cat /var/mail/nfsysop | grep -c '^From ' || true)
[ "$total" = 2 ] && pass "nfsysop got the two mails of the drop-in and nothing else" \
    || fail "nfsysop got $total mails"
mail=$(ls "$base/mails" 2>/dev/null | head -n 1)
# The transport qualifies the address with the machine's name.
[ -n "$mail" ] && grep -q '^To: nfsysop\(@.*\)\{0,1\}$' "$base/mails/$mail" && pass "the mail is addressed as the drop-in says" \
    || fail "the mail of the drop-in is not addressed to nfsysop"

if [ $failed != 0 ]; then
    echo "--- the mail units and the mail transport, last lines:"
    inside journalctl -q --no-pager -u 'nordfalk-failure-mail@*' | tail -n 30
    inside tail -n 20 /var/log/exim4/mainlog /var/log/exim4/paniclog 2>/dev/null || true
fi

echo "== the live sandbox of the service"
score=$(inside systemd-analyze security "$(unit_of /var/lib/mailbox).service" |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
promised=$(sed -n 's/.*`systemd-analyze security` rates it \([0-9.]*\)).*/\1/p' "$src/README.md")
[ -n "$score" ] && [ "$score" = "$promised" ] \
    && pass "systemd-analyze security rates it $score, as the README says" \
    || fail "systemd-analyze security rates it ${score:-nothing}, the README says ${promised:-nothing}"

if [ $failed != 0 ]; then
    echo "$failed checks failed"
    exit 1
fi
echo "every check passed"
