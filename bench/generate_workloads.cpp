// Writes the benchmark schedules, each as nordfalk.cfg in a folder of its own under DIR.
// Deterministic: the same arguments give the same bytes. Entries that must not fire use
// QUIET_HOUR, which the caller picks away from the hour the benchmark runs in.
//
//   generate_workloads DIR QUIET_HOUR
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

void large(const std::string& dir, const std::string& name, int lines) {
    Schedule s(dir, name);
    for (int i = 1; i <= lines; ++i) {
        s.line("BAKE#XX:XX#Es ist %T Uhr am %D, %N (%E) #" + std::to_string(i));
    }
}

void quietSchedule(const std::string& dir, const std::string& quiet) {
    Schedule s(dir, "quiet");
    for (int i = 1; i <= 1000000; ++i) {
        s.line("BAKE#" + quiet + ":XX#Es ist %T Uhr am %D, %N (%E) #" + std::to_string(i));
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

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: generate_workloads DIR QUIET_HOUR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string quiet = twoDigits(std::atoi(argv[2]) % 24);
    { Schedule empty(dir, "empty"); }
    typical(dir, quiet);
    large(dir, "large", 1000000);
    large(dir, "large10", 10000000);
    quietSchedule(dir, quiet);
    longLines(dir, "long", 1000);
    send(dir, "send", 10000);
    return 0;
}
