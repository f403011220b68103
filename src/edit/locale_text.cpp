/*
 * Carries lines between code page 437 and the locale's character set through iconv, one character
 * at a time, so that a character that cannot pass is replaced and reported on its own. Each
 * direction tries its exact converter first and turns to the look-alike one only when that fails,
 * which tells a substitution from a faithful conversion. openLocaleConverters has to run first: it
 * also sets the process's locale, by which cp437Line finds where characters end. A converter holds
 * state even behind a const reference, so two threads must not use the same one at once.
 */
#include "edit/locale_text.hpp"

#include "edit/edit_refusal.hpp"

#include <clocale>
#include <cstdlib>
#include <cwchar>
#include <langinfo.h>

namespace nordfalk {

namespace {

// What iconv_open gives when it cannot convert between the two sets.
// NOLINTNEXTLINE(performance-no-int-to-ptr): the C library's own value for the failure
const iconv_t noConverter = reinterpret_cast<iconv_t>(-1);

constexpr std::string_view cp437Name = "IBM437";
constexpr std::string_view lookAlike = "//TRANSLIT";

// Bytes below 0x80 are taken over unchanged in both directions, so a line of nothing else, or an
// empty one, needs no converter.
bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// One character through a converter; false when it has no form there. The converters keep
// no state between characters of the sets they are used for here.
bool convertCharacter(iconv_t converter, std::string_view character, std::string& out) {
    // Room for one character's result, which may be several characters for a look-alike; output
    // that does not fit makes iconv fail and counts as no conversion.
    char buffer[64];
    // iconv takes a non-const input pointer but never writes through it.
    char* in = const_cast<char*>(character.data()); // NOLINT(cppcoreguidelines-pro-type-const-cast)
    char* to = buffer;
    std::size_t inLeft = character.size();
    std::size_t outLeft = sizeof buffer;
    // Success takes a call without error, all input used up, and a flush of what the converter
    // still holds. The reset below runs after a failure too, so nothing is left behind for the
    // next character.
    const bool converted =
        ::iconv(converter, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 &&
        ::iconv(converter, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (converted) {
        out.assign(buffer, static_cast<std::size_t>(to - buffer));
    }
    return converted;
}

// The look-alike the converter makes, or "?" where it makes none; the converter writes "?"
// itself for a character it knows no look-alike for.
std::string lookAlikeOf(iconv_t converter, std::string_view character) {
    std::string out;
    if (!convertCharacter(converter, character, out) || out.empty()) {
        out = "?";
    }
    return out;
}

iconv_t openConverter(const std::string& to, std::string_view from) {
    return ::iconv_open(to.c_str(), std::string(from).c_str());
}

} // namespace

LocaleConverters::~LocaleConverters() {
    // nullptr was never opened and noConverter failed to open: neither may reach iconv_close.
    for (iconv_t converter : {toCp437, toCp437LookAlike, fromCp437, fromCp437LookAlike}) {
        if (converter != noConverter && converter != nullptr) {
            ::iconv_close(converter);
        }
    }
}

void openLocaleConverters(LocaleConverters& converters) {
    converters.toCp437 = converters.toCp437LookAlike = noConverter;
    converters.fromCp437 = converters.fromCp437LookAlike = noConverter;
    // Comes before nl_langinfo, which names the set of the locale in force. On failure that stays
    // the old locale, and the refusal below follows.
    const char* locale = std::setlocale(LC_ALL, "");
    const char* codeset = ::nl_langinfo(CODESET);
    converters.codeset = codeset != nullptr ? codeset : "";
    // Follows the order setlocale uses for the character type, an empty variable counting as
    // unset; the name serves the messages only.
    const char* named = std::getenv("LC_ALL");
    if (named == nullptr || *named == '\0') {
        named = std::getenv("LC_CTYPE");
    }
    if (named == nullptr || *named == '\0') {
        named = std::getenv("LANG");
    }
    const std::string localeName = named != nullptr && *named != '\0' ? named : "C";
    if (locale == nullptr) {
        refuseEdit("the locale " + localeName +
                   " is not installed on this system, and the C locale shows no code page 437 "
                   "characters such as umlauts: start it in one that does, such as LANG=C.UTF-8");
    }
    // The first is glibc's name for plain ASCII. Its converters can open, so the check after the
    // opens would not catch it.
    if (converters.codeset == "ANSI_X3.4-1968" || converters.codeset.empty()) {
        refuseEdit("the locale " + localeName + " (" + converters.codeset +
                   ") shows no code page 437 characters such as umlauts: start it in one that "
                   "does, such as LANG=C.UTF-8");
    }
    converters.toCp437 = openConverter(std::string(cp437Name), converters.codeset);
    converters.toCp437LookAlike =
        openConverter(std::string(cp437Name) + std::string(lookAlike), converters.codeset);
    converters.fromCp437 = openConverter(converters.codeset, cp437Name);
    converters.fromCp437LookAlike =
        openConverter(converters.codeset + std::string(lookAlike), cp437Name);
    if (converters.toCp437 == noConverter || converters.toCp437LookAlike == noConverter ||
        converters.fromCp437 == noConverter || converters.fromCp437LookAlike == noConverter) {
        refuseEdit("the C library cannot convert between code page 437 and the locale's "
                   "character set " +
                   converters.codeset + ": start it in a locale such as LANG=C.UTF-8");
    }
}

std::string localeLine(const LocaleConverters& converters, std::string_view cp437,
                       std::uint64_t line, std::vector<ReplacedCharacter>& replaced) {
    if (isAscii(cp437)) {
        return std::string(cp437);
    }
    std::string text;
    std::string shown;
    // One byte is one character here, so the column is p + 1.
    for (std::size_t p = 0; p < cp437.size(); ++p) {
        const std::string_view byte = cp437.substr(p, 1);
        if (static_cast<unsigned char>(byte[0]) < 0x80) {
            text += byte;
        } else if (convertCharacter(converters.fromCp437, byte, shown)) {
            text += shown;
        } else {
            std::string alike = lookAlikeOf(converters.fromCp437LookAlike, byte);
            text += alike;
            replaced.push_back(ReplacedCharacter{line, p + 1, std::string(byte), alike});
        }
    }
    return text;
}

std::string cp437Line(const LocaleConverters& converters, std::string_view text, std::uint64_t line,
                      std::vector<ReplacedCharacter>& replaced) {
    if (isAscii(text)) {
        return std::string(text);
    }
    std::string cp437;
    std::string converted;
    std::mbstate_t state{};
    std::size_t column = 0;
    // A character may take several bytes, so p moves by its length and column by one: in UTF-8,
    // "aü–" gives p 0, 1, 3 and columns 1, 2, 3.
    for (std::size_t p = 0; p < text.size();) {
        ++column;
        const auto lead = static_cast<unsigned char>(text[p]);
        std::size_t length =
            lead < 0x80 ? 1 : std::mbrlen(text.data() + p, text.size() - p, &state);
        if (length == 0) {
            length = 1; // a NUL byte, which the run drops
        }
        // An invalid sequence, or one cut off by the line's end, costs one byte, and the state is
        // cleared since it is unusable or half filled. In UTF-8, the bytes C3 41 give "?" at
        // column 1, then "A" at column 2.
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
            state = std::mbstate_t{};
            replaced.push_back(
                ReplacedCharacter{line, column, std::string(text.substr(p, 1)), "?", true});
            cp437 += '?';
            ++p;
            continue;
        }
        const std::string_view character = text.substr(p, length);
        p += length;
        if (lead < 0x80) {
            cp437 += character;
        } else if (convertCharacter(converters.toCp437, character, converted)) {
            cp437 += converted;
        } else {
            std::string alike = lookAlikeOf(converters.toCp437LookAlike, character);
            cp437 += alike;
            replaced.push_back(ReplacedCharacter{line, column, std::string(character), alike});
        }
    }
    return cp437;
}

} // namespace nordfalk
