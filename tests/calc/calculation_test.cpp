/*
 * Runs the step-down converter and toroidal inductor calculations on tables of typed texts, and
 * compares the result texts and the stopping message exactly. A case's texts become the callback a
 * calculation asks for its inputs; run collects what reaches the result sink until the calculation
 * returns or throws a CalcError, and the parameterized tests compare both parts. Two more tests
 * hold the order of reads and deliveries to the published lists, and readField to the values and
 * errors of the calculations. The stream operator for Quantity stays outside the unnamed namespace
 * because checks_test.cpp declares and links to it.
 */
#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/wide.h"
#include "testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

using voltrane::CalcError;
using voltrane::FieldReader;
using voltrane::Quantity;
using voltrane::toUtf8;
using voltrane::test::u32;

namespace voltrane {
// Failure listings name the result by the quantity table's name, not its number.
std::ostream &operator<<(std::ostream &os, Quantity q) { return os << nameOf(q); }
}  // namespace voltrane

namespace {

using Outputs = std::vector<std::pair<Quantity, std::string>>;

// Input texts by quantity; a quantity that is not an input of the
// calculation reads as a text no calculation accepts.
FieldReader reader(std::vector<std::pair<Quantity, const char *>> texts)
{
    // The lambda owns the moved vector, so the reader outlives this call. The char pointers inside
    // are not copied and must outlive the reader themselves, as string literals do.
    return [texts = std::move(texts)](Quantity q) {
        // A linear search in which the first entry wins if a quantity is listed twice.
        for (const auto &[quantity, text] : texts)
            if (quantity == q)
                return u32(text);
        // A calculation that asks for a quantity its case does not list stops with an error naming
        // this text, so the mismatch shows up in the compared message.
        return u32("not an input");
    };
}

// What one run delivered, in order, and the message it stopped with.
struct Delivered {
    // Kept as a sequence rather than a map, so results delivered in the wrong order or twice fail
    // the comparison.
    Outputs outputs;
    // Stays empty when the calculation returns normally, which is why cases that run to the end
    // expect "".
    std::string error;
};

// Takes any callable with the parameters (reader, separator, sink), so both calculations go
// through the same capture of results and error.
template <typename Calc>
Delivered run(Calc calc, const FieldReader &texts, char32_t sep)
{
    // Declared outside the try block so that results appended before a throw survive it; the cases
    // that fail halfway depend on that.
    Delivered r;
    try {
        // The sink holds r by reference, which is enough because it is used only while this call
        // runs.
        calc(texts, sep, [&r](Quantity result, const std::u32string &text) {
            r.outputs.emplace_back(result, toUtf8(text));
        });
    } catch (const CalcError &e) {
        // Only CalcError counts as an expected stop. Another exception type passes through and
        // makes GoogleTest fail the test.
        r.error = e.message();
    }
    return r;
}

// Which of the first two messages appears depends on the numerator: 12 / 0 is a division by zero,
// 0 / 0 an invalid operation. The cases tell them apart on purpose.
const char *const kDivZero = "Floating point division by zero";
const char *const kInvalidOp = "Invalid floating point operation";
const char *const kOverflow = "Floating point overflow";

// ---- Step-down converter ---------------------------------------------------

struct ConverterCase {
    // Also becomes the suffix of the GoogleTest name, so it must be unique within the suite and
    // consist of letters, digits or underscores.
    const char *name;
    // On-screen order: Vin, Vout, Iout, LIR %, f kHz, ripple mV.
    const char *vin, *vout, *iout, *lir, *f, *ripple;
    // Used both to parse the inputs and to write the results: with a point, "12.5" is read and
    // "0.375" comes out.
    char32_t sep;
    // Shorter than five when a step fails: it then lists just the results written before that
    // step.
    Outputs expected;  // Iripple, Ipeak, D, L, C
    const char *error;
    // For example, a ripple of 1E310 mV is past the largest double (about 1.8E308), yet its 1E307
    // V fits. A build without a wider format cannot give the expected results, so the test skips
    // the case there.
    bool needsExtended = false;  // an intermediate is past the double range
};

// Pairs texts with the published result order by position, so a list of three texts stands for the
// first three results. More texts than results make at() throw.
Outputs converterOutputs(std::vector<const char *> texts)
{
    Outputs out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.emplace_back(voltrane::kConverterResults.at(i), texts[i]);
    return out;
}

// Test listings show the case by its name.
std::ostream &operator<<(std::ostream &os, const ConverterCase &c) { return os << c.name; }

class ConverterTest : public testing::TestWithParam<ConverterCase> {};

// Checks the partial results together with the message: a failing step must neither erase what was
// written before it nor let a later result through.
TEST_P(ConverterTest, WritesResultsInOrderUntilAStepFails)
{
    const ConverterCase &c = GetParam();
    // GTEST_SKIP returns from the test body, so nothing below runs for a skipped case.
    if (c.needsExtended && !voltrane::kWideIsWiderThanDouble)
        GTEST_SKIP() << "the wide format is a double here";
    // Entries are found by quantity, so their order here has no influence; the calculation alone
    // decides which field it reads first.
    const FieldReader texts = reader({{Quantity::VinMax, c.vin}, {Quantity::Vout, c.vout},
                                      {Quantity::IoutMax, c.iout}, {Quantity::Lir, c.lir},
                                      {Quantity::Frequency, c.f}, {Quantity::Ripple, c.ripple}});
    const Delivered got = run(voltrane::calcConverter, texts, c.sep);
    // EXPECT rather than ASSERT, so a failing case reports its results and its message together.
    EXPECT_EQ(got.outputs, c.expected);
    EXPECT_EQ(got.error, c.error);
}

// Traced: 30 % of 6 A is a ripple of 1,8 A; half of it on top of 6 A gives a peak of 6,9 A; D = 12
// / 24 = 0,5; L = 12 V × 0,5 / (15 kHz × 1,8 A) = 222,222 µH; C = 1,8 A / (8 × 15 kHz × 0,2 V) =
// 75 µF.
const Outputs kConverterDefaultsComma =
    converterOutputs({"1,800", "6,900", "0,500", "222,222", "75,000"});

// The number of expected texts shows where a run stops. With Vin 0, D is 12 / 0, so two results
// remain; with f 0 it is L that fails, after three. Vout equal to Vin makes L zero, which is still
// written, and C then fails as 0 / 0. An unreadable or overflowing input leaves no results at all,
// even if the first results do not use it: f of 1E500 stops the run before Iripple. D = 1 / 16 =
// 0,0625 becomes 0,063, the half rounded away from zero.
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
    // As typed: the two diameters and the height in mm, the relative permeability, the inductance
    // in µH and the current in A.
    const char *d1, *d2, *h, *mu, *l, *i;
    char32_t sep;
    // Empty when N cannot be computed, and N alone when only B fails.
    Outputs expected;  // N, B
    const char *error;
};

// Works by position like converterOutputs, over the toroid's two results; a third text would make
// at() throw.
Outputs toroidOutputs(std::vector<const char *> texts)
{
    Outputs out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.emplace_back(voltrane::kToroidResults.at(i), texts[i]);
    return out;
}

// GoogleTest finds this through the namespace of ToroidCase, so the two must stay in the same one.
std::ostream &operator<<(std::ostream &os, const ToroidCase &c) { return os << c.name; }

class ToroidTest : public testing::TestWithParam<ToroidCase> {};

// Traced for the defaults: ln(29,5 / 19) is about 0,440, which gives about 2,807 µH for one turn;
// √(220 / 2,807) is 8,853 turns, and B over the mean path at 8 A is 2,570 T.
TEST_P(ToroidTest, WritesResultsInOrderUntilAStepFails)
{
    const ToroidCase &c = GetParam();
    const FieldReader texts = reader({{Quantity::OuterDiameter, c.d1}, {Quantity::InnerDiameter, c.d2},
                                      {Quantity::CoreHeight, c.h}, {Quantity::Permeability, c.mu},
                                      {Quantity::WantedInductance, c.l}, {Quantity::Current, c.i}});
    const Delivered got = run(voltrane::calcToroid, texts, c.sep);
    EXPECT_EQ(got.outputs, c.expected);
    EXPECT_EQ(got.error, c.error);
}

// Several cases turn on the logarithm of D1 / D2. Equal diameters make it 0, so 220 µH over it is
// a division by zero, while 0 µH over it is 0 / 0 and invalid. Swapped diameters make it negative,
// and the root of a negative number is invalid. In the last case N is still written as 5,969E+149,
// and only the product with 1E200 A leaves the double range, so one result comes before the
// overflow.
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

// ---- What each calculation reads and delivers --------------------------------

TEST(Calculations, ReadAndDeliverTheirPublishedQuantitiesInOrder)
{
    struct Row {
        const char *name;
        // A plain function pointer, so both calculations fit in one table; the lambdas passed
        // below convert to the reader and sink types at the call.
        void (*calc)(const FieldReader &, char32_t, const voltrane::ResultSink &);
        std::vector<Quantity> inputs, results;
        // Must hold each quantity the calculation reads: at() throws for a missing one and so
        // fails the test.
        std::map<Quantity, const char *> texts;  // designed defaults
    };
    using namespace voltrane;
    const Row rows[] = {
        {"converter", calcConverter, {kConverterInputs.begin(), kConverterInputs.end()},
         {kConverterResults.begin(), kConverterResults.end()},
         {{Quantity::VinMax, "24"}, {Quantity::Vout, "12"}, {Quantity::IoutMax, "6"}, {Quantity::Lir, "30"},
          {Quantity::Frequency, "15"}, {Quantity::Ripple, "200"}}},
        {"toroid", calcToroid, {kToroidInputs.begin(), kToroidInputs.end()},
         {kToroidResults.begin(), kToroidResults.end()},
         {{Quantity::OuterDiameter, "29,5"}, {Quantity::InnerDiameter, "19"}, {Quantity::CoreHeight, "14,5"},
          {Quantity::Permeability, "2200"}, {Quantity::WantedInductance, "220"}, {Quantity::Current, "8"}}},
    };
    // Shared by both rows, so a quantity listed twice, within one calculation or across the two,
    // fails its second insertion.
    std::set<Quantity> seen;
    for (const Row &row : rows) {
        std::vector<Quantity> read, delivered;
        // Each callback records its quantity in call order. The texts must let the run finish,
        // since an error would escape from here before the comparisons.
        row.calc([&](Quantity q) { read.push_back(q); return u32(row.texts.at(q)); }, U',',
                 [&](Quantity q, const std::u32string &) { delivered.push_back(q); });
        // Comparing vectors checks order and count as well: a field read twice or in another place
        // fails.
        EXPECT_EQ(read, row.inputs) << row.name;
        EXPECT_EQ(delivered, row.results) << row.name;
        for (Quantity q : row.inputs) {
            EXPECT_TRUE(isInput(q)) << row.name;
            EXPECT_TRUE(seen.insert(q).second) << row.name;
        }
        for (Quantity q : row.results) {
            EXPECT_FALSE(isInput(q)) << row.name;
            EXPECT_TRUE(seen.insert(q).second) << row.name;
        }
    }
    // Every quantity belongs to exactly one calculation.
    EXPECT_EQ(seen.size(), kQuantityCount);
}

// readField reads a field as the calculations read their inputs: the value
// each tells, the error each throws.
TEST(Calculations, ReadAFieldAsTheyReadTheirInputs)
{
    using namespace voltrane;
    struct Case {
        Quantity input;
        const char *text;
        const char *error;  // empty: it reads
    } const cases[] = {
        {Quantity::WantedInductance, "222,222", ""},  // µH
        {Quantity::Current, "6,9", ""},
        {Quantity::OuterDiameter, "39,88", ""},      // mm
        {Quantity::Frequency, "15", ""},             // kHz
        {Quantity::Ripple, "1E-320", ""},            // mV: a subnormal in volts
        {Quantity::WantedInductance, "1E308", ""},   // 10^302 H
        {Quantity::Current, "8 А", "'8 А' is not a valid floating point value"},
        {Quantity::Current, "1E309", "Floating point overflow"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.input)) + " «" + c.text + "»");
        // An input outside the converter's list is taken as the toroid's.
        const bool converter = std::find(kConverterInputs.begin(), kConverterInputs.end(), c.input) !=
                               kConverterInputs.end();
        // The calculation reads the case's text for its input and a default for the others.
        std::optional<double> told;
        // Stays empty when the tested field itself was read, whatever happens later in the run.
        std::string thrown;
        // The filler "2" is valid for each other field, so a failure to read can come only from
        // the case's own text.
        const FieldReader in = [&](Quantity q) { return q == c.input ? u32(c.text) : u32("2"); };
        // Receives the values of other quantities too, so it keeps just the one for the tested
        // input.
        const ValueSink values = [&](Quantity q, double v) {
            if (q == c.input)
                told = v;
        };
        try {
            if (converter)
                calcConverterWithValues(in, U',', [](Quantity, const std::u32string &) {}, values);
            else
                calcToroidWithValues(in, U',', [](Quantity, const std::u32string &) {}, values);
        } catch (const CalcError &e) {
            // With the fillers a run may fail after the field was read: Vin and Vout both 2 make L
            // zero and C 0 / 0, and two equal diameters make the logarithm zero. Such an error
            // says nothing about the field, so it counts only while no value was told.
            if (!told)
                thrown = e.message();
        }
        if (*c.error) {
            EXPECT_EQ(thrown, c.error);
            try {
                readField(c.input, u32(c.text), U',');
                // Reached only when readField returns; without it a missing error would pass
                // unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const CalcError &e) {
                EXPECT_EQ(e.message(), c.error);
            }
        } else {
            // ASSERT, because the next line dereferences the optional.
            ASSERT_TRUE(told.has_value());
            // Exact equality, not a tolerance: readField must convert units and round just as the
            // calculation does, down to the last bit.
            EXPECT_EQ(readField(c.input, u32(c.text), U','), *told);
        }
    }
}

}  // namespace
