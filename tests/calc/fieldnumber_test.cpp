/*
 * Pins down how a field's text becomes a number and how a result becomes text. Most cases are in
 * tables run by parameterized tests, with parse() turning the parser's exception into a plain
 * value to compare. The texts fall into three groups: those that give a double, those too big for
 * a double, which report an overflow, and those past the 80-bit range, which are rejected like a
 * malformed text. The edge of that range is checked against digits worked out here with integer
 * arithmetic. Tests of the extended precision itself are skipped where Wide is no wider than
 * double.
 */
#include "calc/calcerror.h"
#include "calc/fieldnumber.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

using voltrane::CalcError;
using voltrane::FormatResult;
using voltrane::ParseFieldNumber;
using voltrane::Wide;
using voltrane::toUtf8;
using voltrane::test::u32;

namespace {

constexpr char32_t kComma = U',';
constexpr char32_t kPoint = U'.';
constexpr char32_t kArabic = U'\u066B';  // ARABIC DECIMAL SEPARATOR

// What ParseFieldNumber made of a text: the value, or the error message.
struct Parsed {
    bool ok;
    double value;
    std::string message;
};

// Only CalcError is turned into a result; another exception escapes and fails the test. The value
// of a rejected text is 0, so look at ok or the message before using it.
Parsed parse(const std::u32string &text, char32_t sep)
{
    try {
        return {true, ParseFieldNumber(text, sep), {}};
    } catch (const CalcError &e) {
        return {false, 0, e.message()};
    }
}

std::string invalidMessage(const std::string &text)
{
    return "'" + text + "' is not a valid floating point value";
}

struct ParseCase {
    // Also becomes part of the test's name, so it must be unique within its table and consist of
    // ASCII letters, digits and underscores, as gtest demands.
    const char *name;
    const char *text;  // UTF-8
    char32_t sep;
    bool ok;
    double value;       // when ok
    // Most rejected texts get the same message around their own text, so nullptr saves repeating
    // it; only the overflow cases name theirs.
    const char *error;  // when not ok; nullptr means the parse message
};

// Test listings show the case by its name.
std::ostream &operator<<(std::ostream &os, const ParseCase &c) { return os << c.name; }

class ParseTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseTest, GivesValueOrMessage)
{
    const ParseCase &c = GetParam();
    const Parsed got = parse(u32(c.text), c.sep);
    if (c.ok) {
        // Fatal, so that a rejected text shows its message instead of a misleading comparison with
        // 0.
        ASSERT_TRUE(got.ok) << got.message;
        EXPECT_EQ(got.value, c.value);
        // -0.0 == 0.0 holds, so the comparison above cannot tell the two apart; the sign of "-0"
        // or of a negative underflow needs its own check.
        EXPECT_EQ(std::signbit(got.value), std::signbit(c.value));
    } else {
        ASSERT_FALSE(got.ok) << "parsed as " << got.value;
        EXPECT_EQ(got.message, c.error ? std::string(c.error) : invalidMessage(c.text));
    }
}

const char *const kOverflow = "Floating point overflow";
// Fills the value of rejected cases, which the test does not compare. NaN equals nothing, so a
// case marked ok by mistake would fail.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Only plain blanks at the ends are skipped, and a lone separator or an empty exponent is
// accepted, but an exponent with nothing before it is not. The size is judged after the exponent
// has shifted the digits: 0,000011E4937 is 1,1E4932, inside the 80-bit range, and reports an
// overflow, while 0,0000119E4937 is 1,19E4932, past its end, and gets the parse message. At the
// small end there is no error: the value becomes a zero that keeps its sign.
INSTANTIATE_TEST_SUITE_P(Grammar, ParseTest, testing::Values(
    ParseCase{"Integer", "24", kComma, true, 24, nullptr},
    ParseCase{"BlanksAround", " 12 ", kComma, true, 12, nullptr},
    ParseCase{"ManyBlanksAround", "     12      ", kComma, true, 12, nullptr},
    ParseCase{"BlankInside", "1 2", kComma, false, kNaN, nullptr},
    ParseCase{"CommaFraction", "12,5", kComma, true, 12.5, nullptr},
    ParseCase{"CommaWherePointIsSeparator", "12,5", kPoint, false, kNaN, nullptr},
    ParseCase{"PointFraction", "12.5", kPoint, true, 12.5, nullptr},
    ParseCase{"PointWhereCommaIsSeparator", "12.5", kComma, false, kNaN, nullptr},
    ParseCase{"TwoSeparators", "1,2,5", kComma, false, kNaN, nullptr},
    ParseCase{"LoneSeparator", ",", kComma, true, 0, nullptr},
    ParseCase{"TrailingSeparator", "5,", kComma, true, 5, nullptr},
    ParseCase{"LeadingSeparator", ",5", kComma, true, 0.5, nullptr},
    ParseCase{"SignedLeadingSeparator", "-,5", kComma, true, -0.5, nullptr},
    ParseCase{"Exponent", "1e3", kComma, true, 1000, nullptr},
    ParseCase{"UpperExponentSigned", "25E-2", kComma, true, 0.25, nullptr},
    ParseCase{"EmptyExponent", "5E", kComma, true, 5, nullptr},
    ParseCase{"SignOnlyExponent", "5e+", kComma, true, 5, nullptr},
    ParseCase{"ExponentWithoutMantissa", "E5", kComma, false, kNaN, nullptr},
    ParseCase{"ExponentThenFraction", "1E2,5", kComma, false, kNaN, nullptr},
    ParseCase{"Minus", "-4", kComma, true, -4, nullptr},
    ParseCase{"Plus", "+4", kComma, true, 4, nullptr},
    ParseCase{"NegativeZero", "-0", kComma, true, -0.0, nullptr},
    ParseCase{"TwoSigns", "--4", kComma, false, kNaN, nullptr},
    ParseCase{"BlankAfterSign", "- 4", kComma, false, kNaN, nullptr},
    ParseCase{"Empty", "", kComma, false, kNaN, nullptr},
    ParseCase{"OnlyBlanks", "   ", kComma, false, kNaN, nullptr},
    ParseCase{"LoneSign", "-", kComma, false, kNaN, nullptr},
    ParseCase{"LeadingTab", "\t5", kComma, false, kNaN, nullptr},
    ParseCase{"TrailingTab", "5\t", kComma, false, kNaN, nullptr},
    ParseCase{"NoBreakSpace", "5\u00A0", kComma, false, kNaN, nullptr},
    ParseCase{"DigitGrouping", "1 000,5", kComma, false, kNaN, nullptr},
    ParseCase{"Letters", "12V", kComma, false, kNaN, nullptr},
    ParseCase{"Hexadecimal", "0x10", kComma, false, kNaN, nullptr},
    ParseCase{"Infinity", "inf", kComma, false, kNaN, nullptr},
    ParseCase{"NaN", "nan", kComma, false, kNaN, nullptr},
    ParseCase{"ArabicIndicDigits", "\u0661\u0662", kComma, false, kNaN, nullptr},
    ParseCase{"FullwidthDigit", "\uFF15", kComma, false, kNaN, nullptr},
    ParseCase{"Cyrillic", "пять", kComma, false, kNaN, nullptr},
    ParseCase{"NonAsciiSeparator", "12\u066B5", kArabic, true, 12.5, nullptr},
    ParseCase{"AsciiSeparatorWhereNonAscii", "12,5", kArabic, false, kNaN, nullptr},
    ParseCase{"Exponent499Overflows", "1E499", kComma, false, kNaN, kOverflow},
    ParseCase{"Exponent500Overflows", "1E500", kComma, false, kNaN, kOverflow},
    ParseCase{"NegativeExponent500Overflows", "-1E500", kComma, false, kNaN, kOverflow},
    ParseCase{"ExponentLeadingZeros", "1E0500", kComma, false, kNaN, kOverflow},
    ParseCase{"ExponentDigitPast500", "1E5000", kComma, false, kNaN, nullptr},
    ParseCase{"NegativeExponentDigitPast500", "1E-5000", kComma, false, kNaN, nullptr},
    // The 80-bit range ends where rounding reaches 2^16384, at
    // 1.18973149535723176505351...E4932; below it a text is a number that is
    // too big for a double, in every build.
    ParseCase{"InsideExtendedRange", "1E4932", kComma, false, kNaN, kOverflow},
    ParseCase{"NegativeInsideExtendedRange", "-1E4932", kComma, false, kNaN, kOverflow},
    ParseCase{"ExponentShiftsIntoExtendedRange", "0,000011E4937", kComma, false, kNaN, kOverflow},
    ParseCase{"RoundsDownToLargestExtended", "1,189731495357231765053E4932", kComma, false, kNaN, kOverflow},
    ParseCase{"RoundsPastLargestExtended", "1,189731495357231765054E4932", kComma, false, kNaN, nullptr},
    ParseCase{"NegativeRoundsPastLargestExtended", "-1,19E4932", kComma, false, kNaN, nullptr},
    ParseCase{"ExponentShiftsPastExtendedRange", "0,0000119E4937", kComma, false, kNaN, nullptr},
    ParseCase{"BeyondWideRange", "1E4999", kComma, false, kNaN, nullptr},
    ParseCase{"ManyDigitsBeyondWideRange", "1E499000000", kComma, false, kNaN, nullptr},
    ParseCase{"JustAboveDouble", "1,8E308", kComma, false, kNaN, kOverflow},
    ParseCase{"LargestDouble", "1,7976931348623157E308", kComma, true,
              std::numeric_limits<double>::max(), nullptr},
    ParseCase{"SubnormalProceeds", "1E-320", kComma, true, 1e-320, nullptr},
    ParseCase{"UnderflowIsZero", "1E-400", kComma, true, 0, nullptr},
    ParseCase{"NegativeUnderflowIsNegativeZero", "-1E-499", kComma, true, -0.0, nullptr},
    ParseCase{"ExponentShiftsFraction", "0,00001E5", kComma, true, 1, nullptr},
    ParseCase{"NearestDouble", "0,1", kComma, true, 0.1, nullptr},
    ParseCase{"SeventeenDigits", "2,2250738585072014E-308", kComma, true, 2.2250738585072014e-308, nullptr}
), [](const testing::TestParamInfo<ParseCase> &info) { return std::string(info.param.name); });

TEST(ParseFieldNumber, MessageCarriesTheWholeTextUnchanged)
{
    // Leading blanks are skipped when reading but must come back in the message, as must the
    // Cyrillic letters and the no-break space.
    const std::string text = "  1,2,5 мм\u00A0";
    EXPECT_EQ(parse(u32(text), kComma).message, invalidMessage(text));
    EXPECT_EQ(parse(U"", kComma).message, "'' is not a valid floating point value");
    // Built from single characters because a string made from a literal would end at the NUL.
    const std::u32string withNul = {U'1', U'\0', U'2'};
    // The literal is in two pieces because "\02" would be read as one octal escape, and the length
    // is given so that the NUL does not end the string.
    EXPECT_EQ(parse(withNul, kComma).message, invalidMessage(std::string("1\0" "2", 3)));
}

TEST(ParseFieldNumber, LongTextsAreReadInFull)
{
    // A million digits: the value is exact where it fits, and a number past
    // the wide range is rejected rather than taking forever.
    const std::u32string million(1000000, U'0');
    // The number is 10^1000000, far past the 80-bit range, and the message still has to quote all
    // of its digits.
    EXPECT_EQ(parse(U"1" + million, kComma).message, invalidMessage("1" + toUtf8(million)));
    // Zeros in front of the 7 and after the separator add nothing, so the length of a text alone
    // must not make it too big.
    EXPECT_EQ(parse(million + U"7" + U"," + million, kComma).value, 7);
    EXPECT_EQ(parse(U"," + million + U"1", kComma).value, 0);
    // The exponent lifts 10^-1000001 only to 10^-999501, which is still an underflow to zero.
    EXPECT_EQ(parse(U"," + million + U"1E500", kComma).value, 0);
    // 0.5 + 2^-60 written out: a digit far down decides the rounding.
    const std::u32string justAboveHalf = U"0,5" + million + U"1";
    // The last 1 stands for 10^-1000002, far less than half the gap to the next double, so the
    // result is exactly 0.5.
    EXPECT_EQ(parse(justAboveHalf, kComma).value, 0.5);
    const std::u32string nines = U"0," + std::u32string(5000, U'9');
    // 1 - 10^-5000 is nearer to 1 than to the double below it, so the nines carry all the way up.
    EXPECT_EQ(parse(nines, kComma).value, 1.0);
}

// Decimal digits of 2^n, by repeated doubling: an oracle that shares nothing
// with the parser's arithmetic.
std::string powerOfTwo(int n)
{
    // Starts as 1, so n = 0 gives "1". Each pass multiplies the whole number by up to 2^16, digit
    // by digit from the lowest.
    std::vector<int> digits = {1};  // least significant first
    for (; n > 0; n -= 16) {
        const int bits = n < 16 ? n : 16;
        int carry = 0;
        for (int &d : digits) {
            // Cannot overflow an int of 32 bits: the carry stays below 65536, so v is below 9 ×
            // 65536 + 65536 = 655360.
            const int v = (d << bits) + carry;
            d = v % 10;
            carry = v / 10;
        }
        // What is left of the carry can have several digits and becomes the new top of the number.
        // For n = 16 the single digit gives v = 65536: the digit becomes 6, the carry 6553 adds 3,
        // 5, 5, 6, and read backwards this is 65536.
        for (; carry; carry /= 10)
            digits.push_back(carry % 10);
    }
    std::string out;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it)
        out += static_cast<char>('0' + *it);
    return out;
}

// a - b for decimal digit strings with a >= b.
std::string minus(std::string a, const std::string &b)
{
    // Subtracts as on paper, from the last digit. For 100 - 1 the first two places each go to -1,
    // become 9 and borrow, the top digit falls to 0, and the leading zero of 099 is cut off at the
    // end.
    int borrow = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // b may be shorter than a; its absent upper digits count as zeros.
        const int bd = k < b.size() ? b[b.size() - 1 - k] - '0' : 0;
        int d = a[a.size() - 1 - k] - '0' - bd - borrow;
        borrow = d < 0;
        a[a.size() - 1 - k] = static_cast<char>('0' + (d + 10 * borrow));
    }
    return a.substr(a.find_first_not_of('0'));
}

TEST(ParseFieldNumber, ExtendedRangeEndsHalfwayPastItsLargestValue)
{
    // The largest 80-bit value is 2^16384 - 2^16320; from halfway to 2^16384
    // on, a text rounds to an infinity there (the tie goes to the even power)
    // and is no number in any build.
    const std::string power = powerOfTwo(16384);
    const std::string largest = minus(power, powerOfTwo(16320));
    const std::string halfway = minus(power, powerOfTwo(16319));
    // The largest integer that still rounds down, one below the tie, so the two groups of texts
    // below meet with no gap between them.
    const std::string belowHalfway = minus(halfway, "1");
    // These two checks guard the helpers: the digits must match the bound used in the table above,
    // where a mantissa ending in 053 is still inside and one ending in 054 is past it.
    ASSERT_EQ(halfway.size(), 4933u);
    ASSERT_EQ(halfway.substr(0, 22), "1189731495357231765053");

    // The same limit is written in several ways. "0," with 4933 digits and E4933 shifts back to
    // the same integer, and ",999999" comes within a millionth of the halfway point without
    // reaching it.
    for (const std::string &number : {largest, belowHalfway, "-" + belowHalfway,
                                      "0," + belowHalfway + "E4933", belowHalfway + ",999999"}) {
        EXPECT_EQ(parse(u32(number), kComma).message, kOverflow) << number.substr(0, 30);
    }
    // The halfway point itself is already out, as is anything above it, and the message must
    // return thousands of digits unchanged.
    for (const std::string &beyond : {halfway, "-" + halfway, halfway + ",0000001", power,
                                      "0," + halfway + "E4933", "0,0" + halfway + "E4934"}) {
        EXPECT_EQ(parse(u32(beyond), kComma).message, invalidMessage(beyond)) << beyond.substr(0, 30);
    }

    if constexpr (voltrane::kWideIsWiderThanDouble) {
        // The exact oracle agrees with the library's own largest value...
        char buf[6000];
        // Fixed notation prints the exact value, as the largest value is an integer. Its 4933
        // digits fit in the buffer; to_chars writes no terminating NUL, so the string is built up
        // to res.ptr.
        const auto res = std::to_chars(buf, buf + sizeof buf, std::numeric_limits<Wide>::max(),
                                       std::chars_format::fixed);
        ASSERT_EQ(res.ec, std::errc());
        EXPECT_EQ(std::string(buf, res.ptr), largest);
        // ...and every number up to the halfway point reads as that value.
        for (const std::string &number : {largest, belowHalfway, "-" + belowHalfway}) {
            // The sign is dropped because one of the three texts is negative and must reach the
            // same magnitude.
            EXPECT_EQ(std::fabs(voltrane::parseFieldWide(u32(number), kComma)),
                      std::numeric_limits<Wide>::max());
        }
    }
}

// Where the wide format is the 80-bit one, a text reads as its nearest 80-bit
// value, ties to even: the conversion does not go through a double.
struct WideCase {
    const char *name;
    const char *text;
    // Holds the expected value as a long double, which is compared with a Wide only where Wide is
    // the wider format.
    long double value;
};

std::ostream &operator<<(std::ostream &os, const WideCase &c) { return os << c.name; }

class WideParseTest : public testing::TestWithParam<WideCase> {};

TEST_P(WideParseTest, RoundsToTheNearestExtendedValue)
{
    // A test body is not a template, so both branches have to compile in every build; the
    // condition only decides which one runs.
    if constexpr (!voltrane::kWideIsWiderThanDouble) {
        GTEST_SKIP() << "the wide format is a double here";
    } else {
        const WideCase &c = GetParam();
        const Wide got = voltrane::parseFieldWide(u32(c.text), kComma);
        // Hexfloat shows the bits, since two neighbouring 80-bit values would print the same in
        // the default format.
        EXPECT_EQ(got, c.value) << std::hexfloat << got << " != " << c.value;
    }
}

// 2^-63 is one unit in the last place of 1 in the 80-bit format.
const long double kUlpOfOne = std::ldexp(1.0L, -63);

// A tie goes to the value whose last bit is 0: 1 + 2^-64 falls back to 1, and 1 + 3 × 2^-64 rises
// to 1 + 2^-62. AboveTieGoesUp adds a single 1 four places after the last digit of the tie, so a
// parser that cut the text short would return 1 and fail.
INSTANTIATE_TEST_SUITE_P(Extended, WideParseTest, testing::Values(
    WideCase{"Tenth", "0,1", 0.1L},
    WideCase{"Third", "0,333333333333333333333333", 1.0L / 3},
    WideCase{"Pi", "3,14159265358979323846264338327950288", 3.14159265358979323846264338327950288L},
    // 1 + 2^-64, exactly halfway between 1 and 1 + 2^-63: the even one.
    WideCase{"TieToEvenDown", "1,0000000000000000000542101086242752217003726400434970855712890625", 1.0L},
    WideCase{"AboveTieGoesUp", "1,00000000000000000005421010862427522170037264004349708557128906250001",
             1.0L + kUlpOfOne},
    // 1 + 3 × 2^-64, halfway between 1 + 2^-63 and 1 + 2^-62: the even one.
    WideCase{"TieToEvenUp", "1,0000000000000000001626303258728256651011179201304912567138671875",
             1.0L + 2 * kUlpOfOne},
    WideCase{"LargeExponent", "1E4000", 1e4000L},
    WideCase{"SmallExponent", "-2,5E-4000", -2.5e-4000L},
    WideCase{"SmallestNormal", "3,3621031431120935063E-4932", std::numeric_limits<long double>::min()},
    WideCase{"LargestExtended", "1,18973149535723176502E4932", std::numeric_limits<long double>::max()}
), [](const testing::TestParamInfo<WideCase> &info) { return std::string(info.param.name); });

// The program may set the C locale; a locale whose decimal separator is the
// comma must not change how a field reads (some C libraries' converters take
// the separator from it).
TEST(ParseFieldNumber, IndependentOfTheCLocale)
{
    // Sets the first locale of the list that exists; the old one returns at
    // the end of the test, whatever it ends with.
    struct CommaLocale {
        // A copy, because setlocale may overwrite the string it returned on the next call. As a
        // member initializer it runs before the constructor body changes the locale.
        std::string before = std::setlocale(LC_ALL, nullptr);
        const char *name = nullptr;
        CommaLocale()
        {
            for (const char *candidate : {"ru_RU.UTF-8", "de_DE.UTF-8", "Russian_Russia.1251",
                                          "German_Germany.1252", "French_France.1252"}) {
                // A failed call returns null and leaves the locale as it was, so the next name can
                // be tried. If none exists, name ends up null.
                if ((name = std::setlocale(LC_ALL, candidate)) != nullptr)
                    return;
            }
        }
        // Runs on a skip or a failed assertion too, so later tests in the same process do not
        // inherit the comma.
        ~CommaLocale() { std::setlocale(LC_ALL, before.c_str()); }
    } locale;
    if (!locale.name)
        GTEST_SKIP() << "no locale with a decimal comma is available";
    // Makes sure the locale found really has the comma; with a point the checks below would prove
    // nothing.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << locale.name;

    EXPECT_EQ(parse(U"0,1", kComma).value, 0.1);
    // A converter that follows the locale would stop at the point and return 12.
    EXPECT_EQ(parse(U"12.625", kPoint).value, 12.625);
    EXPECT_EQ(parse(U"1E4932", kComma).message, kOverflow);
    if constexpr (voltrane::kWideIsWiderThanDouble) {
        // A tie at 80 bits, so the wide conversion is also shown to keep its full precision under
        // this locale.
        const std::u32string tie = U"1,0000000000000000001626303258728256651011179201304912567138671875";
        EXPECT_EQ(voltrane::parseFieldWide(tie, kComma), 1.0L + 2 * kUlpOfOne);
    }
}

TEST(ParseFieldNumber, StrayCharactersAnywhereAreRejected)
{
    // The NUL needs the counting constructor, since a literal holding only a NUL would give an
    // empty string. Among the others are look-alikes of accepted characters, the minus sign U+2212
    // and the fullwidth comma, and one character outside the basic plane.
    const std::u32string strays[] = {std::u32string(1, U'\0'), U"\t", U"\n", U"\u066B", U"\uFFFD",
                                     U"\U0001F600", U"\u2212", U"\uFF0C"};
    for (const std::u32string &stray : strays) {
        // Each stray is placed between digits and at both ends, so it may be neither skipped like
        // a blank nor taken as the end of the number.
        for (const std::u32string &base : {U"12,5" + stray + U"1", stray + U"1,5" + stray}) {
            EXPECT_FALSE(parse(base, kComma).ok) << toUtf8(base);
        }
    }
}

struct FormatCase {
    const char *name;
    long double value;
    const char *comma;  // with the comma as separator
    // Such a value would already be rounded when cast to a Wide that is a double, and the expected
    // text would no longer fit, so the case is skipped there.
    bool needsExtended = false;  // the value is not a double
};

std::ostream &operator<<(std::ostream &os, const FormatCase &c) { return os << c.name; }

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, ShowsThreeDecimals)
{
    const FormatCase &c = GetParam();
    if (c.needsExtended && !voltrane::kWideIsWiderThanDouble)
        GTEST_SKIP() << "the wide format is a double here";
    EXPECT_EQ(toUtf8(FormatResult(static_cast<Wide>(c.value), kComma)), c.comma);
    // Exchanging the comma is enough to get the other text, since the separator is the only comma
    // in it and digits are not grouped.
    std::string point = c.comma;
    for (char &ch : point)
        if (ch == ',')
            ch = '.';
    EXPECT_EQ(toUtf8(FormatResult(static_cast<Wide>(c.value), kPoint)), point);
}

// Rounding goes in two steps, first to 18 significant digits and then to three decimals with
// halves away from zero. So 0.1245, stored slightly low, becomes 0.124500000000000000 and shows
// 0,125, while 1.0005 stays below the half at 18 digits and shows 1,000. From 10^18 on the
// exponent form is used, and the first step can lead into it: 999999999999999999.9375 becomes
// 10^18. A negative value that rounds to zero loses its sign.
INSTANTIATE_TEST_SUITE_P(Rounding, FormatTest, testing::Values(
    FormatCase{"Zero", 0.0, "0,000"},
    FormatCase{"NegativeZero", -0.0, "0,000"},
    FormatCase{"Repeating", 2000.0L / 9, "222,222"},
    FormatCase{"NegativeHalf", -0.5, "-0,500"},
    FormatCase{"NegativeRoundsToZero", -0.0004, "0,000"},
    FormatCase{"NegativeRoundsAway", -0.0006, "-0,001"},
    FormatCase{"ExactHalfGoesAway", 0.0625, "0,063"},
    FormatCase{"NegativeExactHalfGoesAway", -0.0625, "-0,063"},
    FormatCase{"BelowHalfThousandth", 0.00049, "0,000"},
    FormatCase{"HalfThousandth", 0.0005, "0,001"},
    FormatCase{"CarryIntoInteger", 0.9999, "1,000"},
    FormatCase{"CarryThroughNines", 999.9996, "1000,000"},
    // The double nearest 0.1245 lies below it, 0.12449999999999999955..., but
    // its 18 significant digits are 0.124500000000000000: the half goes away.
    FormatCase{"HalfJudgedOnEighteenDigits", 0.1245, "0,125"},
    FormatCase{"HalfJudgedOnEighteenDigitsNegative", -0.1245, "-0,125"},
    FormatCase{"HalfJudgedOnEighteenDigitsSmall", 0.0195, "0,020"},
    // 1.0005 is stored as 1.00049999999999994...: below the half at 18 digits too.
    FormatCase{"BelowHalfOnEighteenDigits", 1.0005, "1,000"},
    FormatCase{"Tiny", 1e-300, "0,000"},
    FormatCase{"Subnormal", 4.9e-324, "0,000"},
    FormatCase{"NoGrouping", 1234567.125, "1234567,125"},
    FormatCase{"SeventeenIntegerDigits", 12345678901234567.0L, "12345678901234567,000", true},
    FormatCase{"BelowExponentForm", 999999999999999999.0L, "999999999999999999,000", true},
    FormatCase{"RoundsUpToExponentForm", 999999999999999999.9375L, "1,000E+18", true},
    FormatCase{"ExponentForm", 1234567890123456789.0L, "1,235E+18"},
    FormatCase{"ExponentFormNegative", -2.5e30L, "-2,500E+30"},
    FormatCase{"ExponentMantissaCarry", 9.9995e20L, "1,000E+21"},
    FormatCase{"HugeExponent", 1.5e4000L, "1,500E+4000", true}
), [](const testing::TestParamInfo<FormatCase> &info) { return std::string(info.param.name); });

TEST(FormatResult, UsesTheSeparatorGiven)
{
    // The separator can be a character outside ASCII, in the fixed and in the exponent form alike.
    EXPECT_EQ(FormatResult(12.5, kArabic), U"12\u066B500");
    EXPECT_EQ(FormatResult(3e20, kArabic), U"3\u066B000E+20");
}

TEST(FormatResult, NeverShowsInfinityOrNaN)
{
    // Gives the kind of error that formatting a value raises; the text itself is of no interest.
    const auto kindOf = [](Wide v) {
        try {
            FormatResult(v, kComma);
        } catch (const CalcError &e) {
            return e.kind();
        }
        // ADD_FAILURE rather than an ASSERT macro, since those return without a value and cannot
        // be used in a function that has to return one.
        ADD_FAILURE() << "formatted a non-finite value";
        // A kind that none of the calls below expects, so a value that was formatted also fails
        // their comparison.
        return CalcError::Kind::InvalidNumber;
    };
    EXPECT_EQ(kindOf(std::numeric_limits<Wide>::infinity()), CalcError::Kind::Overflow);
    EXPECT_EQ(kindOf(-std::numeric_limits<Wide>::infinity()), CalcError::Kind::Overflow);
    EXPECT_EQ(kindOf(std::numeric_limits<Wide>::quiet_NaN()), CalcError::Kind::InvalidOperation);
}

}  // namespace
