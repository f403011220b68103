#include "schedule/word_splitter.hpp"

namespace nordfalk {

namespace {

constexpr char separator = '#';

constexpr bool isGap(char c) {
    return c == ' ' || c == '@';
}

} // namespace

void splitFirstWord(std::string& text, std::string& rest) {
    // "#" is no gap character, so the source holds a "#" exactly when the shrunk text does;
    // without one the text must come back untouched, so look before shrinking in place.
    if (text.find(separator) == std::string::npos) {
        rest.clear();
        return;
    }
    std::size_t kept = 0;
    bool previousWasGap = false;
    for (char c : text) {
        bool gap = isGap(c);
        if (!(gap && previousWasGap)) {
            text[kept++] = c;
        }
        previousWasGap = gap;
    }
    text.resize(kept);
    std::size_t cut = text.find(separator);
    rest.assign(text, cut + 1);
    text.resize(cut);
}

} // namespace nordfalk
