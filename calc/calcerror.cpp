#include "calcerror.h"

namespace voltrane {

std::string toUtf8(const std::u32string &text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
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

CalcError CalcError::invalidNumber(const std::u32string &fieldText)
{
    std::string message = "'";
    message += toUtf8(fieldText);
    message += "' is not a valid floating point value";
    return {Kind::InvalidNumber, message};
}

CalcError CalcError::divisionByZero()
{
    return {Kind::DivisionByZero, "Floating point division by zero"};
}

CalcError CalcError::invalidOperation()
{
    return {Kind::InvalidOperation, "Invalid floating point operation"};
}

CalcError CalcError::overflow()
{
    return {Kind::Overflow, "Floating point overflow"};
}

}  // namespace voltrane
