#include "calc/fieldnumber.h"

#include "calc/calcerror.h"
#include "calc/stepmath.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

namespace voltrane {

namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// An exponent's digits are taken while its magnitude stays below this.
constexpr int kExponentStop = 500;

// Decimal exponents (value = 0.ddd × 10^E) past which a value cannot be held
// by the 80-bit extended format, whose range is about 3.4e-4932 .. 1.2e4932.
// They bound the work done on absurd texts.
constexpr std::int64_t kWideMaxDecimalExponent = 4933;
constexpr std::int64_t kWideMinDecimalExponent = -4960;

// Significant digits handed to the binary conversion. Any decimal that lies
// halfway between two neighbouring 80-bit values has fewer significant digits
// than this, so keeping this many plus a sticky non-zero digit for whatever
// was dropped rounds exactly as the full text would, however long it is.
constexpr std::size_t kMaxSignificantDigits = 12000;

// The significant digits of (2^65 - 1) × 2^16319, halfway between the largest
// 80-bit value, (2^64 - 1) × 2^16320, and 2^16384. A text from here up rounds
// to an infinity in the 80-bit format (the tie goes to the even 2^16384); any
// text below reads as a finite 80-bit value. It has 4933 digits: in the form
// 0.ddd × 10^E its exponent is kWideMaxDecimalExponent.
const std::string &extendedOverflowDigits()
{
    static const std::string digits = [] {
        // Little-endian limbs of nine decimal digits each.
        constexpr std::uint32_t kBase = 1000000000;
        std::vector<std::uint32_t> limbs = {419103231, 893488147, 36};  // 2^65 - 1
        const auto shiftLeft = [&](int bits) {
            std::uint64_t carry = 0;
            for (std::uint32_t &limb : limbs) {
                const std::uint64_t v = (static_cast<std::uint64_t>(limb) << bits) + carry;
                limb = static_cast<std::uint32_t>(v % kBase);
                carry = v / kBase;
            }
            for (; carry != 0; carry /= kBase)
                limbs.push_back(static_cast<std::uint32_t>(carry % kBase));
        };
        for (int left = 16319; left > 0; left -= 29)
            shiftLeft(left < 29 ? left : 29);
        std::string text = std::to_string(limbs.back());
        for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
            const std::string part = std::to_string(*it);
            text.append(9 - part.size(), '0');
            text += part;
        }
        return text;
    }();
    return digits;
}

// Whether the value 0.digits × 10^decimalExponent (first digit not zero, last
// digit not zero) rounds past the 80-bit range: where the wide format is only a
// double, this tells an overflow from a text that is not a number.
bool beyondExtendedRange(const std::string &digits, std::int64_t decimalExponent)
{
    if (decimalExponent != kWideMaxDecimalExponent)
        return decimalExponent > kWideMaxDecimalExponent;
    // Same scale: the digit strings compare as the values do (a proper prefix
    // is the smaller value, as no string ends in a zero).
    return digits >= extendedOverflowDigits();
}

// The value of the text [-]digits e exponent, correctly rounded to the wide
// format. The text has no decimal point, so no reader can take the C locale's
// separator for it.
struct Converted {
    Wide value;
    bool outOfRange;  // beyond the format's range either way: overflow or underflow
    bool complete;    // the whole text was read (always, as it is built here)
};

Converted convert(const std::string &text)
{
    const char *begin = text.data();
    const char *end = begin + text.size();
#if defined(__MINGW32__) && !defined(VOLTRANE_WIDE_IS_DOUBLE)
    // MinGW's std::from_chars reads a long double only at double precision.
    // mingw-w64's strtold is correctly rounded for the 80-bit format; it takes
    // the decimal point from the C locale, which this text does not contain.
    static_assert(std::is_same_v<Wide, long double>);
    char *stop = nullptr;
    errno = 0;
    const Wide value = std::strtold(begin, &stop);
    return {value, errno == ERANGE, stop == end};
#else
    Wide value = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    const bool outOfRange = ec == std::errc::result_out_of_range;
    return {value, outOfRange, (ec == std::errc() || outOfRange) && ptr == end};
#endif
}

}  // namespace

Wide parseFieldWide(std::u32string_view text, char32_t separator)
{
    const auto invalid = [&] { return CalcError::invalidNumber(std::u32string(text)); };
    const std::size_t n = text.size();
    std::size_t i = 0;

    while (i < n && text[i] == U' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == U'+' || text[i] == U'-')) {
        negative = text[i] == U'-';
        ++i;
    }
    const std::size_t intBegin = i;
    while (i < n && isDigit(text[i]))
        ++i;
    const std::size_t intEnd = i;
    std::size_t fracBegin = i;
    std::size_t fracEnd = i;
    bool hasSeparator = false;
    if (i < n && text[i] == separator) {
        hasSeparator = true;
        fracBegin = ++i;
        while (i < n && isDigit(text[i]))
            ++i;
        fracEnd = i;
    }
    if (intEnd == intBegin && !hasSeparator)
        throw invalid();

    int exponent = 0;
    if (i < n && (text[i] == U'E' || text[i] == U'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == U'+' || text[i] == U'-')) {
            negativeExponent = text[i] == U'-';
            ++i;
        }
        while (i < n && isDigit(text[i]) && exponent < kExponentStop) {
            exponent = exponent * 10 + static_cast<int>(text[i] - U'0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == U' ')
        ++i;
    if (i != n)
        throw invalid();

    // The digits of integer and fraction part as one run, leading zeros dropped.
    const std::size_t intDigits = intEnd - intBegin;
    const std::size_t allDigits = intDigits + (fracEnd - fracBegin);
    const auto digitAt = [&](std::size_t k) {
        return k < intDigits ? text[intBegin + k] : text[fracBegin + (k - intDigits)];
    };
    std::size_t first = 0;
    while (first < allDigits && digitAt(first) == U'0')
        ++first;
    const Wide zero = negative ? -Wide(0) : Wide(0);
    if (first == allDigits)
        return zero;

    // value = 0.d(first)d(first+1)... × 10^decimalExponent
    const std::int64_t decimalExponent =
        static_cast<std::int64_t>(intDigits) - static_cast<std::int64_t>(first) + exponent;
    if (decimalExponent > kWideMaxDecimalExponent)
        throw invalid();
    if (decimalExponent < kWideMinDecimalExponent)
        return zero;

    // The significant digits; past the cap, a sticky 1 stands for the rest.
    std::string digits;
    std::size_t last = allDigits;  // one past the last non-zero digit
    while (digitAt(last - 1) == U'0')
        --last;
    const std::size_t kept = std::min(last - first, kMaxSignificantDigits);
    digits.reserve(kept + 1);
    for (std::size_t k = first; k < first + kept; ++k)
        digits += static_cast<char>(digitAt(k));
    if (first + kept < last)
        digits += '1';

    // -digits e (decimalExponent - digit count): an integer mantissa.
    std::string normalized = negative ? "-" : "";
    normalized += digits;
    normalized += 'e';
    normalized += std::to_string(decimalExponent - static_cast<std::int64_t>(digits.size()));

    const Converted read = convert(normalized);
    if (!read.complete)
        throw invalid();  // cannot happen: the text was built above
    if (!read.outOfRange)
        return read.value;
    if (decimalExponent <= 0)
        return zero;  // underflow: too small for the wide format
    if (kWideIsWiderThanDouble || beyondExtendedRange(digits, decimalExponent))
        throw invalid();
    // Only a double wide: the text is a number the 80-bit format holds, so it
    // fails where it is stored, as it does there.
    throw CalcError::overflow();
}

double ParseFieldNumber(std::u32string_view text, char32_t separator)
{
    return stepmath::store(parseFieldWide(text, separator));
}

namespace {

// Adds one unit in the last place to a string of decimal digits.
void incrementDigits(std::string &digits)
{
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
        if (*it != '9') {
            ++*it;
            return;
        }
        *it = '0';
    }
    digits.insert(digits.begin(), '1');
}

// Keeps the first `keep` digits of an 18-digit string, rounding the kept part
// up in magnitude when the first dropped digit is 5 or more. keep may be
// below 1 (nothing kept) or above 18 (zeros appended).
std::string roundHalfAway(const std::string &digits, long keep)
{
    if (keep < 0)
        return {};
    const auto size = static_cast<long>(digits.size());
    if (keep >= size)
        return digits + std::string(static_cast<std::size_t>(keep - size), '0');
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (digits[static_cast<std::size_t>(keep)] >= '5')
        incrementDigits(kept);
    return kept;
}

}  // namespace

std::u32string FormatResult(Wide value, char32_t separator)
{
    if (stepmath::checked(value) == 0)
        return {U'0', separator, U'0', U'0', U'0'};

    // d.ddddddddddddddddde±X: the 18 significant digits, rounded to nearest
    // with ties to even on the exact binary value.
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                   std::chars_format::scientific, 17);
    const std::string sci(buf, res.ptr);
    const std::size_t ePos = sci.find('e');
    std::string digits = sci.substr(0, 1) + sci.substr(2, ePos - 2);
    long exponent = std::stol(sci.substr(ePos + 1));
    const bool negative = std::signbit(value);

    std::u32string out;
    const auto appendAscii = [&out](const std::string &s) {
        for (char c : s)
            out += static_cast<char32_t>(c);
    };

    if (exponent >= 18) {
        std::string mantissa = roundHalfAway(digits, 4);
        if (mantissa.size() > 4) {  // 9.9995 became 10.000
            mantissa.pop_back();
            ++exponent;
        }
        if (negative)
            out += U'-';
        out += static_cast<char32_t>(mantissa[0]);
        out += separator;
        appendAscii(mantissa.substr(1));
        std::string exp = std::to_string(exponent);
        if (exp.size() < 2)
            exp.insert(exp.begin(), '0');
        appendAscii("E+" + exp);
        return out;
    }

    // Keep the digits down to the thousandths: exponent + 1 integer digits and
    // three decimals. The result is the value times 1000 as a digit string.
    std::string thousandths = roundHalfAway(digits, exponent + 4);
    if (thousandths.find_first_not_of('0') == std::string::npos) {
        thousandths.clear();  // rounds to zero: shown without a sign
    } else if (negative) {
        out += U'-';
    }
    if (thousandths.size() < 4)
        thousandths.insert(0, 4 - thousandths.size(), '0');
    appendAscii(thousandths.substr(0, thousandths.size() - 3));
    out += separator;
    appendAscii(thousandths.substr(thousandths.size() - 3));
    return out;
}

std::u32string FormatSignificant(double value, int digits, char32_t separator)
{
    if (!std::isfinite(value))
        stepmath::checked(value);  // throws the error of its cause
    if (value == 0)
        return U"0";
    digits = digits < 1 ? 1 : digits;
    // The exponent after rounding: 9.9996 to four digits is 1.000e+01.
    const Scientific sci = RoundedScientific(value, digits);
    const int exponent = sci.exponent;

    std::string body;
    if (exponent >= 15 || exponent < -15) {
        std::string exp = std::to_string(exponent < 0 ? -exponent : exponent);
        if (exp.size() < 2)
            exp.insert(exp.begin(), '0');
        body = sci.mantissa + (exponent < 0 ? "E-" : "E+") + exp;
    } else {
        char buf[400];
        // The same digit position as above, so the same rounding.
        const int decimals = digits - 1 - exponent > 0 ? digits - 1 - exponent : 0;
        const auto fixedEnd = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::fixed,
                                            decimals).ptr;
        body.assign(buf, fixedEnd);
    }
    std::u32string out;
    if (std::signbit(value) && body.find_first_of("123456789") != std::string::npos)
        out += U'-';
    for (char c : body)
        out += c == '.' ? separator : static_cast<char32_t>(c);
    return out;
}

Scientific RoundedScientific(double value, int digits)
{
    digits = digits < 1 ? 1 : digits;
    std::string buf(static_cast<std::size_t>(digits) + 32, '\0');
    const auto end = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                   std::chars_format::scientific, digits - 1).ptr;
    buf.resize(static_cast<std::size_t>(end - buf.data()));
    const std::size_t e = buf.find('e');
    if (e == std::string::npos)
        return {buf, 0};  // "inf", "nan": no digits to count
    return {buf.substr(0, e), std::stoi(buf.substr(e + 1))};
}

}  // namespace voltrane
