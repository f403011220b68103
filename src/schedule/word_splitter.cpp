#include "schedule/word_splitter.hpp"

#include "common/byte_scan.hpp"

namespace nordfalk {

namespace {

constexpr bool isGap(char c) {
    return c == ' ' || c == '@';
}

} // namespace

std::string_view cutShrunkField(std::string_view& text) {
    const std::size_t cut = text.find(fieldSeparator);
    const std::string_view field = text.substr(0, cut);
    text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
    return field;
}

void splitFirstWord(std::string& text, std::string& rest) {
    std::string_view first;
    std::string_view after;
    if (splitWithoutShrinking(text, first, after)) {
        rest.assign(after);
        text.resize(first.size());
        return;
    }
    // "#" is no gap character, so the source holds a "#" exactly when the shrunk text does;
    // without one the text must come back untouched, so look before shrinking in place.
    std::size_t cut = text.find(fieldSeparator);
    if (cut == std::string::npos) {
        rest.clear();
        return;
    }
    // Up to the first gap that follows a gap nothing changes; there is one. From there on
    // a gap is kept only when the character before it in the source is no gap; the
    // character before `kept` is one.
    std::size_t kept = findRepeatedGap(text.data(), text.size());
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
    cut = text.find(fieldSeparator); // shrinking runs before it moved it
    rest.assign(text, cut + 1);
    text.resize(cut);
}

} // namespace nordfalk
