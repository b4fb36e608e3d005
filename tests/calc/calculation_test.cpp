#include "calculation.h"
#include "calcerror.h"
#include "testutil.h"
#include "wide.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

using voltrane::CalcError;
using voltrane::ConverterTexts;
using voltrane::ToroidTexts;
using voltrane::toUtf8;
using voltrane::test::u32;

namespace {

using Outputs = std::vector<std::pair<std::string, std::string>>;

// What one run delivered, in order, and the message it stopped with.
struct Delivered {
    Outputs outputs;
    std::string error;
};

template <typename Texts, typename Calc>
Delivered run(Calc calc, const Texts &texts, char32_t sep)
{
    Delivered r;
    try {
        calc(texts, sep, [&r](std::string_view field, const std::u32string &text) {
            r.outputs.emplace_back(std::string(field), toUtf8(text));
        });
    } catch (const CalcError &e) {
        r.error = e.message();
    }
    return r;
}

const char *const kDivZero = "Floating point division by zero";
const char *const kInvalidOp = "Invalid floating point operation";
const char *const kOverflow = "Floating point overflow";

// ---- Step-down converter ---------------------------------------------------

struct ConverterCase {
    const char *name;
    // On-screen order: Vin, Vout, Iout, LIR %, f kHz, ripple mV.
    const char *vin, *vout, *iout, *lir, *f, *ripple;
    char32_t sep;
    Outputs expected;  // Edit13 Iripple, Edit10 Ipeak, Edit11 D, Edit5 L, Edit6 C
    const char *error;
    bool needsExtended = false;  // an intermediate is past the double range
};

Outputs converterOutputs(std::vector<const char *> texts)
{
    static const char *const fields[] = {"Edit13", "Edit10", "Edit11", "Edit5", "Edit6"};
    Outputs out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.emplace_back(fields[i], texts[i]);
    return out;
}

// Test listings show the case by its name.
std::ostream &operator<<(std::ostream &os, const ConverterCase &c) { return os << c.name; }

class ConverterTest : public testing::TestWithParam<ConverterCase> {};

TEST_P(ConverterTest, WritesResultsInOrderUntilAStepFails)
{
    const ConverterCase &c = GetParam();
    if (c.needsExtended && !voltrane::kWideIsWiderThanDouble)
        GTEST_SKIP() << "the wide format is a double here";
    const ConverterTexts texts{u32(c.vin), u32(c.vout), u32(c.iout), u32(c.lir), u32(c.f), u32(c.ripple)};
    const Delivered got = run(voltrane::calcConverter, texts, c.sep);
    EXPECT_EQ(got.outputs, c.expected);
    EXPECT_EQ(got.error, c.error);
}

const Outputs kConverterDefaultsComma =
    converterOutputs({"1,800", "6,900", "0,500", "222,222", "75,000"});

INSTANTIATE_TEST_SUITE_P(Cases, ConverterTest, testing::Values(
    ConverterCase{"Defaults", "24", "12", "6", "30", "15", "200", U',', kConverterDefaultsComma, ""},
    ConverterCase{"DefaultsPoint", "24", "12", "6", "30", "15", "200", U'.',
                  converterOutputs({"1.800", "6.900", "0.500", "222.222", "75.000"}), ""},
    ConverterCase{"TwelveToFive", "12", "5", "2", "30", "100", "50", U',',
                  converterOutputs({"0,600", "2,300", "0,417", "48,611", "15,000"}), ""},
    ConverterCase{"FortyEightToFive", "48", "5", "3", "40", "250", "20", U',',
                  converterOutputs({"1,200", "3,600", "0,104", "14,931", "30,000"}), ""},
    ConverterCase{"FractionsWithPoint", "12.5", "3.3", "1.5", "25", "500", "10", U'.',
                  converterOutputs({"0.375", "1.688", "0.264", "12.954", "9.375"}), ""},
    ConverterCase{"EmptyVinWritesNothing", "", "12", "6", "30", "15", "200", U',', {},
                  "'' is not a valid floating point value"},
    ConverterCase{"FirstBadFieldInReadOrderIsNamed", "x", "12", "6", "30", "15", "y", U',', {},
                  "'y' is not a valid floating point value"},
    ConverterCase{"IoutReadBeforeVin", "x", "12", "6A", "30", "15", "200", U',', {},
                  "'6A' is not a valid floating point value"},
    ConverterCase{"VoutEqualsVin", "30", "30", "6", "30", "15", "200", U',',
                  converterOutputs({"1,800", "6,900", "1,000", "0,000"}), kInvalidOp},
    ConverterCase{"VoutZero", "24", "0", "6", "30", "15", "200", U',',
                  converterOutputs({"1,800", "6,900", "0,000", "0,000"}), kInvalidOp},
    ConverterCase{"VoutAboveVinShownAsComputed", "24", "30", "6", "30", "15", "200", U',',
                  converterOutputs({"1,800", "6,900", "1,250", "-277,778", "75,000"}), ""},
    ConverterCase{"DutyHalfGoesAway", "16", "1", "6", "30", "15", "200", U',',
                  converterOutputs({"1,800", "6,900", "0,063", "34,722", "75,000"}), ""},
    ConverterCase{"VinZero", "0", "12", "6", "30", "15", "200", U',',
                  converterOutputs({"1,800", "6,900"}), kDivZero},
    ConverterCase{"VinAndVoutZero", "0", "0", "6", "30", "15", "200", U',',
                  converterOutputs({"1,800", "6,900"}), kInvalidOp},
    ConverterCase{"FrequencyZero", "24", "12", "6", "30", "0", "200", U',',
                  converterOutputs({"1,800", "6,900", "0,500"}), kDivZero},
    ConverterCase{"LirZero", "24", "12", "6", "0", "15", "200", U',',
                  converterOutputs({"0,000", "6,000", "0,500"}), kDivZero},
    ConverterCase{"IoutZeroAndVoutEqualsVin", "24", "24", "0", "30", "15", "200", U',',
                  converterOutputs({"0,000", "0,000", "1,000"}), kInvalidOp},
    ConverterCase{"RippleZero", "24", "12", "6", "30", "15", "0", U',',
                  converterOutputs({"1,800", "6,900", "0,500", "222,222"}), kDivZero},
    ConverterCase{"InputPastDoubleRange", "24", "12", "6", "30", "1E500", "200", U',', {}, kOverflow},
    // Inside the 80-bit range a text is a number in every build; past it, not.
    ConverterCase{"InputInsideExtendedRange", "24", "12", "6", "30", "15", "1E4932", U',', {}, kOverflow},
    ConverterCase{"InputPastExtendedRange", "24", "12", "6", "30", "15", "1,19E4932", U',', {},
                  "'1,19E4932' is not a valid floating point value"},
    ConverterCase{"FirstFieldReadDecidesInExtendedRange", "1,2E4932", "12", "-1E4932", "30", "15", "200", U',',
                  {}, kOverflow},
    ConverterCase{"UnitConversionBringsIntoRange", "24", "12", "6", "30", "15", "1E310", U',',
                  converterOutputs({"1,800", "6,900", "0,500", "222,222", "0,000"}), "", true},
    ConverterCase{"ProductPastDoubleRange", "24", "12", "1E300", "1E300", "15", "200", U',', {}, kOverflow},
    ConverterCase{"HugeInductanceInExponentForm", "24", "12", "6", "30", "1E-300", "200", U',',
                  converterOutputs({"1,800", "6,900", "0,500", "3,333E+303", "1,125E+303"}), "", true},
    ConverterCase{"CapacitanceOverflowsAtLastStep", "24", "12", "6", "30", "15", "1E-311", U',',
                  converterOutputs({"1,800", "6,900", "0,500", "222,222"}), kOverflow}
), [](const testing::TestParamInfo<ConverterCase> &info) { return std::string(info.param.name); });

// ---- Toroidal inductor -----------------------------------------------------

struct ToroidCase {
    const char *name;
    const char *d1, *d2, *h, *mu, *l, *i;
    char32_t sep;
    Outputs expected;  // Edit19 N, Edit17 B
    const char *error;
};

Outputs toroidOutputs(std::vector<const char *> texts)
{
    static const char *const fields[] = {"Edit19", "Edit17"};
    Outputs out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.emplace_back(fields[i], texts[i]);
    return out;
}

std::ostream &operator<<(std::ostream &os, const ToroidCase &c) { return os << c.name; }

class ToroidTest : public testing::TestWithParam<ToroidCase> {};

TEST_P(ToroidTest, WritesResultsInOrderUntilAStepFails)
{
    const ToroidCase &c = GetParam();
    const ToroidTexts texts{u32(c.d1), u32(c.d2), u32(c.h), u32(c.mu), u32(c.l), u32(c.i)};
    const Delivered got = run(voltrane::calcToroid, texts, c.sep);
    EXPECT_EQ(got.outputs, c.expected);
    EXPECT_EQ(got.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Cases, ToroidTest, testing::Values(
    ToroidCase{"Defaults", "29,5", "19", "14,5", "2200", "220", "8", U',',
               toroidOutputs({"8,853", "2,570"}), ""},
    ToroidCase{"DefaultsWrittenWithPoint", "29.5", "19", "14.5", "2200", "220", "8", U'.',
               toroidOutputs({"8.853", "2.570"}), ""},
    ToroidCase{"CommaDefaultsWherePointIsSeparator", "29,5", "19", "14,5", "2200", "220", "8", U'.', {},
               "'29,5' is not a valid floating point value"},
    ToroidCase{"Forty", "40", "24", "15", "2000", "100", "5", U',', toroidOutputs({"5,712", "0,714"}), ""},
    ToroidCase{"Twenty", "20", "10", "7", "100", "47", "3", U',', toroidOutputs({"22,008", "0,176"}), ""},
    ToroidCase{"DiametersSwapped", "19", "29,5", "14,5", "2200", "220", "8", U',', {}, kInvalidOp},
    ToroidCase{"FirstBadFieldInReadOrderIsNamed", "29,5", "19", "14,5", "мю", "220", "8 А", U',', {},
               "'мю' is not a valid floating point value"},
    ToroidCase{"InnerDiameterZero", "29,5", "0", "14,5", "2200", "220", "8", U',', {}, kDivZero},
    ToroidCase{"BothDiametersZero", "0", "0", "14,5", "2200", "220", "8", U',', {}, kInvalidOp},
    ToroidCase{"OuterDiameterZeroLogOfZero", "0", "19", "14,5", "2200", "220", "8", U',', {}, kDivZero},
    ToroidCase{"EqualDiameters", "19", "19", "14,5", "2200", "220", "8", U',', {}, kDivZero},
    ToroidCase{"EqualDiametersNoInductance", "19", "19", "14,5", "2200", "0", "8", U',', {}, kInvalidOp},
    ToroidCase{"PermeabilityZero", "29,5", "19", "14,5", "0", "220", "8", U',', {}, kDivZero},
    ToroidCase{"HeightZero", "29,5", "19", "0", "2200", "220", "8", U',', {}, kDivZero},
    ToroidCase{"InductanceZero", "29,5", "19", "14,5", "2200", "0", "8", U',',
               toroidOutputs({"0,000", "0,000"}), ""},
    ToroidCase{"OppositeDiametersDivideByZero", "29,5", "-29,5", "14,5", "2200", "220", "8", U',', {},
               kInvalidOp},
    ToroidCase{"PermeabilityInsideExtendedRange", "29,5", "19", "14,5", "1E4932", "220", "1,2E4932", U',', {},
               kOverflow},
    ToroidCase{"CurrentPastExtendedRange", "29,5", "19", "14,5", "2200", "220", "1,2E4932", U',', {},
               "'1,2E4932' is not a valid floating point value"},
    ToroidCase{"InductanceInsideExtendedRange", "29,5", "19", "14,5", "2200", "-1,1E4932", "8", U',', {},
               kOverflow},
    ToroidCase{"FluxPastDoubleRange", "29,5", "19", "14,5", "2200", "1E300", "1E200", U',',
               toroidOutputs({"5,969E+149"}), kOverflow}
), [](const testing::TestParamInfo<ToroidCase> &info) { return std::string(info.param.name); });

}  // namespace
