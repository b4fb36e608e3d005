#pragma once

#include <string>
#include <string_view>

// The program's one set of text conversions. Field texts are UTF-32 inside the
// core and the form layer; messages are UTF-8; Windows speaks UTF-16.
// Whatever is not a Unicode scalar value on the way in (a malformed or
// truncated sequence, a lone surrogate, a value past U+10FFFF) becomes U+FFFD,
// so no conversion ever fails or loses the rest of a text.
namespace voltrane {

std::string toUtf8(std::u32string_view text);
std::u32string fromUtf8(std::string_view utf8);
std::u16string toUtf16(std::u32string_view text);
std::u32string fromUtf16(std::u16string_view utf16);

}  // namespace voltrane
