#include "fieldnumber.h"

#include "calcerror.h"
#include "stepmath.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace voltrane {

namespace {

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// An exponent's digits are taken while its magnitude stays below this.
constexpr int kExponentStop = 500;

// Decimal exponents (value = 0.ddd × 10^E) past which a value cannot be held
// by the 80-bit extended format, whose range is about 3.4e-4932 .. 1.2e4932.
// They bound the work done on absurd texts and define "out of range" the same
// way where the wide format is only a double.
constexpr std::int64_t kWideMaxDecimalExponent = 4933;
// Where the wide format is only a double, texts below 10^4932 count as numbers
// a wider format would hold.
constexpr std::int64_t kExtendedRangeDecimalExponent = 4932;
constexpr std::int64_t kWideMinDecimalExponent = -4960;

// Significant digits handed to the binary conversion. Any decimal that lies
// halfway between two neighbouring 80-bit values has fewer significant digits
// than this, so keeping this many plus a sticky non-zero digit for whatever
// was dropped rounds exactly as the full text would, however long it is.
constexpr std::size_t kMaxSignificantDigits = 12000;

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

    std::string normalized = negative ? "-0." : "0.";
    std::size_t last = allDigits;  // one past the last non-zero digit
    while (digitAt(last - 1) == U'0')
        --last;
    const std::size_t kept = std::min(last - first, kMaxSignificantDigits);
    normalized.reserve(normalized.size() + kept + 8);
    for (std::size_t k = first; k < first + kept; ++k)
        normalized += static_cast<char>(digitAt(k));
    if (first + kept < last)
        normalized += '1';
    normalized += 'e';
    normalized += std::to_string(decimalExponent);

    Wide value = 0;
    const char *begin = normalized.data();
    const char *end = begin + normalized.size();
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range) {
        if (decimalExponent <= 0)
            return zero;  // underflow: too small for the wide format
        if (kWideIsWiderThanDouble || decimalExponent > kExtendedRangeDecimalExponent)
            throw invalid();
        // Only a double wide: the text is a number a wider format would hold,
        // so it fails where it is stored, as it would there.
        throw CalcError::overflow();
    }
    if (ec != std::errc() || ptr != end)
        throw invalid();  // cannot happen: the text was built above
    return value;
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
    if (std::isnan(value))
        throw CalcError::invalidOperation();
    if (std::isinf(value))
        throw CalcError::overflow();

    if (value == 0)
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

}  // namespace voltrane
