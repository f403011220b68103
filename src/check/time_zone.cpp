#include "check/time_zone.hpp"

#include <cstdio>
#include <cstring>

namespace nordfalk {

namespace {

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads up to `most` digits as a number no larger than `last`; at least one digit.
bool readNumber(std::string_view text, std::size_t& p, std::size_t most, int last) {
    std::size_t start = p;
    int value = 0;
    while (p < text.size() && p - start < most && isDigit(text[p])) {
        value = value * 10 + (text[p++] - '0');
    }
    return p > start && value <= last;
}

// A zone's abbreviation: three or more letters, or "<...>" of letters, digits, "+" and "-".
bool readName(std::string_view text, std::size_t& p) {
    std::size_t start = p;
    if (p < text.size() && text[p] == '<') {
        while (++p < text.size() &&
               (isLetter(text[p]) || isDigit(text[p]) || text[p] == '+' || text[p] == '-')) {
        }
        if (p >= text.size() || text[p] != '>' || p - start - 1 < 3) {
            return false;
        }
        ++p;
        return true;
    }
    while (p < text.size() && isLetter(text[p])) {
        ++p;
    }
    return p - start >= 3;
}

// [+|-]hh[:mm[:ss]], hours up to `lastHour`.
bool readOffset(std::string_view text, std::size_t& p, int lastHour) {
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
        ++p;
    }
    if (!readNumber(text, p, 3, lastHour)) {
        return false;
    }
    for (int part = 0; part < 2 && p < text.size() && text[p] == ':'; ++part) {
        ++p;
        if (!readNumber(text, p, 2, 59)) {
            return false;
        }
    }
    return true;
}

// Jn, n or Mm.w.d, then an optional /time.
bool readRuleDate(std::string_view text, std::size_t& p) {
    bool dateRead = false;
    if (p < text.size() && text[p] == 'J') {
        ++p;
        dateRead = readNumber(text, p, 3, 365);
    } else if (p < text.size() && text[p] == 'M') {
        ++p;
        dateRead = readNumber(text, p, 2, 12) && p < text.size() && text[p++] == '.' &&
                   readNumber(text, p, 1, 5) && p < text.size() && text[p++] == '.' &&
                   readNumber(text, p, 1, 6);
    } else {
        dateRead = readNumber(text, p, 3, 365);
    }
    if (!dateRead) {
        return false;
    }
    if (p < text.size() && text[p] == '/') {
        ++p;
        return readOffset(text, p, 167);
    }
    return true;
}

// std offset [dst [offset] [,start[/time],end[/time]]], as POSIX gives it.
bool isPosixRule(std::string_view tz) {
    std::size_t p = 0;
    if (!readName(tz, p) || !readOffset(tz, p, 24)) {
        return false;
    }
    if (p == tz.size()) {
        return true;
    }
    if (!readName(tz, p)) {
        return false;
    }
    if (p < tz.size() && tz[p] != ',' && !readOffset(tz, p, 24)) {
        return false;
    }
    if (p == tz.size()) {
        return true;
    }
    return tz[p++] == ',' && readRuleDate(tz, p) && p < tz.size() && tz[p++] == ',' &&
           readRuleDate(tz, p) && p == tz.size();
}

// Whether the file at `path` is a compiled zone: it begins with "TZif".
bool isZoneFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rbe");
    if (file == nullptr) {
        return false;
    }
    char magic[4] = {};
    bool zone = std::fread(magic, 1, sizeof magic, file) == sizeof magic &&
                std::memcmp(magic, "TZif", sizeof magic) == 0;
    std::fclose(file);
    return zone;
}

} // namespace

bool timeZoneKnown(std::string_view tz, const std::string& zoneDirectory) {
    if (tz.empty()) {
        return true;
    }
    // A leading ":" asks for a zone file; the C library reads what follows as a rule when
    // no such file is there.
    std::string_view name = tz.front() == ':' ? tz.substr(1) : tz;
    if (name.empty()) {
        return true; // ":" alone is the system's default zone
    }
    std::string path =
        name.front() == '/' ? std::string(name) : zoneDirectory + "/" + std::string(name);
    return isZoneFile(path) || isPosixRule(name);
}

} // namespace nordfalk
