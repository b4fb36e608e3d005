/*
 * Converts text between UTF-32, one code point per element, and UTF-8 or UTF-16. Malformed input
 * raises no error: what cannot be a code point becomes U+FFFD, in both directions, so the output
 * is well formed whatever comes in.
 */
#include "calc/text.h"

namespace voltrane {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::string toUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!isScalarValue(c))
            c = kReplacement;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // Six bits go in each continuation byte, the rest in the lead: U+00B5 gives C2 B5.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string fromUtf8(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    for (std::size_t i = 0; i < n;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t c = 0;
        char32_t smallest = 0;  // below this, the sequence is an overlong form
        if (lead < 0x80) {
            out += lead;
            ++i;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2, c = lead & 0x1F, smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, c = lead & 0x0F, smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, c = lead & 0x07, smallest = 0x10000;
        }
        // k counts the bytes that belong to the sequence, lead included. A lead of 80-BF or F8-FF
        // has left length at 0, so the loop does not run.
        int k = 1;
        for (; length > 0 && k < length && i + k < n; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80)
                break;
            c = (c << 6) | (next & 0x3F);
        }
        // E2 82 41 stops with k = 2: one replacement, and 41 is then read as a letter of its own.
        if (length == 0 || k < length) {
            // A stray byte or a cut sequence: one replacement, resume after
            // the bytes that belonged to it.
            out += kReplacement;
            i += length == 0 ? 1 : static_cast<std::size_t>(k);
            continue;
        }
        // A sequence of full length can still be invalid and is replaced as a whole: C0 80 gives
        // 0, below 0x80, and ED A0 80 gives the surrogate D800.
        out += (c < smallest || !isScalarValue(c)) ? kReplacement : c;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

std::u16string toUtf16(std::u32string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (!isScalarValue(c))
            c = kReplacement;
        if (c < 0x10000) {
            out += static_cast<char16_t>(c);
        } else {
            // Leaves at most 20 bits, ten for each half: U+1F600 becomes F600, then D83D DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (c >> 10));
            out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
        }
    }
    return out;
}

std::u32string fromUtf16(std::u16string_view utf16)
{
    std::u32string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        // A high surrogate counts only with a low one right after it. Otherwise it alone is
        // replaced and the next unit is judged by itself: D83D 0041 gives U+FFFD and 0041.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            out += 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else {
            out += (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit;
        }
    }
    return out;
}

}  // namespace voltrane
