// The vim file type for nordfalk.cfg, in the real vim: the schedule is read and written as
// code page 437, byte for byte, and the highlighting knows what a run knows. The keywords,
// the placeholder letters and the too-short rule are taken from the program's own tables
// and code, so a keyword added there and not here fails this test.
#include "calendar/placeholders.hpp"
#include "check/slot_words.hpp"
#include "driver/schedule_walk.hpp"
#include "schedule/keywords.hpp"
#include "schedule/time_slot.hpp"
#include "support/look_alike.hpp"
#include "support/scratch_directory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace nordfalk::testing {
namespace {

bool haveVim() {
    return std::system("command -v vim >/dev/null 2>&1") == 0;
}

// Opens `file` in `directory` with the file type from the source tree, as a sysop's vim
// does (its defaults, with highlighting on), runs the Ex commands `commands` and quits.
// Returns vim's exit status.
int runVim(const ScratchDirectory& directory, const std::string& file,
           const std::string& commands) {
    writeBytes(directory.file("commands.vim"), commands + "\nqa!\n");
    std::string command =
        "cd '" + directory.path +
        "' && LC_ALL=C.UTF-8 vim -es -N -u DEFAULTS -i NONE --cmd 'set rtp^=" + NORDFALK_VIM_FILES +
        "' -c 'syntax on' -S commands.vim '" + file + "' </dev/null";
    int status = std::system(command.c_str());
    ::unlink(directory.file("commands.vim").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

TEST(VimFileType, ReadsAndWritesTheScheduleAsCodePage437ByteForByte) {
    if (!haveVim()) {
        GTEST_SKIP() << "vim is not installed";
    }
    ScratchDirectory scratch;
    // Every byte but the line ends, in a comment; "ö" in an entry; CR LF line ends, and a
    // last line without one.
    std::string every;
    for (int c = 1; c < 256; ++c) {
        if (c != '\r' && c != '\n') {
            every += static_cast<char>(c);
        }
    }
    const std::string schedule =
        "# " + every + "\r\nBAKE#XX:XX#Sch\x94nen Abend\r\nWALL#20:00#gr\x81\xE1" + "e";
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    ASSERT_EQ(runVim(scratch, "nordfalk.cfg",
                     "call writefile([&filetype, &fileencoding, &fileformat, getline(2), "
                     "&fileencodings], 'seen')\nwrite"),
              0);
    const std::vector<std::string> seen = lines(readBytes(scratch.file("seen")));
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0], "nordfalk");
    EXPECT_EQ(seen[1], "cp437");
    EXPECT_EQ(seen[2], "dos");
    EXPECT_EQ(seen[3], "BAKE#XX:XX#Sch\xC3\xB6nen Abend"); // an "ö" to the editor
    EXPECT_NE(seen[4], "cp437") << "other files would be read as code page 437 too";
    EXPECT_EQ(readBytes(scratch.file("nordfalk.cfg")), schedule);

    // A new schedule typed in vim: "ö" is one byte, lines end in CR LF.
    ::unlink(scratch.file("nordfalk.cfg").c_str());
    ASSERT_EQ(runVim(scratch, "nordfalk.cfg",
                     "call setline(1, ['BAKE#XX:XX#Sch\xC3\xB6nen Abend', '# x'])\nwrite"),
              0);
    EXPECT_EQ(readBytes(scratch.file("nordfalk.cfg")), "BAKE#XX:XX#Sch\x94nen Abend\r\n# x\r\n");
}

// nordfalk-edit's copy is text of the locale: highlighted as a schedule, read and written
// as the locale's set, byte for byte.
TEST(VimFileType, TheCopyOfNordfalkEditIsAScheduleInTheLocalesSet) {
    if (!haveVim()) {
        GTEST_SKIP() << "vim is not installed";
    }
    ScratchDirectory scratch;
    const std::string copy = "BAKE#XX:XX#Sch\xC3\xB6nen Abend \xE2\x80\x93 gut\n# Ende";
    writeBytes(scratch.file("nordfalk.cfg.edit"), copy);
    ASSERT_EQ(runVim(scratch, "nordfalk.cfg.edit",
                     "call writefile([&filetype, &fileencoding, &fileformat], 'seen')\nwrite"),
              0);
    EXPECT_EQ(lines(readBytes(scratch.file("seen"))),
              (std::vector<std::string>{"nordfalk", "utf-8", "unix"}));
    EXPECT_EQ(readBytes(scratch.file("nordfalk.cfg.edit")), copy);
}

TEST(VimFileType, ACharacterTheCodePageLacksIsWrittenAsItsLookAlikeAndNamed) {
    if (!haveVim()) {
        GTEST_SKIP() << "vim is not installed";
    }
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), "BAKE#XX:00#Sch\x94n\r\n");
    const std::string dash = "\xE2\x80\x93";
    const std::string euro = "\xE2\x82\xAC";
    // Typed in vim: an en dash and a euro sign; written, and written to a command as the
    // README's check does.
    ASSERT_EQ(runVim(scratch, "nordfalk.cfg",
                     "call setline(2, 'WALL#XX:00#a " + dash + " b " + euro +
                         "')\nwrite\nwrite !cat > piped\n"
                         "call writefile(split(execute('messages'), \"\\n\"), 'said')"),
              0);
    const std::string written =
        "BAKE#XX:00#Sch\x94n\r\nWALL#XX:00#a " + lookAlike(dash) + " b " + lookAlike(euro) + "\r\n";
    EXPECT_EQ(readBytes(scratch.file("nordfalk.cfg")), written);
    EXPECT_EQ(readBytes(scratch.file("piped")), written);
    const std::string said = readBytes(scratch.file("said"));
    EXPECT_NE(said.find("nordfalk: code page 437 lacks 2 characters, written as look-alikes: "
                        "line 2, column 14: '" +
                        dash + "' as '" + lookAlike(dash) + "'; line 2, column 18: '" + euro +
                        "' as '" + lookAlike(euro) + "'"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("E513"), std::string::npos) << said;
}

TEST(VimFileType, HighlightsWhatARunSees) {
    if (!haveVim()) {
        GTEST_SKIP() << "vim is not installed";
    }
    struct Probe {
        std::string line;
        std::size_t column; // 1-based
        std::string group;
    };
    std::vector<Probe> probes;
    for (const Keyword& row : keywords) {
        const std::string_view name = row.name;
        std::string lower(name);
        for (char& c : lower) {
            c = static_cast<char>(c - 'A' + 'a');
        }
        std::string mixed = lower;
        mixed[0] = name[0];
        for (const std::string& keyword : {std::string(name), lower, mixed}) {
            const std::string line = keyword + "#XX:30#text";
            probes.push_back({line, 1, "nordfalkKeyword"});
            probes.push_back({line, keyword.size() + 2, "nordfalkSlot"});
            probes.push_back({line, keyword.size() + 8, "nordfalkText"});
            probes.push_back({keyword + " #XX:30#text", 1, "nordfalkComment"});
            probes.push_back({" " + keyword + "#XX:30#text", 1, "nordfalkComment"});
            probes.push_back({keyword + "N#XX:30#text", 1, "nordfalkComment"});
        }
    }
    for (const Placeholder& placeholder : placeholderTable) {
        const char letter = placeholder.letter;
        for (char c : {letter, static_cast<char>(letter - 'A' + 'a')}) {
            probes.push_back({std::string("BAKE#XX:XX#a %") + c + " b", 14, "nordfalkPlaceholder"});
        }
    }
    probes.push_back({"BAKE#XX:XX#a %% b", 14, "nordfalkPlaceholder"});
    probes.push_back({"BAKE#XX:XX#a %x b", 14, "nordfalkText"});
    probes.push_back({"SEND#06:30#ALL#7#Titel", 15, "nordfalkField"});
    probes.push_back({"BAKE#7:30#x", 6, "nordfalkOddSlot"});
    // A slot that matches no minute of the day, as the checker finds it, shows as odd: hours
    // and minutes past the clock's, a wildcard half typed.
    MinutesOfADay day = minutesOfADay();
    for (const std::string field : {"00", "09", "19", "23", "24", "25", "29", "59", "60", "99",
                                    "XX", "xX", "X5", "5X", "-1"}) {
        for (const std::string& slot : {field + ":00#", "XX:" + field + "#"}) {
            probes.push_back({"BAKE#" + slot + "x", 6,
                              slotEverMatches(day, slot) ? "nordfalkSlot" : "nordfalkOddSlot"});
        }
    }
    probes.push_back({"BAKE#xx:xx#x", 6, "nordfalkSlot"});
    // Too short for a slot exactly where a run stops: the rest, less one trailing "#", has
    // fewer characters than a slot.
    for (const std::string line : {"BAKE", "bake#1", "BAKE#12:00", "BAKE#12:00#", "BAKE#12:00##",
                                   "BAKE#12:00#x", "SEND#1#", "WALL#12:00#a"}) {
        ScheduleEntry entry;
        cutScheduleLine(entry, line);
        const bool stops = entry.rest.size() < timeSlotLength;
        const std::size_t column = line.find('#') == std::string::npos ? 1 : 6;
        probes.push_back({line, column, stops ? "nordfalkTooShort" : "nordfalkSlot"});
    }
    std::string schedule;
    std::string commands = "let seen = []\n";
    for (std::size_t i = 0; i < probes.size(); ++i) {
        schedule += probes[i].line + "\r\n";
        commands += "call add(seen, synIDattr(synID(" + std::to_string(i + 1) + ", " +
                    std::to_string(probes[i].column) + ", 1), 'name'))\n";
    }
    commands += "call writefile(seen, 'seen')";
    ScratchDirectory scratch;
    writeBytes(scratch.file("nordfalk.cfg"), schedule);
    ASSERT_EQ(runVim(scratch, "nordfalk.cfg", commands), 0);
    const std::vector<std::string> seen = lines(readBytes(scratch.file("seen")));
    ASSERT_EQ(seen.size(), probes.size());
    for (std::size_t i = 0; i < probes.size(); ++i) {
        EXPECT_EQ(seen[i], probes[i].group)
            << "line " << probes[i].line << ", column " << probes[i].column;
    }
}

} // namespace
} // namespace nordfalk::testing
