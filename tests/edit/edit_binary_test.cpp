// nordfalk-edit as a sysop uses it: the built program on a real mailbox directory, editors
// that are scripts, answers typed from a file, and the files on disk compared byte for byte.
#include "support/look_alike.hpp"
#include "support/mailbox_account.hpp"
#include "support/run_binary.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

// Uses lstat, so a link is described itself and not the file it points to. A failed call is
// recorded without ending the test, and the caller then gets the zeroed struct. The keyword struct
// is needed in the return type because a function named stat hides the type.
struct stat statusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path << ": " << std::strerror(errno);
    return status;
}

// The mailbox is a subdirectory of the scratch directory. Scripts, typed answers and marker files
// lie beside it, so a listing of the mailbox shows only the schedule and what the tool itself left
// there.
class EditTool : public ::testing::Test {
  protected:
    // Makes the mailbox empty: a test that wants an existing schedule writes it first. A fatal
    // failure here keeps the test body from running.
    void SetUp() override {
        directory = scratch.file("mbox");
        ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
        schedule = directory + "/nordfalk.cfg";
    }

    // An editor: a shell script that gets the copy's path as $1.
    std::string editor(const std::string& name, const std::string& body) {
        // With set -e the first failing command ends the script with its status, so a broken step
        // shows up as a failed editor and not as an odd edit.
        const std::string path = scratch.file(name);
        writeBytes(path, "#!/bin/sh\nset -e\n" + body + "\n");
        EXPECT_EQ(::chmod(path.c_str(), 0755), 0);
        return path;
    }

    // nordfalk-edit in a UTF-8 locale with `editorPath` as EDITOR and `answers` typed.
    RunResult edit(const std::string& arguments, const std::string& editorPath = "false",
                   const std::string& answers = "", const std::string& more = "") {
        // With no answers the file is empty, and a question the tool asks meets end of file at
        // once. The default editor, false, fails if it is started, which suits calls such as
        // --install and --list.
        writeBytes(scratch.file("answers"), answers);
        RunOptions options;
        options.time = at1400;
        options.arguments = arguments;
        // nordfalk-edit reads no clock, and the editors it starts are programs of the build
        // machine, which under qemu-user would see a preload of the target's.
        options.testClock = false;
        // Shell text for the run's surroundings. `more` comes last, so it can override what is set
        // before it, as "export LC_ALL=C" does in a later test. The paths stand in single quotes
        // and so must not contain one.
        options.limits = "export LC_ALL=C.UTF-8; unset VISUAL; export EDITOR='" + editorPath +
                         "'; exec < '" + scratch.file("answers") + "'\n" + more;
        return runProgram(NORDFALK_EDIT_BINARY, directory, options);
    }

    ScratchDirectory scratch;
    std::string directory;
    std::string schedule;
};

TEST_F(EditTool, AsRootWithUmask077TheSavedScheduleIsTheMailboxAccountsInCodePage437) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to edit in a directory of another account, as CI has";
    }
    // The account has to differ from the root that runs the tool, or a schedule left with the
    // saver's own user and group would pass too.
    const MailboxAccount account = mailboxAccount();
    ASSERT_FALSE(account.name.empty()) << "no account mailbox or nobody";
    ASSERT_EQ(::chown(directory.c_str(), account.user, account.group), 0);
    // A new schedule: typed in UTF-8, with an umlaut, an en dash and a euro sign.
    const std::string typed = "BAKE#XX:00#Sch\xC3\xB6nen Tag \xE2\x80\x93 5 \xE2\x82\xAC";
    const std::string writer = editor("write", "printf '%s\\n# Ende\\n' '" + typed + "' > \"$1\"");
    RunResult result = edit("", writer, "", "umask 077");
    EXPECT_EQ(result.status, 0) << result.errors;
    const std::string expected = "BAKE#XX:00#Sch\x94nen Tag " + lookAlike("\xE2\x80\x93") + " 5 " +
                                 lookAlike("\xE2\x82\xAC") + "\r\n# Ende\r\n";
    EXPECT_EQ(readBytes(schedule), expected);
    struct stat status = statusOf(schedule);
    EXPECT_EQ(status.st_uid, account.user);
    EXPECT_EQ(status.st_gid, account.group);
    // The mask drops the file type bits. Under umask 077 a plainly created file would end up as
    // 0600, so 0644 shows that the mode is set regardless of the umask.
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    // Each character the code page lacks is listed where it stood.
    EXPECT_NE(result.errors.find("line 1, column 24: '\xE2\x80\x93' is not in code page 437: "
                                 "saved as '" +
                                 lookAlike("\xE2\x80\x93") + "'\n"),
              std::string::npos)
        << result.errors;
    // Columns count characters, not bytes. The prefix BAKE#XX:00# fills 1 to 11, the text up to
    // the dash 12 to 23, the dash is 24 and the euro sign 28. Counted in bytes the euro sign would
    // be at 31, as the umlaut takes two bytes and the dash three.
    EXPECT_NE(result.errors.find("line 1, column 28: '\xE2\x82\xAC' is not in code page 437: "
                                 "saved as '" +
                                 lookAlike("\xE2\x82\xAC") + "'\n"),
              std::string::npos)
        << result.errors;
    // An existing schedule keeps its owner, group and mode, and its own last-line ending.
    ASSERT_EQ(::chmod(schedule.c_str(), 0640), 0);
    // The replacement is made beside the schedule and renamed over it. Group 0 and mode 0640 are
    // chosen to differ from the account's group and the 0644 of a new schedule, so the checks
    // below can tell kept values from defaults.
    writeBytes(schedule + ".tmp", "BAKE#XX:00#alt");
    ASSERT_EQ(::chown((schedule + ".tmp").c_str(), account.user, 0), 0);
    ASSERT_EQ(::chmod((schedule + ".tmp").c_str(), 0640), 0);
    ASSERT_EQ(::rename((schedule + ".tmp").c_str(), schedule.c_str()), 0);
    // sed -i writes a new file and renames it over the copy, so this also covers an editor that
    // replaces the file: the tool has to read the result by its path, not through a descriptor
    // opened earlier.
    const std::string changer = editor("change", "sed -i 's/alt/neu/' \"$1\"");
    result = edit("", changer, "", "umask 077");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#neu");
    status = statusOf(schedule);
    EXPECT_EQ(status.st_uid, account.user);
    EXPECT_EQ(status.st_gid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    // Nothing of the save is left: only the schedule and the editors' lock.
    EXPECT_EQ(listDirectory(directory),
              (std::vector<std::string>{".nordfalk-edit.lock", "nordfalk.cfg"}));
}

TEST_F(EditTool, TheCopyIsTheScheduleInTheLocalesSetWithPlainLineEnds) {
    writeBytes(schedule, "BAKE#XX:00#Sch\x94nen Abend\r\n# Kommentar");
    // The script carries the copy's text and base name out to the scratch directory, where the
    // test can read them after the tool has finished.
    const std::string keep =
        editor("keep", "cp \"$1\" '" + scratch.file("seen") + "'; basename \"$1\" > '" +
                           scratch.file("name") + "'");
    RunResult result = edit("", keep);
    // Byte 0x94 has become the two UTF-8 bytes of the umlaut and CR LF a plain LF, while the last
    // line still has no line end.
    EXPECT_EQ(readBytes(scratch.file("seen")), "BAKE#XX:00#Sch\xC3\xB6nen Abend\n# Kommentar");
    EXPECT_EQ(readBytes(scratch.file("name")), "nordfalk.cfg.edit\n");
    // Unchanged: nothing written, the same file as before.
    const ino_t before = statusOf(schedule).st_ino;
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "nordfalk-edit: no changes made to ./nordfalk.cfg\n");
    EXPECT_EQ(statusOf(schedule).st_ino, before);
    // An editor that gives the last line the line end it lacked changed nothing either.
    result = edit("", editor("eol", "printf '\\n' >> \"$1\""));
    EXPECT_EQ(result.errors, "nordfalk-edit: no changes made to ./nordfalk.cfg\n");
    // --list shows the same text.
    result = edit("--list");
    EXPECT_EQ(result.console, "BAKE#XX:00#Sch\xC3\xB6nen Abend\n# Kommentar");
    EXPECT_EQ(result.status, 0);
}

TEST_F(EditTool, TheLintLoopAsksWhatNowAndDoesWhatIsAnswered) {
    const std::string good = "BAKE#XX:00#gut\r\n";
    writeBytes(schedule, good);
    // The first edit leaves an entry too short for a slot; the second mends it.
    const std::string counter = scratch.file("count");
    // Each editor start is a new process, so the file `counter` carries the state: the first start
    // creates it and writes the bad entry, later starts find it and write the good one.
    const std::string twice = editor(
        "twice", "if [ -e '" + counter + "' ]; then printf 'BAKE#XX:30#besser\\n' > \"$1\"; " +
                     "else touch '" + counter + "'; printf 'BAKE#12:00\\n' > \"$1\"; fi");
    const std::string whatNow = "What now? (e)dit again, e(x)it without saving, (s)ave anyway: ";
    struct Case {
        std::string answers;
        int status;
        std::string saved;
        std::size_t questions;
    };
    // "?" is no valid answer, so the question comes a second time before "s" saves the entry
    // despite its error. After "e" the second edit is free of errors and is saved without another
    // question.
    const Case cases[] = {
        {"x\n", 1, good, 1},
        {"", 1, good, 1}, // no answer at all: nothing saved
        {"?\ns\n", 0, "BAKE#12:00\r\n", 2},
        {"e\n", 0, "BAKE#XX:30#besser\r\n", 1},
    };
    // Both the schedule and the counter are reset for each case. Otherwise a case would start from
    // the last one's saved bytes, and the script would go straight to its second branch.
    for (const Case& c : cases) {
        writeBytes(schedule, good);
        ::unlink(counter.c_str());
        RunResult result = edit("", twice, c.answers);
        EXPECT_EQ(result.status, c.status) << c.answers;
        EXPECT_EQ(readBytes(schedule), c.saved) << c.answers;
        // In BAKE#12:00 the slot starts after the # in column 5, hence column 6. It has only the
        // five characters 12:00 and lacks the closing # of HH:MM#.
        EXPECT_NE(result.console.find("./nordfalk.cfg:1:6: error: entry too short"),
                  std::string::npos)
            << result.console;
        std::size_t asked = 0;
        // The prompt goes to the error stream, and each search starts one past the last hit, so
        // every occurrence is counted once.
        for (std::size_t p = result.errors.find(whatNow); p != std::string::npos;
             p = result.errors.find(whatNow, p + 1)) {
            ++asked;
        }
        EXPECT_EQ(asked, c.questions) << c.answers << result.errors;
    }
    // Edited again and left as it was, the copy is asked about again, not taken as unchanged.
    writeBytes(schedule, good);
    ::unlink(counter.c_str());
    // Only the first start writes the bad entry. Later starts leave the copy untouched, which
    // makes the second edit one without changes.
    const std::string once =
        editor("once", "[ -e '" + counter + "' ] || printf 'BAKE#12:00\\n' > \"$1\"; touch '" +
                           counter + "'");
    RunResult again = edit("", once, "e\nx\n");
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(readBytes(schedule), good);
    // Looks for a second prompt after the first. If there was none at all, npos + 1 wraps to 0 and
    // the search from the start fails again, so the check still fails as it should.
    EXPECT_EQ(again.errors.find(whatNow, again.errors.find(whatNow) + 1) != std::string::npos, true)
        << again.errors;
    // Warnings alone are shown and the schedule is saved.
    RunResult result = edit("", editor("warn", "printf 'BAKE#25:00#nie\\n' > \"$1\""));
    // No answers were given, and a lint question without an answer ends with status 1, so status 0
    // also shows that warnings raise no question.
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.console.find("warning: time slot '25:00#' never matches"), std::string::npos)
        << result.console;
    EXPECT_EQ(readBytes(schedule), "BAKE#25:00#nie\r\n");
}

TEST_F(EditTool, AnEditorThatFailsSavesNothing) {
    writeBytes(schedule, "BAKE#XX:00#alt\r\n");
    // The script changes the copy before it fails, so there is an edit that could wrongly be
    // saved.
    const std::string failing = editor("fail", "printf 'BAKE#XX:00#neu\\n' > \"$1\"; exit 3");
    RunResult result = edit("", failing);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors,
              "nordfalk-edit: the editor (" + failing + ") exited with status 3: nothing saved\n");
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#alt\r\n");
    // Not even .nordfalk-edit.lock is there, unlike after the successful saves in the other tests.
    EXPECT_EQ(listDirectory(directory), (std::vector<std::string>{"nordfalk.cfg"}));
}

TEST_F(EditTool, AScheduleChangedDuringTheEditIsNotOverwritten) {
    writeBytes(schedule, "BAKE#XX:00#alt\r\n");
    // Another editor saves while this one is open.
    const std::string racing =
        editor("race", "printf 'BAKE#XX:00#von anderen\\r\\n' > '" + schedule + "'\n" +
                           "printf 'BAKE#XX:00#meins\\n' > \"$1\"");
    // The schedule on disk is no longer the one the copy was made from when the editor returns, so
    // saving "meins" would wipe out the other change.
    RunResult result = edit("", racing);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#von anderen\r\n");
    const std::string said = "your edited copy is kept in ";
    const std::size_t at = result.errors.find(said);
    ASSERT_NE(at, std::string::npos) << result.errors;
    // Takes the path from the end of the phrase up to the next space, so the path itself must not
    // contain one.
    const std::string copy = result.errors.substr(
        at + said.size(), result.errors.find(' ', at + said.size()) - at - said.size());
    // The kept copy is as the editor left it, with a plain LF and not the CR LF of a saved
    // schedule. The test then removes it and its directory.
    EXPECT_EQ(readBytes(copy), "BAKE#XX:00#meins\n");
    ::unlink(copy.c_str());
    ::rmdir(copy.substr(0, copy.rfind('/')).c_str());
}

TEST_F(EditTool, InstallRefusesABadScheduleAndChangesNothing) {
    writeBytes(schedule, "BAKE#XX:00#alt\r\n");
    const std::vector<std::string> before = listDirectory(directory);
    writeBytes(scratch.file("bad"), "BAKE#XX:00#gut\nWALL#12\n");
    RunResult result = edit("--install " + scratch.file("bad"));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.console, scratch.file("bad") +
                                  ":2:6: error: entry too short to hold a time slot HH:MM#: a run "
                                  "stops here with error 5 and no later entry fires\n1 error\n");
    EXPECT_EQ(result.errors, "nordfalk-edit: " + scratch.file("bad") +
                                 " has 1 error: not installed, ./nordfalk.cfg is unchanged\n");
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#alt\r\n");
    EXPECT_EQ(listDirectory(directory), before);
}

TEST_F(EditTool, InstallTakesLocaleTextOrCodePage437BytesAsARunReadsThem) {
    // A save file a killed save left behind is tidied away by the next save.
    writeBytes(directory + "/.nordfalk-edit-Ab3dE6gH9jK1", "BAKE#XX:00#ha");
    // The literal is split because a hex escape takes in all hex digits that follow: \x9F directly
    // before e would be read as \x9Fe.
    writeBytes(scratch.file("utf8"), "BAKE#XX:00#Gr\xC3\xBC\xC3\x9F"
                                     "e\nWALL#XX:30#x");
    RunResult result = edit("--install " + scratch.file("utf8"));
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#Gr\x81\xE1"
                                   "e\r\nWALL#XX:30#x");
    EXPECT_EQ(listDirectory(directory),
              (std::vector<std::string>{".nordfalk-edit.lock", "nordfalk.cfg"}));
    // The same bytes as code page 437 are not guessed at: \xC3\xBC stays two characters.
    result = edit("--install - --from cp437", "false", "BAKE#XX:00#\xC3\xBC\nEXEC#XX:XX#y\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    // --install - reads standard input, so the typed answers are the schedule here. Only the line
    // ends change; the bytes C3 BC pass through as they are.
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#\xC3\xBC\r\nEXEC#XX:XX#y\r\n");
    // Code page 437 bytes in text of the locale are refused, not made "?".
    writeBytes(scratch.file("mixed"), "BAKE#XX:00#Gr\xC3\xBC\xC3\x9F"
                                      "e\nWALL#XX:00#Sch\x94n\n");
    result = edit("--install " + scratch.file("mixed"));
    EXPECT_EQ(result.status, 1);
    // WALL#XX:00# has 11 characters and Sch three more, so the bad byte is in column 15. 0x94 can
    // only continue a UTF-8 character, and no lead byte comes before it.
    EXPECT_EQ(result.errors, "nordfalk-edit: " + scratch.file("mixed") +
                                 ": line 2, column 15: byte 0x94 is no character of UTF-8: not "
                                 "installed, ./nordfalk.cfg is unchanged (code page 437 bytes go "
                                 "in with --from cp437)\n");
    // Still the schedule of the install before, so the refusal came before anything was written.
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#\xC3\xBC\r\nEXEC#XX:XX#y\r\n");
}

TEST_F(EditTool, BytesAnEditorCannotGiveBackAreNamedBeforeItStarts) {
    const char bytes[] = "BAKE#XX:00#a\0b\rWALL#XX:00#c\r\n\x1A"
                         "rest";
    // The length is passed because the text holds a NUL, at which a plain C string would end. The
    // minus one leaves out the literal's own terminator.
    writeBytes(schedule, std::string(bytes, sizeof bytes - 1));
    const std::string marker = scratch.file("started");
    // The script saves the copy before it appends to it, so the marker proves that the editor
    // started and also holds exactly what it was given.
    const std::string noting =
        editor("note", "cp \"$1\" '" + marker + "'; printf '# neu\\n' >> \"$1\"");
    const std::string expectedNotes =
        "nordfalk-edit: ./nordfalk.cfg: line 1 holds 1 NUL byte, which a run drops: the copy "
        "leaves them out\n"
        "nordfalk-edit: ./nordfalk.cfg: a CR without a LF ends line 1, as a run reads it: the "
        "copy ends the line there, and a save writes CR LF\n"
        "nordfalk-edit: ./nordfalk.cfg: a Ctrl-Z ends the schedule after line 2, and a run never "
        "reads the 4 bytes after it: the copy leaves them out\n"
        "Edit the schedule as a run reads it, and save it so? (y)es, (n)o: ";
    RunResult result = edit("", noting, "n\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, expectedNotes + "nordfalk-edit: stopped: nothing changed\n");
    EXPECT_FALSE(exists(marker));
    result = edit("", noting, "y\n");
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(readBytes(marker), "BAKE#XX:00#ab\nWALL#XX:00#c\n");
    // After "y" the NUL, the lone CR, the Ctrl-Z and the four bytes behind it are gone for good,
    // and the appended line follows the last line a run reads.
    EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#ab\r\nWALL#XX:00#c\r\n# neu\r\n");
}

TEST_F(EditTool, RefusalsComeBeforeAnyEditorStarts) {
    const std::string marker = scratch.file("started");
    const std::string marking = editor("mark", "touch '" + marker + "'");
    // A locale that cannot show code page 437.
    writeBytes(schedule, "BAKE#XX:00#x\r\n");
    RunResult result = edit("", marking, "", "export LC_ALL=C");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.errors, "nordfalk-edit: the locale C (ANSI_X3.4-1968) shows no code page "
                             "437 characters such as umlauts: start it in one that does, such as "
                             "LANG=C.UTF-8\n");
    // No mailbox directory.
    result = edit(scratch.file("none"), marking);
    EXPECT_EQ(result.errors, "nordfalk-edit: " + scratch.file("none") +
                                 " is not a mailbox directory: " + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(result.status, 1);
    // A schedule that is a link.
    ::unlink(schedule.c_str());
    // The target exists, so a tool that followed the link would have a real file to open.
    ASSERT_EQ(::symlink("/etc/passwd", schedule.c_str()), 0);
    result = edit("", marking);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.errors.find("./nordfalk.cfg is a link"), std::string::npos) << result.errors;
    if (::geteuid() == 0) {
        const MailboxAccount account = mailboxAccount();
        ASSERT_FALSE(account.name.empty());
        // A link of another account than the directory's.
        ASSERT_EQ(::lchown(schedule.c_str(), account.user, account.group), 0);
        // The link was given away with lchown, as chown would have followed it and changed the
        // owner of /etc/passwd itself.
        result = edit("", marking);
        EXPECT_EQ(result.errors,
                  "nordfalk-edit: ./nordfalk.cfg is a link owned by " + account.name +
                      ", not by the directory's owner root: it could point the edit at any "
                      "file; remove it, or ask its owner why it is there\n");
        ::unlink(schedule.c_str());
        // An account that may not write in the directory, and one that could not give the
        // schedule its owner.
        writeBytes(schedule, "BAKE#XX:00#x\r\n");
        // Without search permission on the scratch directory the other account could not reach the
        // mailbox inside it.
        ASSERT_EQ(::chmod(scratch.path.c_str(), 0755), 0);
        const std::string as = "setpriv --reuid=" + std::to_string(account.user) +
                               " --regid=" + std::to_string(account.group) + " --clear-groups ";
        // Built by hand and not through edit(), because the program to run is setpriv, which drops
        // root's user, group and supplementary groups and then starts the tool.
        RunOptions options;
        options.time = at1400;
        options.limits = "export LC_ALL=C.UTF-8 EDITOR='" + marking + "'";
        options.testClock = false;
        options.arguments = "--reuid=" + std::to_string(account.user) +
                            " --regid=" + std::to_string(account.group) + " --clear-groups " +
                            NORDFALK_EDIT_BINARY;
        result = runProgram("/usr/bin/setpriv", directory, options);
        EXPECT_EQ(result.errors, "nordfalk-edit: you (" + account.name +
                                     ") may not write in ., which belongs to root; edit as that "
                                     "account: runuser -u root -- nordfalk-edit .: " +
                                     std::strerror(EACCES) + "\n");
        // Now the account may write here, but so may everyone else, which is refused for a
        // different reason than the missing permission above.
        ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
        result = runProgram("/usr/bin/setpriv", directory, options);
        EXPECT_EQ(result.errors, "nordfalk-edit: . is not a mailbox directory: every account can "
                                 "write in it, and a schedule there could be replaced by any of "
                                 "them\n");
        ASSERT_EQ(::chmod(directory.c_str(), 0755), 0);
        // The directory is the account's own and no longer open to all, so the two refusals above
        // no longer apply. What remains is the schedule's owner: only root can give a file to
        // root.
        ASSERT_EQ(::chown(directory.c_str(), account.user, account.group), 0);
        result = runProgram("/usr/bin/setpriv", directory, options);
        EXPECT_EQ(result.errors, "nordfalk-edit: ./nordfalk.cfg belongs to root; you are " +
                                     account.name +
                                     ", and a saved schedule must belong to root, which only that "
                                     "account or root can give it: runuser -u root -- "
                                     "nordfalk-edit .\n");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(readBytes(schedule), "BAKE#XX:00#x\r\n");
    }
    // Covers all refusals of this test, as they share one marker.
    EXPECT_FALSE(exists(marker));
}

// Runs started one after another as fast as they go while 200 saves put two large
// schedules in place in turn: every run succeeds and writes what one of them gives.
TEST_F(EditTool, RunsDuringSavesEachReadOneWholeSchedule) {
    std::string a;
    std::string b;
    // Each schedule comes to 52,890 bytes. Being equally long, they can't be told apart by size,
    // and a mixture of both would give the output of neither.
    for (int i = 0; i < 3000; ++i) {
        a += "BAKE#XX:XX#a" + std::to_string(i) + "\r\n";
        b += "WALL#XX:XX#b" + std::to_string(i) + "\r\n";
    }
    writeBytes(scratch.file("a"), a);
    writeBytes(scratch.file("b"), b);
    RunOptions options;
    options.time = at1400;
    // What each schedule's run writes, from a run of each alone.
    std::string outputs[2];
    for (int i = 0; i < 2; ++i) {
        writeBytes(schedule, i == 0 ? a : b);
        ASSERT_EQ(runProgram(NORDFALK_BINARY, directory, options).status, 0);
        outputs[i] = readBytes(directory + "/nordfalk.imp");
    }
    std::atomic<bool> saving = true;
    std::atomic<int> failedSaves = 0;
    // The thread only counts failures and leaves the assertions to the main thread. LC_ALL=C,
    // refused for an edit, is accepted here with --from cp437. Even rounds install a and odd ones
    // b, so every save changes the schedule, which starts out as b.
    std::thread saver([&] {
        for (int i = 0; i < 200; ++i) {
            const std::string command = std::string("cd '") + directory + "' && LC_ALL=C '" +
                                        NORDFALK_EDIT_BINARY + "' --install '" +
                                        scratch.file(i % 2 == 0 ? "a" : "b") +
                                        "' --from cp437 >/dev/null";
            if (std::system(command.c_str()) != 0) {
                ++failedSaves;
            }
        }
        saving = false;
    });
    int runs = 0;
    int bad = 0;
    options.consoleTarget = ">/dev/null";
    while (saving) {
        RunResult result = runProgram(NORDFALK_BINARY, directory, options);
        const std::string written = readBytes(directory + "/nordfalk.imp");
        ++runs;
        if (result.status != 0 || (written != outputs[0] && written != outputs[1])) {
            ++bad;
            // Must stay a failure that does not return: leaving the test with the thread not yet
            // joined would call std::terminate.
            ADD_FAILURE() << "run " << runs << ": status " << result.status << ", "
                          << written.size() << " bytes: " << result.errors;
        }
        // Stops at the fourth bad run to keep the report short. The join below still waits for the
        // remaining saves.
        if (bad > 3) {
            break;
        }
    }
    saver.join();
    EXPECT_EQ(failedSaves, 0);
    // Guards against a pass in which hardly any runs overlapped the saves.
    EXPECT_GE(runs, 20);
    // The last round is 199, an odd one, so b is what must remain.
    EXPECT_EQ(readBytes(schedule), b);
}

} // namespace
} // namespace nordfalk::testing
