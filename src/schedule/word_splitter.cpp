#include "schedule/word_splitter.hpp"

#include "common/byte_scan.hpp"

namespace nordfalk {

namespace {

constexpr char separator = '#';

constexpr bool isGap(char c) {
    return c == ' ' || c == '@';
}

// Where the first gap character follows another one, or the length: nothing before that
// point changes when runs are shrunk.
std::size_t firstRepeatedGap(const std::string& text) {
    const char* data = text.data();
    const std::size_t n = text.size();
    std::size_t i = 1;
    if (wordScanning) {
        bool lastWasGap = n > 0 && isGap(data[0]);
        std::size_t word = 1;
        for (; word + 8 <= n; word += 8) {
            std::uint64_t w = loadWord(data + word);
            std::uint64_t gaps = bytesEqual(w, ' ') | bytesEqual(w, '@');
            // A gap whose predecessor is a gap: in the word itself, or across its start.
            std::uint64_t repeated = (gaps & (gaps << 8)) | (lastWasGap ? gaps & 0x80 : 0);
            if (repeated != 0) {
                return word + static_cast<std::size_t>(std::countr_zero(repeated) / 8);
            }
            lastWasGap = (gaps >> 56) != 0;
        }
        i = word;
    }
    for (; i < n; ++i) {
        if (isGap(data[i]) && isGap(data[i - 1])) {
            return i;
        }
    }
    return n;
}

} // namespace

void splitFirstWord(std::string& text, std::string& rest) {
    // "#" is no gap character, so the source holds a "#" exactly when the shrunk text does;
    // without one the text must come back untouched, so look before shrinking in place.
    std::size_t cut = text.find(separator);
    if (cut == std::string::npos) {
        rest.clear();
        return;
    }
    std::size_t kept = firstRepeatedGap(text);
    if (kept < text.size()) {
        // From here on a gap is kept only when the character before it in the source is
        // no gap; the character before `kept` is one.
        bool previousWasGap = true;
        for (std::size_t i = kept; i < text.size(); ++i) {
            char c = text[i];
            bool gap = isGap(c);
            if (!(gap && previousWasGap)) {
                text[kept++] = c;
            }
            previousWasGap = gap;
        }
        text.resize(kept);
        cut = text.find(separator); // shrinking runs before it moved it
    }
    rest.assign(text, cut + 1);
    text.resize(cut);
}

} // namespace nordfalk
