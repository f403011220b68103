// Writes the benchmark schedules, each as nordfalk.cfg in a folder of its own under DIR.
// Deterministic: the same arguments give the same bytes. Entries that must not fire use
// QUIET_HOUR, which the caller picks away from the hour the benchmark runs in.
//
//   generate_workloads DIR QUIET_HOUR          the workloads of the main table
//   generate_workloads DIR QUIET_HOUR NAME...  only the schedules of the scaling table
//                                              named, each in the folder of its name:
//     fire-N             N firing lines as in "large", numbered in eight digits
//     quiet-N            N lines as in "quiet", numbered in eight digits
//     fire-length-L-N    N firing entries of exactly L bytes (L at least 12)
//     quiet-length-L-N   N entries of exactly L bytes for the quiet hour (L at least 12)
//     comment-length-L-N N comment lines of exactly L bytes
//     fields-N           one firing SEND entry of N one-letter fields
//     entries-N          N firing SEND entries as in "send"
#include "common/text.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

struct Schedule {
    std::ofstream out;
    std::string buffer;

    Schedule(const std::string& directory, const std::string& name) {
        std::string folder = directory + "/" + name;
        ::mkdir(folder.c_str(), 0755);
        out.open(folder + "/nordfalk.cfg", std::ios::binary | std::ios::trunc);
    }
    ~Schedule() {
        flush();
    }
    void line(const std::string& text) {
        buffer += text;
        buffer += "\r\n";
        if (buffer.size() > (1 << 20)) {
            flush();
        }
    }
    void flush() {
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        buffer.clear();
    }
};

std::string twoDigits(int value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02d", value);
    return digits;
}

void typical(const std::string& dir, const std::string& quiet) {
    Schedule s(dir, "typical");
    for (int i = 0; i < 10; ++i) {
        s.line("# Bakenplan der Mailbox, Abschnitt " + std::to_string(i));
    }
    s.line("BAKE#XX:XX#NordFalk: es ist %T Uhr am %N, %E");
    s.line("BAKE#XX:XX#Mailbox DB0XYZ, freier Speicher %M KB");
    s.line("WALL#XX:XX#Heute ist der %D");
    s.line("EXEC#XX:XX#purge");
    s.line("SEND#XX:XX#ALL#7#Wetter am %D#Guten Morgen, heute ist %N.#Zeile 2#Zeile 3");
    s.line("bake#xx:xx#Noch %R Tage bis 2000");
    for (int i = 0; i < 24; ++i) {
        s.line("BAKE#" + quiet + ":" + twoDigits(i) + "#Nachtbake " + std::to_string(i) + " %T");
    }
}

// The line number that ends each line of "large" and "quiet"; in the scaling schedules in
// eight digits, so that a schedule ten times as long holds lines of the same length.
std::string lineNumber(int i, bool sameWidth) {
    char digits[16];
    std::snprintf(digits, sizeof digits, sameWidth ? "%08d" : "%d", i);
    return digits;
}

void large(const std::string& dir, const std::string& name, int lines, bool sameWidth = false) {
    Schedule s(dir, name);
    for (int i = 1; i <= lines; ++i) {
        s.line("BAKE#XX:XX#Es ist %T Uhr am %D, %N (%E) #" + lineNumber(i, sameWidth));
    }
}

void quietSchedule(const std::string& dir, const std::string& name, const std::string& quiet,
                   int lines, bool sameWidth = false) {
    Schedule s(dir, name);
    for (int i = 1; i <= lines; ++i) {
        s.line("BAKE#" + quiet + ":XX#Es ist %T Uhr am %D, %N (%E) #" + lineNumber(i, sameWidth));
    }
}

// Lines near the text limit, in whole thousands of characters: 32,000 for 32,767.
void longLines(const std::string& dir, const std::string& name, int lines) {
    Schedule s(dir, name);
    const std::string entry = "BAKE#XX:XX#";
    const std::size_t length = nordfalk::textLimit - nordfalk::textLimit % 1000 - entry.size();
    std::string text;
    while (text.size() < length) {
        text += "NordFalk Bake ";
    }
    text.resize(length);
    for (int i = 0; i < lines; ++i) {
        s.line(entry + text);
    }
}

void send(const std::string& dir, const std::string& name, int lines) {
    Schedule s(dir, name);
    for (int i = 1; i <= lines; ++i) {
        s.line("SEND#XX:XX#ALL#7#Bericht " + std::to_string(i) +
               " vom %D#Zeile 1 um %T#Zeile 2#"
               "Zeile 3");
    }
}

// `count` lines, each `start` followed by as much of `filler`, repeated, as makes it
// exactly `length` bytes long.
void linesOfLength(const std::string& dir, const std::string& name, const std::string& start,
                   std::size_t length, long count) {
    std::string text = start;
    while (text.size() < length) {
        text += "NordFalk Bake ";
    }
    text.resize(length);
    Schedule s(dir, name);
    for (long i = 0; i < count; ++i) {
        s.line(text);
    }
}

void sendFields(const std::string& dir, const std::string& name, long fields) {
    std::string text = "SEND#XX:XX#x";
    for (long i = 1; i < fields; ++i) {
        text += "#x";
    }
    Schedule s(dir, name);
    s.line(text);
}

// One schedule of the scaling table, by its name; false for a name it does not know.
bool scalingSchedule(const std::string& dir, const std::string& quiet, const std::string& name) {
    long count = 0;
    long length = 0;
    char tail = 0;
    const auto named = [&](const char* format) {
        return std::sscanf(name.c_str(), format, &count, &tail) == 1 && count > 0;
    };
    const auto namedWithLength = [&](const char* format) {
        return std::sscanf(name.c_str(), format, &length, &count, &tail) == 2 && count > 0;
    };
    if (named("fire-%ld%c")) {
        large(dir, name, static_cast<int>(count), true);
    } else if (named("quiet-%ld%c")) {
        quietSchedule(dir, name, quiet, static_cast<int>(count), true);
    } else if (namedWithLength("fire-length-%ld-%ld%c") && length >= 12) {
        linesOfLength(dir, name, "BAKE#XX:XX#", static_cast<std::size_t>(length), count);
    } else if (namedWithLength("quiet-length-%ld-%ld%c") && length >= 12) {
        linesOfLength(dir, name, "BAKE#" + quiet + ":XX#", static_cast<std::size_t>(length), count);
    } else if (namedWithLength("comment-length-%ld-%ld%c") && length >= 1) {
        linesOfLength(dir, name, "# ", static_cast<std::size_t>(length), count);
    } else if (named("fields-%ld%c")) {
        sendFields(dir, name, count);
    } else if (named("entries-%ld%c")) {
        send(dir, name, static_cast<int>(count));
    } else {
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: generate_workloads DIR QUIET_HOUR [NAME...]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string quiet = twoDigits(std::atoi(argv[2]) % 24);
    if (argc > 3) {
        for (int i = 3; i < argc; ++i) {
            if (!scalingSchedule(dir, quiet, argv[i])) {
                std::fprintf(stderr, "generate_workloads: no schedule named %s\n", argv[i]);
                return 2;
            }
        }
        return 0;
    }
    { Schedule empty(dir, "empty"); }
    typical(dir, quiet);
    large(dir, "large", 1000000);
    large(dir, "large10", 10000000);
    quietSchedule(dir, "quiet", quiet, 1000000);
    longLines(dir, "long", 1000);
    send(dir, "send", 10000);
    return 0;
}
