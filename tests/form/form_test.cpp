/*
 * Checks the form logic of a buck converter and toroid calculator without opening a real window.
 * The flow tests build a FakeWindow, hand it to MainFormFlow as both of the collaborators the flow
 * asks for, write input texts, start a calculation or report an edit, then read back the texts,
 * views, reports and the ordered log of what the window was told. That log is cumulative, so a
 * test that counts entries clears it or remembers its length before the step it looks at. The
 * other tests call the plain functions directly: the control and quantity tables, key filter,
 * notes, views, marks, tooltip placement, text fitting and error texts. Text widths come from a
 * fake measure of half the font size a character, which is why exact pixel positions can be
 * expected.
 */
#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/catalogue.h"
#include "calc/text.h"
#include "form/aboutform.h"
#include "form/flow.h"
#include "form/inputview.h"
#include "form/keyfilter.h"
#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "form/resultnotes.h"
#include "form/resultview.h"
#include "form/tooltipplace.h"
#include "identity/identity.h"
#include "tests/form/fakewindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace voltrane;
using namespace voltrane::form;
using voltrane::form::fake::FakeWindow;
using voltrane::form::fake::halfEmWidth;

namespace {

// Turns controls into their names, keeping the order, so that two lists can be compared in one
// assertion and a mismatch prints names instead of enum values.
std::vector<std::string> names(const std::vector<Control> &controls)
{
    std::vector<std::string> out;
    for (Control c : controls)
        out.push_back(controlName(c));
    return out;
}

// ---- The control table ------------------------------------------------------

TEST(MainFormTable, TabVisitsTheGroupsInOrderAndEachGroupInItsOwn)
{
    // In the inductance group the permeability field comes after the button
    // and both results, unlike on screen.
    const std::vector<std::string> expected = {
        "Edit4", "Edit7", "Edit2", "Edit8", "Edit9", "Edit1", "BtnCalcConverter",
        "Edit5", "Edit6", "Edit10", "Edit13", "Edit11",
        "Edit3", "Edit12", "Edit14", "Edit15", "BtnCalcToroid", "Edit16", "Edit17", "Edit18", "Edit19",
        "BtnPickRing", "BtnCarryOver", "BtnAbout"};
    EXPECT_EQ(names(tabOrder()), expected);
}

TEST(MainFormTable, EveryFieldHasOneLabelAndOneQuantity)
{
    // Collects the quantities already met. Together with the field count taken below it shows that
    // fields and quantities pair off one to one.
    std::set<Quantity> quantities;
    int fields = 0;
    for (const ControlRow &c : mainFormControls()) {
        // Labels, buttons and pictures must leave the quantity column empty; otherwise a lookup
        // from quantity to control could land on something that holds no number.
        if (c.kind != ControlKind::Edit) {
            EXPECT_FALSE(c.field.has_value()) << c.name;
            continue;
        }
        ++fields;
        // Fatal on purpose: the next lines dereference the optional, which is undefined when it is
        // empty.
        ASSERT_TRUE(c.field.has_value()) << c.name;
        // A set's insert returns false in second when the value was there before, which is how a
        // quantity given to two fields shows up.
        EXPECT_TRUE(quantities.insert(*c.field).second) << c.name << " shows a quantity twice";
        // The two lookups must undo each other: from the row's quantity to its control, and from
        // the control back to the same quantity.
        EXPECT_EQ(fieldOf(*c.field), c.id) << c.name;
        EXPECT_EQ(quantityOf(c.id), c.field) << c.name;

        const Control label = labelOf(c.id);
        // Fatal, because the checks after it look up the label's own row and cut its name, which
        // makes no sense for None.
        ASSERT_NE(label, Control::None) << c.name << " has no label";
        EXPECT_EQ(fieldNamedBy(label), c.id);
        // The field and its label share a parent, so their rectangles are measured from the same
        // corner. The mark tests further down rely on this when they compare the two directly.
        EXPECT_EQ(controlRow(label).parent, c.parent) << c.name;
        // The designed pairs: LabelN names EditN.
        EXPECT_EQ(std::string(controlName(label)).substr(5), std::string(c.name).substr(4));
    }
    // No quantity repeats and there are as many fields as quantities, so no quantity is without a
    // field.
    EXPECT_EQ(static_cast<std::size_t>(fields), kQuantityCount);
    EXPECT_EQ(quantities.size(), static_cast<std::size_t>(kQuantityCount));
    // The first loop went from fields to labels. This one goes the other way and catches a label
    // that names something other than an edit field, which no field would have led to.
    for (const ControlRow &c : mainFormControls()) {
        if (c.kind == ControlKind::Label) {
            EXPECT_EQ(controlRow(c.names).kind, ControlKind::Edit) << c.name << " names no field";
        }
    }
}

TEST(MainFormTable, InputsAreReadFromTheirDesignedFields)
{
    // Which field each quantity lives in: a swap here would silently compute
    // with the wrong numbers.
    const std::map<Quantity, std::string> expected = {
        {Quantity::Ripple, "Edit1"}, {Quantity::IoutMax, "Edit2"}, {Quantity::VinMax, "Edit4"},
        {Quantity::Vout, "Edit7"}, {Quantity::Lir, "Edit8"}, {Quantity::Frequency, "Edit9"},
        {Quantity::Iripple, "Edit13"}, {Quantity::Ipeak, "Edit10"}, {Quantity::DutyCycle, "Edit11"},
        {Quantity::Inductance, "Edit5"}, {Quantity::Capacitance, "Edit6"},
        {Quantity::OuterDiameter, "Edit3"}, {Quantity::InnerDiameter, "Edit12"}, {Quantity::CoreHeight, "Edit14"},
        {Quantity::Permeability, "Edit18"}, {Quantity::WantedInductance, "Edit15"}, {Quantity::Current, "Edit16"},
        {Quantity::Turns, "Edit19"}, {Quantity::FluxDensity, "Edit17"}};
    // The map lists nineteen quantities, the twelve inputs and the seven results. A quantity added
    // to the program needs its line here by hand, as the loop looks only at what the map holds.
    for (const auto &[quantity, field] : expected)
        EXPECT_EQ(controlName(fieldOf(quantity)), field);
}

// A quantity's row says what it is computed from and how words name it; a
// row missed or misplaced there would silently name the wrong input in a
// warning or check a result against inputs it does not read.
TEST(QuantityTable, EachGroupsInputsAreWhatItsCalculationReadsInTheWindowsOrder)
{
    // name | what the calculation reads | what it delivers
    struct Group {
        // Used as the trace text, so that a failure inside the shared loop says which group it
        // belongs to.
        const char *name;
        std::vector<Quantity> reads;
        std::vector<Quantity> delivers;
    };
    // The lists are named with their namespace because this test file has its own
    // kConverterResults and kToroidResults, which hold controls. The ones used here hold
    // quantities, in the order the calculation delivers them.
    const Group groups[] = {
        {"converter", {voltrane::kConverterInputs.begin(), voltrane::kConverterInputs.end()},
         {voltrane::kConverterResults.begin(), voltrane::kConverterResults.end()}},
        {"toroid", {voltrane::kToroidInputs.begin(), voltrane::kToroidInputs.end()},
         {voltrane::kToroidResults.begin(), voltrane::kToroidResults.end()}},
    };
    // Lives across both groups, unlike the symbols set below. It catches a quantity claimed by
    // both calculations, and its final size shows whether one was left out by both.
    std::set<Quantity> seen;
    for (const Group &g : groups) {
        SCOPED_TRACE(g.name);
        const std::set<Quantity> reads(g.reads.begin(), g.reads.end());
        // Every result is computed from some of its own group's inputs, and
        // together they need every input the calculation reads.
        std::set<Quantity> needed;
        for (Quantity result : g.delivers) {
            EXPECT_FALSE(isInput(result)) << symbolOf(result);
            EXPECT_NE(quantityRow(result).inputs, 0u) << symbolOf(result) << " is computed from nothing";
            // Goes through every quantity, not just the group's inputs, so a dependence on the
            // other group's input or on another result is found as well.
            for (std::size_t i = 0; i < kQuantityCount; ++i) {
                const Quantity q = static_cast<Quantity>(i);
                if (!dependsOn(result, q))
                    continue;
                // For example, if flux density were marked as depending on the switching
                // frequency, a toroid result would be checked against an input that its own
                // calculation does not read.
                EXPECT_TRUE(reads.count(q)) << symbolOf(result) << " depends on " << symbolOf(q)
                                            << ", which its calculation does not read";
                needed.insert(q);
            }
        }
        // Compared as whole sets, this catches the opposite slip too: an input that the
        // calculation reads but that no result's row mentions.
        EXPECT_EQ(needed, reads);
        // The table lists the group's inputs in the order the window shows
        // their fields, top to bottom, so words that name several follow it.
        std::vector<Quantity> inTable, onScreen;
        // Quantity values run from zero to kQuantityCount without a gap, and walking them in that
        // order gives the order of the table.
        for (std::size_t i = 0; i < kQuantityCount; ++i)
            if (reads.count(static_cast<Quantity>(i)))
                inTable.push_back(static_cast<Quantity>(i));
        onScreen = inTable;
        // The sort compares only the top edges and is stable, so fields at the same height keep
        // the table's order between them.
        std::stable_sort(onScreen.begin(), onScreen.end(), [](Quantity a, Quantity b) {
            return controlRow(fieldOf(a)).rect.top < controlRow(fieldOf(b)).rect.top;
        });
        // If this fails after a field was moved on the form, the order of the quantities has to
        // follow the new layout, or a warning that names several inputs will list them in a
        // different order from the window.
        EXPECT_EQ(inTable, onScreen);
        // Each is named, an input has no inputs, and a name says one thing in a group.
        std::set<std::string> symbols;
        for (Quantity q : g.reads) {
            EXPECT_TRUE(isInput(q)) << symbolOf(q);
            EXPECT_EQ(quantityRow(q).inputs, 0u) << symbolOf(q);
        }
        // Looping over two pointers runs the same checks on inputs and results without copying
        // either vector.
        for (const auto *list : {&g.reads, &g.delivers})
            for (Quantity q : *list) {
                EXPECT_STRNE(symbolOf(q), "");
                // The symbols set is made anew for each group, so a symbol may be used once in the
                // converter and once in the toroid, but not twice inside one of them.
                EXPECT_TRUE(symbols.insert(symbolOf(q)).second) << symbolOf(q) << " names two quantities";
                EXPECT_TRUE(seen.insert(q).second) << symbolOf(q) << " is in two groups";
            }
    }
    // Nothing was inserted twice, so equal sizes mean that the two calculations between them cover
    // the whole enumeration.
    EXPECT_EQ(seen.size(), kQuantityCount) << "a quantity no calculation reads or delivers";
}

TEST(MainFormTable, InputFieldsAreTheFilteredOnes)
{
    std::vector<std::string> inputs, results;
    for (const ControlRow &c : mainFormControls()) {
        if (c.kind != ControlKind::Edit)
            continue;
        (isInputField(c.id) ? inputs : results).push_back(c.name);
        // The two predicates must disagree for each edit field: exactly one is true. A field for
        // which both were false would get neither the key filter nor a result view.
        EXPECT_NE(isInputField(c.id), isResultField(c.id));
        // An edit field runs nothing: an input's keys go through the key
        // filter by its quantity (isInputField), never a result's.
        EXPECT_EQ(c.handler, Handler::None) << c.name;
    }
    // The names come in the order of the table's rows, which here is also the tab order of these
    // fields, so moving a row changes this expectation.
    EXPECT_EQ(inputs, (std::vector<std::string>{"Edit4", "Edit7", "Edit2", "Edit8", "Edit9", "Edit1", "Edit3",
                                                "Edit12", "Edit14", "Edit15", "Edit16", "Edit18"}));
    EXPECT_EQ(results, (std::vector<std::string>{"Edit5", "Edit6", "Edit10", "Edit13", "Edit11", "Edit17", "Edit19"}));
}

TEST(MainFormTable, EveryInputFieldNamesItsUnit)
{
    const std::map<Quantity, const char *> units = {
        {Quantity::VinMax, "(В)"},        {Quantity::Vout, "(В)"},          {Quantity::IoutMax, "(А)"},
        {Quantity::Lir, "(%)"},           {Quantity::Frequency, "(кГц)"},   {Quantity::Ripple, "(мВ)"},
        {Quantity::OuterDiameter, "(мм)"}, {Quantity::InnerDiameter, "(мм)"}, {Quantity::CoreHeight, "(мм)"},
        {Quantity::Permeability, "без единиц"}, {Quantity::WantedInductance, "(мкГн)"}, {Quantity::Current, "(А)"}};
    // Visits the other controls as well, since inputHint has to answer for them with an empty text
    // instead of failing.
    for (const ControlRow &c : mainFormControls()) {
        const std::string hint = inputHint(c.id);
        if (!isInputField(c.id)) {
            EXPECT_EQ(hint, "") << c.name;
            continue;
        }
        // at() throws when the quantity is missing from the map, so a new input field fails this
        // test until its unit is written down above.
        EXPECT_NE(hint.find(units.at(*c.field)), std::string::npos) << c.name << ": " << hint;
        EXPECT_NE(hint.find("обычно"), std::string::npos) << c.name << " gives no usual range";
    }
}

TEST(MainFormTable, TheDesignsCopyIsOneCommandWithItsAccessKeyAndItsKeys)
{
    EXPECT_STREQ(kCopyDesign.caption, "Копировать расчёт");
    // The ampersand stands before the letter that becomes the access key. Apart from it the marked
    // caption has to spell the same words as the plain one, so both must be changed together.
    EXPECT_EQ(markedCaption(kCopyDesign), "Копировать расчё&т");
    EXPECT_TRUE(kCopyDesign.keys.control && kCopyDesign.keys.shift && !kCopyDesign.keys.alt);
    EXPECT_EQ(kCopyDesign.keys.key, 'C');
}

TEST(MainFormTable, DefaultsAreWrittenWithTheSeparatorInUse)
{
    // The separator is an argument, so the same stored default can be written for different
    // regional settings. The cases cover the comma, the point and U+066B, the Arabic decimal
    // separator. A whole number such as 2200 has nothing to replace, and a result field has no
    // default and gives an empty text.
    EXPECT_EQ(defaultText(Control::Edit3, U','), U"29,5");
    EXPECT_EQ(defaultText(Control::Edit3, U'.'), U"29.5");
    EXPECT_EQ(defaultText(Control::Edit14, U'\u066B'), U"14\u066B5");
    EXPECT_EQ(defaultText(Control::Edit18, U'.'), U"2200");
    EXPECT_EQ(defaultText(Control::Edit5, U','), U"");
}

TEST(MainFormTable, EveryControlLiesInsideItsParent)
{
    for (const ControlRow &c : mainFormControls()) {
        // Rectangles are measured from the parent's own corner, so a control is compared with the
        // parent's width and height, not with its position. The main form has no enclosing
        // control, and its client size stands in for a row's rectangle.
        const Rect parent = c.parent == Control::MainForm
                                ? Rect{0, 0, kMainClientSize.width, kMainClientSize.height}
                                : controlRow(c.parent).rect;
        EXPECT_LE(c.rect.right(), parent.width) << c.name;
        EXPECT_LE(c.rect.bottom(), parent.height) << c.name;
    }
    EXPECT_STRNE(accessibleDescription(Control::BtnCalcConverter), accessibleDescription(Control::BtnCalcToroid));
    EXPECT_STRNE(accessibleDescription(Control::ImgInductor), "");
    EXPECT_STREQ(accessibleDescription(Control::Edit4), "");
}

// ---- The key filter ---------------------------------------------------------

struct KeyCase {
    const char *name;
    // The decimal separator in use, which is what the filter types in place of a comma or a point.
    char32_t separator;
    // Fed one character at a time; control characters such as backspace are written as escapes.
    std::u32string typed;
    std::u32string expected;  // what the field holds after typing into an empty one
};

// Plays the part of an edit control: asks the filter about each character in turn and applies the
// answer to a text that starts empty. The caret is taken to stand at the end, so a backspace
// removes the last character.
std::u32string typeThroughFilter(const std::u32string &typed, char32_t separator)
{
    std::u32string field;
    for (char32_t c : typed) {
        switch (filterTypedCharacter(c, separator)) {
        case KeyDecision::Pass:
            // Backspace arrives as a character and must pass the filter, or the user could not
            // delete. It edits the text instead of being added to it: «12», backspace, «3» gives
            // 12, then 1, then 13.
            if (c == U'\b') {
                // pop_back on an empty string is undefined, while a real edit field just ignores a
                // backspace when it is empty.
                if (!field.empty())
                    field.pop_back();
            } else {
                field += c;
            }
            break;
        // The field gets the separator in use, not the character typed: with a comma in use,
        // typing 1.5 leaves 1,5.
        case KeyDecision::TypeSeparator:
            field += separator;
            break;
        case KeyDecision::Swallow:
            break;
        }
    }
    return field;
}

TEST(KeyFilter, TypedCharacters)
{
    // The filter judges one character at a time and does not know the field's text, so several
    // separators in a row get through; whether the text is a number is decided later, when it is
    // read. The U+066B cases show that a comma or a point types that separator, while typing
    // U+066B itself does nothing.
    const KeyCase cases[] = {
        {"point becomes comma", U',', U"1.5", U"1,5"},
        {"comma stays comma", U',', U"1,5", U"1,5"},
        {"comma becomes point", U'.', U"1,5", U"1.5"},
        {"point stays point", U'.', U"1.5", U"1.5"},
        {"to a non-ASCII separator", U'\u066B', U"1.5,2", U"1\u066B5\u066B2"},
        {"separators are not limited", U',', U".,.", U",,,"},
        {"minus and plus swallowed", U',', U"-4+", U"4"},
        {"letters and the exponent swallowed", U',', U"a1E2x", U"12"},
        {"blanks and tabs swallowed", U',', U" 2 \t", U"2"},
        {"non-ASCII swallowed", U',', U"5мм\u0663", U"5"},
        {"backspace passes", U',', U"12\b3", U"13"},
        {"Enter, Escape, Ctrl+C/V/X swallowed", U',', U"7\r\n\x1b\x03\x16\x18", U"7"},
        {"only the comma and the point type the separator", U'\u066B', U"3\u066B", U"3"},
    };
    // Both sides are turned into UTF-8 so that a failure prints readable text instead of a list of
    // code points.
    for (const KeyCase &c : cases)
        EXPECT_EQ(toUtf8(typeThroughFilter(c.typed, c.separator)), toUtf8(c.expected)) << c.name;
}

// ---- The calculation flow ---------------------------------------------------

const std::initializer_list<Control> kConverterResults = {Control::Edit5, Control::Edit6, Control::Edit10,
                                                          Control::Edit13, Control::Edit11};
// N comes first and B second. Tests that look at element 0 of what the window returns for this
// list mean N.
const std::initializer_list<Control> kToroidResults = {Control::Edit19, Control::Edit17};

TEST(Flow, FirstShowFillsBothGroups)
{
    // Run with both separators, because the separator is used when the inputs are read and again
    // when the results are written.
    for (char32_t sep : {U',', U'.'}) {
        FakeWindow window(sep);
        MainFormFlow(window, window).firstShow(sep);
        const std::string s = toUtf8(std::u32string(1, sep));
        EXPECT_TRUE(window.reports.empty());
        // In the order L, C, Ipeak, Iripple, D. The defaults are 24 V in, 12 V out, 6 A, 30 %, 15
        // kHz and 200 mV: D = 12/24 = 0.5, Iripple = 0.3 × 6 = 1.8 A, Ipeak = 6 + 0.9 = 6.9 A, L =
        // 12 × 0.5 / (15 kHz × 1.8 A) = 222.222 µH and C = 1.8 / (8 × 15 kHz × 0.2 V) = 75 µF.
        EXPECT_EQ(window.get(kConverterResults),
                  (std::vector<std::string>{"222" + s + "222", "75" + s + "000", "6" + s + "900", "1" + s + "800",
                                            "0" + s + "500"}));
        EXPECT_EQ(window.get(kToroidResults), (std::vector<std::string>{"8" + s + "853", "2" + s + "570"}));
    }
}

TEST(Flow, ClickRunsWhatTheHandlerColumnNames)
{
    // name | writes converter results | writes toroid results | opens About
    struct Case {
        // The control that is clicked; the flags below say which effects the click must have, and
        // the ones left false must not happen.
        Control control;
        bool converter, toroid, about;
    };
    const Case cases[] = {
        {Control::BtnCalcConverter, true, false, false},
        {Control::BtnCalcToroid, false, true, false},
        {Control::BtnAbout, false, false, true},
        {Control::Edit4, false, false, false},  // an input field: its handler is the key filter
        {Control::Label4, false, false, false},
        {Control::MainForm, false, false, false},
    };
    for (const Case &c : cases) {
        FakeWindow window(U',');
        int aboutOpened = 0;
        // Each case gets its own window and flow, so an earlier click cannot have filled a field.
        // The callback stands for opening the About window and only counts how often it is asked
        // to.
        MainFormFlow(window, window).click(c.control, U',', [&] { ++aboutOpened; });
        // The fields of a new window are empty, so finding the default result in the first field
        // means that this calculation ran, and not finding it means that it did not.
        EXPECT_EQ(window.get(kConverterResults)[0] == "222,222", c.converter) << controlName(c.control);
        EXPECT_EQ(window.get(kToroidResults)[0] == "8,853", c.toroid) << controlName(c.control);
        EXPECT_EQ(aboutOpened, c.about ? 1 : 0) << controlName(c.control);
        EXPECT_TRUE(window.reports.empty());
    }
}

TEST(Flow, ResultsNotWrittenForTheCurrentInputsAreStale)
{
    FakeWindow window(U',');
    // One flow goes through all the steps below, since being stale depends on what was edited and
    // calculated before.
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // step | what it does | the converter's results that are stale (D, L, C,
    // Iripple, Ipeak by name) | whether the toroid's are
    struct Step {
        const char *name;
        // Captures the window and the flow by reference, so the steps act on the same pair one
        // after another.
        std::function<void()> act;
        std::set<Control> staleConverter;
        bool staleToroid;
    };
    const std::set<Control> allConverter(kConverterResults.begin(), kConverterResults.end());
    // Each step starts from the state the one before it left, so their order matters. With Vin 0
    // the run writes Iripple and Ipeak, which do not need Vin, then fails at D; that leaves D, L
    // and C stale. They stay so through the toroid's steps, because the two groups go stale
    // independently, and become current only when the converter is calculated with Vin 24 again.
    const Step steps[] = {
        {"defaults", [] {}, {}, false},
        {"Vin edited", [&] { window.texts[Control::Edit4] = "36"; flow.inputEdited(Control::Edit4); }, allConverter,
         false},
        {"converter calculated", [&] { flow.calculateConverter(U','); }, {}, false},
        {"Vin 0", [&] { window.texts[Control::Edit4] = "0"; flow.inputEdited(Control::Edit4);
                        flow.calculateConverter(U','); },
         {Control::Edit11, Control::Edit5, Control::Edit6}, false},
        {"a result field edited", [&] { flow.inputEdited(Control::Edit5); },
         {Control::Edit11, Control::Edit5, Control::Edit6}, false},
        {"D1 edited", [&] { window.type(flow, Control::Edit3, "30"); }, {Control::Edit11, Control::Edit5, Control::Edit6},
         true},
        {"toroid calculated", [&] { flow.calculateToroid(U','); }, {Control::Edit11, Control::Edit5, Control::Edit6},
         false},
        {"Vin 24 again", [&] { window.texts[Control::Edit4] = "24"; flow.calculateConverter(U','); }, {}, false},
    };
    for (const Step &step : steps) {
        step.act();
        for (Control result : kConverterResults) {
            const bool expected = step.staleConverter.count(result) > 0;
            EXPECT_EQ(flow.view(result).state == ResultState::Stale, expected)
                << step.name << ": " << controlName(result);
            // Compares the view the window last received with the one the flow would give now. A
            // difference would mean that the flow changed its state without telling the window.
            EXPECT_EQ(window.views[result], flow.view(result)) << step.name << ": " << controlName(result)
                                                               << " as shown";
        }
        for (Control result : kToroidResults) {
            EXPECT_EQ(flow.view(result).state == ResultState::Stale, step.staleToroid)
                << step.name << ": " << controlName(result);
            EXPECT_EQ(window.views[result], flow.view(result)) << step.name << ": " << controlName(result);
        }
    }
}

TEST(Flow, ARunHandsEachChangedFieldItsViewOnceInTheResultsOrder)
{
    // A field whose view did not change is not handed it again (every view
    // is a repaint, a tooltip and a screen-reader note); one that changed
    // is handed it once, when the run ends, before the error box.
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // The first show has already handed out views; they must not be counted with what follows.
    window.told.clear();
    flow.calculateConverter(U',');
    flow.calculateToroid(U',');
    // Both runs rewrite the results with the same texts, so no view differs and the window hears
    // nothing.
    EXPECT_TRUE(window.told.empty());

    // step | the input changed (text) | the fields the run must at least hand a view
    struct Step {
        const char *name;
        Control input;
        const char *text;
        // Only a lower bound: the exact list is worked out from the views themselves. It is needed
        // because two empty lists would also be equal.
        std::set<Control> atLeast;
    };
    // The changes add up from step to step, so the Iout step still runs with Vout 5. D is
    // Vout/Vin, which is why a new Iout alters the other four results but not D.
    const Step steps[] = {
        {"Vin 0 fails at D: D, L, C go stale", Control::Edit4, "0", {Control::Edit11, Control::Edit5, Control::Edit6}},
        {"Vin 24 again: D, L, C are current", Control::Edit4, "24", {Control::Edit11, Control::Edit5, Control::Edit6}},
        {"Vout 5: D and L change", Control::Edit7, "5", {Control::Edit11, Control::Edit5}},
        {"Iout 3: all but D change", Control::Edit2, "3",
         {Control::Edit13, Control::Edit10, Control::Edit5, Control::Edit6}},
    };
    for (const Step &step : steps) {
        // The views before the run are kept as copies, since the flow's own answers change during
        // it.
        std::map<Control, ResultView> before;
        for (Control f : kConverterResults)
            before[f] = flow.view(f);
        // The text is written without calling inputEdited, so nothing goes stale beforehand and
        // each view handed over comes from the run itself.
        window.texts[step.input] = step.text;
        window.told.clear();
        flow.calculateConverter(U',');

        std::vector<Control> handed, changed;
        // The log mixes views with error reports; only the views count as handed to a field.
        for (const auto &[field, what] : window.told)
            if (what != "report")
                handed.push_back(field);
        // Walks the quantities in the order the calculation delivers them. The unqualified list of
        // controls has another order, starting with L, and would give the wrong expectation.
        for (Quantity result : voltrane::kConverterResults)
            if (flow.view(fieldOf(result)) != before[fieldOf(result)])
                changed.push_back(fieldOf(result));
        // Equal lists settle three things at once: no changed field was missed, none was told
        // twice, and the order is that of the calculation.
        EXPECT_EQ(names(handed), names(changed)) << step.name << ": once each, in the results' order";
        for (Control f : step.atLeast)
            EXPECT_NE(std::find(handed.begin(), handed.end(), f), handed.end()) << step.name << ": "
                                                                                << controlName(f);
        if (!window.reports.empty()) {
            EXPECT_EQ(window.told.back().second, "report") << step.name << ": the box comes last";
        }
        // The window keeps its reports, so a box from the Vin 0 step would otherwise be taken for
        // one of the next step.
        window.reports.clear();
    }
}

TEST(Flow, RefitHandsAViewOnlyWhenTheMeasureChangesIt)
{
    FakeWindow window(U',');
    // firstShow is left out at first, so the state under test is that of a flow that has
    // calculated nothing.
    MainFormFlow flow(window, window);
    // A new window's fields each get their first view: stale, empty.
    flow.refitAll();
    // Seven results: five of the converter and two of the toroid. Fatal because the loop below
    // would otherwise check an incomplete list and could pass on an empty one.
    ASSERT_EQ(window.told.size(), 7u);
    for (const auto &[field, what] : window.told) {
        EXPECT_EQ(what, "stale") << controlName(field);
        EXPECT_EQ(toUtf8(window.views[field].toolTip), kStaleNote) << controlName(field);
    }
    window.told.clear();
    flow.refitAll();
    // A second refit with the same measure builds equal views, and equal views are not handed over
    // again.
    EXPECT_TRUE(window.told.empty());

    flow.firstShow(U',');
    // L «222,222» takes 56 px at 16 px: a 40-px field fits it at 11 px
    // (38 px), a 30-px one cuts it.
    for (const auto &[ink, size, whole] : {std::tuple{40, 11, true}, std::tuple{30, 11, false}}) {
        // With seven characters at half the font size each, 12 px would need 42 px, more than 40,
        // so 11 px is the largest size that fits. Going from 40 to 30 px leaves the size at 11 but
        // cuts the text, and the view still counts as changed because whole and shown differ.
        window.inkWidth = ink;
        window.told.clear();
        flow.refit(Control::Edit5);
        // Only the field that was asked for is handed a view, although the ink width has changed
        // for the others as well.
        ASSERT_EQ(window.told.size(), 1u) << ink;
        EXPECT_EQ(window.told[0].first, Control::Edit5);
        EXPECT_EQ(window.views[Control::Edit5].fit.pixelSize, size) << ink;
        EXPECT_EQ(window.views[Control::Edit5].fit.whole, whole) << ink;
    }
    window.told.clear();
    flow.refit(Control::Edit5);  // the same measure: nothing new
    flow.refit(Control::Edit4);  // not a result field
    flow.refit(Control::BtnAbout);
    EXPECT_TRUE(window.told.empty());
}

TEST(Flow, FirstShowStopsAtAFailedConverter)
{
    FakeWindow window(U',');
    // An empty input is an error, not zero: it is reported with the empty text between the quotes.
    window.texts[Control::Edit4] = "";
    MainFormFlow(window, window).firstShow(U',');
    ASSERT_EQ(window.reports.size(), 1u);
    EXPECT_EQ(window.reports[0].text, "'' is not a valid floating point value.");
    // A report raised by the first show is marked WhenShown, while one from a calculation the user
    // starts is marked Now, as the failed-step test checks.
    EXPECT_EQ(window.reports[0].timing, ReportTiming::WhenShown);
    // A text that is no number stops the run before its first result, so even Iripple, which does
    // not use Vin, is not written.
    EXPECT_EQ(window.get(kConverterResults), std::vector<std::string>(5, ""));
    EXPECT_EQ(window.get(kToroidResults), std::vector<std::string>(2, ""));  // not run
}

TEST(Flow, FirstShowReportsAFailedToroid)
{
    FakeWindow window(U',');
    // The two diameters are exchanged, which makes the ring's hole larger than the ring. The texts
    // are valid numbers, so the failure comes from the arithmetic and not from reading the fields.
    window.texts[Control::Edit3] = "19";
    window.texts[Control::Edit12] = "29,5";
    MainFormFlow(window, window).firstShow(U',');
    ASSERT_EQ(window.reports.size(), 1u);
    EXPECT_EQ(window.reports[0].text, "Invalid floating point operation.");
    // The converter runs first, and its results stay in the window although the toroid fails after
    // it.
    EXPECT_EQ(window.get(kConverterResults),
              (std::vector<std::string>{"222,222", "75,000", "6,900", "1,800", "0,500"}));
    EXPECT_EQ(window.get(kToroidResults), std::vector<std::string>(2, ""));
}

// One converter run with a single input replaced, and what it must leave in the five result
// fields. An «x» in the expected list means that the run did not reach that field.
struct StepCase {
    const char *name;
    Control field;
    const char *text;
    const char *message;                 // the box's text; empty: no box
    std::vector<std::string> converter;  // L, C, Ipeak, Iripple, D after the click
};

TEST(Flow, AFailedStepLeavesEarlierResultsAndReportsOnce)
{
    // Result fields hold a typed "x" before the click.
    const StepCase cases[] = {
        {"ripple zero", Control::Edit1, "0", "Floating point division by zero.",
         {"222,222", "x", "6,900", "1,800", "0,500"}},
        {"Vout equals Vin", Control::Edit7, "24", "Invalid floating point operation.",
         {"0,000", "x", "6,900", "1,800", "1,000"}},
        {"Vin zero", Control::Edit4, "0", "Floating point division by zero.", {"x", "x", "6,900", "1,800", "x"}},
        {"bad text", Control::Edit8, "3,,0", "'3,,0' is not a valid floating point value.",
         {"x", "x", "x", "x", "x"}},
        {"overflow", Control::Edit9, "1E500", "Floating point overflow.", {"x", "x", "x", "x", "x"}},
        {"no failure", Control::Edit7, "5", "", {"146,605", "75,000", "6,900", "1,800", "0,208"}},
    };
    // The results are calculated in the order Iripple, Ipeak, D, L, C, and each is written as soon
    // as it is known. With Vout equal to Vin, D is 1 and L is 0, so only C keeps its «x». Text
    // that cannot be read, or 1E500, which is beyond the range of a double, stops the run before
    // the first write. In the last case D = 5/24 = 0.208 and L = 19 × 0.20833 / 27000 = 146.605
    // µH.
    for (const StepCase &c : cases) {
        FakeWindow window(U',');
        MainFormFlow flow(window, window);
        // Filling the fields with a text that no calculation writes tells a field left alone apart
        // from one written again with the same value.
        for (Control f : kConverterResults)
            window.typeOver(flow, f, "x");
        // A marker in the other group's field, to show later that the converter's run did not
        // touch it.
        window.typeOver(flow, Control::Edit19, "y");
        window.texts[c.field] = c.text;
        const bool completed = flow.calculateConverter(U',');

        // The return value must agree with the report: true exactly when no message is expected. A
        // caller can use it to stop, as the first show does before the toroid.
        EXPECT_EQ(completed, *c.message == '\0') << c.name;
        ASSERT_EQ(window.reports.size(), *c.message ? 1u : 0u) << c.name;
        if (*c.message) {
            EXPECT_EQ(window.reports[0].text, c.message) << c.name;
            EXPECT_EQ(window.reports[0].timing, ReportTiming::Now) << c.name;
        }
        EXPECT_EQ(window.get(kConverterResults), c.converter) << c.name;
        EXPECT_EQ(window.texts[Control::Edit19], "y") << c.name;       // the other group untouched
        EXPECT_EQ(window.texts[c.field], c.text) << c.name;            // inputs never change
    }
}

TEST(Flow, ToroidReadsItsOwnFieldsWithTheGivenSeparator)
{
    // The separator is a point here, unlike in most tests, so a comma fixed somewhere in reading
    // or writing would show.
    FakeWindow window(U'.');
    window.texts[Control::Edit3] = "40";
    window.texts[Control::Edit12] = "24";
    window.texts[Control::Edit14] = "15";
    window.texts[Control::Edit18] = "2000";
    window.texts[Control::Edit15] = "100";
    window.texts[Control::Edit16] = "5";
    EXPECT_TRUE(MainFormFlow(window, window).calculateToroid(U'.'));
    // For this ring one turn gives µ0·μ·h·ln(40/24)/2π = 3.065 µH, so N = √(100/3.065) = 5.712. On
    // the mean path π × 32 mm = 100.5 mm, B = µ0 × 2000 × 5.712 × 5 / 0.1005 = 0.714 T.
    EXPECT_EQ(window.get(kToroidResults), (std::vector<std::string>{"5.712", "0.714"}));
    EXPECT_EQ(window.get(kConverterResults), std::vector<std::string>(5, ""));
}

// ---- The design checks' notes ---------------------------------------------------

const char *const kSaturation =
    "Внимание: B выше 0,3\u00A0Тл: ферритовый сердечник может насыщаться (у силовых ферритов насыщение "
    "0,3–0,5\u00A0Тл при 25\u00A0°C и ниже при нагреве), и тогда индуктивность падает; 0,3\u00A0Тл этот дроссель "
    "даёт уже при токе 933,8\u00A0мА; снизить индукцию помогут меньшая μ, кольцо большего размера или сердечник с "
    "зазором";
const char *const kNotBelow =
    "Внимание: выходное напряжение не ниже входного: понижающий преобразователь не может дать на выходе "
    "напряжение, равное входному или выше него";

TEST(DesignNotes, TheDefaultWindowWarnsOnBAlone)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // The set is compared as a whole, so a warning that appears on any other result of the default
    // design fails here too.
    EXPECT_EQ(window.warned(), std::set<Control>{Control::Edit17});
    // Warnings come first, then the derived values. H is 8.853 turns × 8 A over a mean path of
    // 76.18 mm, which is 929.7 A/m. The current named in the warning is the one at which B reaches
    // 0.3 T: 8 A × 0.3 / 2.570 = 0.9338 A.
    EXPECT_EQ(window.lines(Control::Edit17),
              (std::vector<std::string>{kSaturation, "Напряжённость поля на средней линии H\u00A0= N·I/lср, "
                                                     "lср\u00A0= π(D1 + D2)/2: 929,7\u00A0А/м (11,68\u00A0Э)"}));
    // What the window was told is what the flow keeps.
    for (Control field : {Control::Edit5, Control::Edit17, Control::Edit10})
        EXPECT_EQ(flow.view(field), window.views[field]) << controlName(field);
    // Asking for the result of an input field is allowed and gives an entry without notes.
    EXPECT_TRUE(flow.result(Control::Edit4).notes.empty());
}

TEST(DesignNotes, WordsOfEachResult)
{
    // name | the converter's inputs changed (Edit by name) | result field | its lines, warnings first
    struct Case {
        const char *name;
        // Only the inputs that differ from the defaults; an empty map means the default design.
        std::map<Control, const char *> inputs;
        Control result;
        std::vector<std::string> lines;
    };
    // The lines are compared word for word, including the no-break spaces between numbers and
    // units. Some figures by hand: the inductor's rms current is √(36 + 1.8²/12) = 6.022 A and the
    // capacitor's 1.8/√12 = 0.5196 A; at 1 MHz a duty cycle of 0.099 opens the switch for 99 ns of
    // 1000. A line with the more exact value appears where three decimals lose too much: 0.0625 is
    // shown as 0,063, while 0,500 needs no such line.
    const Case cases[] = {
        {"defaults: Iripple", {}, Control::Edit13,
         {"Ток дросселя прерывистый при нагрузке ниже Iripple/2\u00A0= 900,0\u00A0мА"}},
        {"defaults: Ipeak", {}, Control::Edit10,
         {"Действующий ток дросселя √(Iout² + Iripple²/12)\u00A0= 6,022\u00A0А: по нему выбирают провод, а на "
          "насыщение сердечник проверяют по Ipeak"}},
        {"defaults: D", {}, Control::Edit11,
         {"Длительность открытого состояния ключа 33,33\u00A0мкс, закрытого 33,33\u00A0мкс",
          "Действующий ток входного конденсатора Iout·√(D(1 − D))\u00A0= 3,000\u00A0А при Vin, наибольшем входном "
          "напряжении; это наибольший его ток при любом входном напряжении до Vin"}},
        {"defaults: L", {}, Control::Edit5,
         {"Ряд E12: 220\u00A0мкГн (−1,0\u00A0%) или 270\u00A0мкГн (+21,5\u00A0%); пульсации тока в пределах LIR "
          "сохранит больший",
          "Частота ниже 20\u00A0кГц, в слышимом диапазоне: дроссель и конденсаторы могут свистеть"}},
        {"defaults: C", {}, Control::Edit6,
         {"Ряд E12: 68\u00A0мкФ (−9,3\u00A0%) или 82\u00A0мкФ (+9,3\u00A0%); пульсации в пределах ΔV сохранит "
          "больший",
          "Ёмкость рассчитана без учёта ESR, а ESR\u00A0= 111,1\u00A0мОм уже само даёт пульсации ΔV, поэтому "
          "выбирайте конденсатор с ESR намного меньше",
          "Действующий ток пульсаций через конденсатор: 519,6\u00A0мА"}},
        {"defaults: N", {}, Control::Edit19,
         {"Целое число витков: 9, с ним L\u00A0= 227,4\u00A0мкГн, B\u00A0= 2,613\u00A0Тл",
          "AL идеального кольца: 2807\u00A0нГн/виток²; сравните с каталожным AL сердечника (допуск ±20–30\u00A0% у "
          "ферритовых)",
          "Провод — на постоянный ток I\u00A0= 8,000\u00A0А (провод дросселя преобразователя выбирают по "
          "действующему току: перенесите расчёт кнопкой «В расчет кольца»)",
          "Медный провод на 4\u00A0А/мм²: номинал Ø\u00A01,60\u00A0мм, с изоляцией 1,670\u00A0мм (расчётный "
          "диаметр 1,596\u00A0мм, сечение 2,000\u00A0мм²)",
          "В первом слое по окружности отверстия 32 витка, обмотка ляжет в 1 слой; провод займёт 7,0\u00A0% "
          "площади отверстия",
          "Провод без выводов: длина 402,7\u00A0мм, сопротивление 3,453\u00A0мОм при 20\u00A0°C и 4,539\u00A0мОм "
          "при 100\u00A0°C, потери в меди при 100\u00A0°C I²R\u00A0= 290,5\u00A0мВт",
          "Перегрев в неподвижном воздухе не менее ΔT\u00A0= (P[мВт]/A[см²])^0,833 = 6,61\u00A0К: потери в меди "
          "P\u00A0= 290,5\u00A0мВт с поверхности A\u00A0= 30,09\u00A0см², без потерь в сердечнике"}},
        {"Vout 30: Iripple", {{Control::Edit7, "30"}}, Control::Edit13, {kNotBelow}},
        {"Vout 30: D", {{Control::Edit7, "30"}}, Control::Edit11, {kNotBelow}},
        {"Vout 30: L", {{Control::Edit7, "30"}}, Control::Edit5, {kNotBelow}},
        {"C of 2,5 nF shown 0,003", {{Control::Edit2, "1"}, {Control::Edit8, "20"}, {Control::Edit9, "2000"},
                                     {Control::Edit1, "5000"}},
         Control::Edit6,
         {"Точнее: 2,500\u00A0нФ", "Ряд E12: 2,2\u00A0нФ (−12,0\u00A0%) или 2,7\u00A0нФ (+8,0\u00A0%); пульсации в пределах ΔV "
          "сохранит больший",
          "Ёмкость рассчитана без учёта ESR, а ESR\u00A0= 25,00\u00A0Ом уже само даёт пульсации ΔV, поэтому "
          "выбирайте конденсатор с ESR намного меньше",
          "Действующий ток пульсаций через конденсатор: 57,74\u00A0мА"}},
        {"D 0,0625 shown 0,063", {{Control::Edit4, "16"}, {Control::Edit7, "1"}}, Control::Edit11,
         {"Точнее: 0,06250", "Длительность открытого состояния ключа 4,167\u00A0мкс, закрытого 62,50\u00A0мкс",
          "Действующий ток входного конденсатора Iout·√(D(1 − D))\u00A0= 1,452\u00A0А при Vin, наибольшем входном "
          "напряжении; при снижении входного напряжения он растёт к Iout/2\u00A0= 3,000\u00A0А (при "
          "D\u00A0= 0,5)"}},
        {"t_on 99 ns", {{Control::Edit4, "100"}, {Control::Edit7, "9,9"}, {Control::Edit9, "1000"}}, Control::Edit11,
         {"Внимание: длительность открытого состояния ключа 99,00\u00A0нс короче 100\u00A0нс: многие контроллеры "
          "не могут открывать ключ так коротко (у них минимальная длительность открытого и закрытого состояния "
          "обычно 50–200\u00A0нс)",
          "Точнее: 0,09900", "Длительность открытого состояния ключа 99,00\u00A0нс, закрытого 901,0\u00A0нс",
          "Действующий ток входного конденсатора Iout·√(D(1 − D))\u00A0= 1,792\u00A0А при Vin, наибольшем входном "
          "напряжении; при снижении входного напряжения он растёт к Iout/2\u00A0= 3,000\u00A0А (при "
          "D\u00A0= 0,5)"}},
        {"t_off 99 ns", {{Control::Edit4, "100"}, {Control::Edit7, "90,1"}, {Control::Edit9, "1000"}},
         Control::Edit11,
         {"Внимание: длительность закрытого состояния ключа 99,00\u00A0нс короче 100\u00A0нс: многие контроллеры "
          "не могут закрывать ключ так коротко (у них минимальная длительность открытого и закрытого состояния "
          "обычно 50–200\u00A0нс)",
          "Длительность открытого состояния ключа 901,0\u00A0нс, закрытого 99,00\u00A0нс",
          "Действующий ток входного конденсатора Iout·√(D(1 − D))\u00A0= 1,792\u00A0А при Vin, наибольшем входном "
          "напряжении; это наибольший его ток при любом входном напряжении до Vin"}},
        {"LIR 10 %", {{Control::Edit8, "10"}}, Control::Edit13,
         {"Внимание: LIR ниже 20\u00A0%: дроссель получается большим, а отклик на скачки нагрузки медленным",
          "Ток дросселя прерывистый при нагрузке ниже Iripple/2\u00A0= 300,0\u00A0мА"}},
        {"LIR 90 %", {{Control::Edit8, "90"}}, Control::Edit13,
         {"Внимание: LIR выше 50\u00A0%: велики пиковый ток и пульсации на выходе, а при нагрузке ниже LIR/2 × "
          "Iout\u00A0= 2,700\u00A0А ток дросселя становится прерывистым",
          "Ток дросселя прерывистый при нагрузке ниже Iripple/2\u00A0= 2,700\u00A0А"}},
        // In the window's order, not the order the calculation reads them.
        {"Iout and ΔV negative: one line names both", {{Control::Edit2, "-6"}, {Control::Edit1, "-200"}},
         Control::Edit6,
         {"Внимание: не больше нуля: Iout, ΔV — такие величины физически положительны, и результат не описывает "
          "работающую схему"}},
    };
    for (const Case &c : cases) {
        FakeWindow window(U',');
        // Written before the first show, so that calculation already uses them and there is no
        // stale state in between.
        for (const auto &[field, text] : c.inputs)
            window.texts[field] = text;
        MainFormFlow flow(window, window);
        flow.firstShow(U',');
        EXPECT_EQ(window.lines(c.result), c.lines) << c.name;
    }
}

// The picker's way in: the ring's size and μ written, then its part number;
// the converter's design carried over.
void takeKoolMu60(FakeWindow &window, MainFormFlow &flow)
{
    // The same texts as a user would see after picking this ring. They must be written before the
    // part number is set, because an edit of the size or of μ makes the flow forget the material.
    const std::pair<Control, const char *> size[] = {
        {Control::Edit3, "39,88"}, {Control::Edit12, "24,13"}, {Control::Edit14, "14,48"}, {Control::Edit18, "60"}};
    for (const auto &[field, text] : size) {
        window.texts[field] = text;
        // Writing the text alone does not tell the flow of an edit; this call does, as the window
        // would after a change.
        flow.inputEdited(field);
    }
    // An ASSERT leaves only this helper, not the test that called it, so callers check for
    // themselves that the material or the notes are there.
    ASSERT_TRUE(flow.setRingMaterial("0077083A7"));
    // Puts the converter's L of 222.222 µH and its Ipeak of 6.900 A into the ring's fields and
    // calculates the ring as well; callers read N and B straight afterwards.
    ASSERT_TRUE(flow.carryOver(U','));
}

const std::vector<std::string> kKoolMu60Turns = {
    "С учётом подмагничивания (Magnetics Kool Mµ 60): 58 витков, при токе I остаётся 76,0\u00A0% проницаемости, "
    "L\u00A0= 223,1\u00A0мкГн (без тока 293,7\u00A0мкГн)",
    "AL идеального кольца: 87,30\u00A0нГн/виток²; сравните с каталожным AL сердечника (допуск ±8\u00A0% у "
    "порошковых, ±20–30\u00A0% у ферритовых)",
    "Провод — на действующий ток дросселя IL,rms\u00A0= 6,022\u00A0А из расчёта преобразователя",
    "Медный провод на 4\u00A0А/мм²: номинал Ø\u00A01,40\u00A0мм, с изоляцией 1,468\u00A0мм (расчётный диаметр "
    "1,385\u00A0мм, сечение 1,506\u00A0мм²)",
    "В первом слое по окружности отверстия 46 витков, обмотка ляжет в 2 слоя: 46 + 12 витков; провод займёт "
    "23,0\u00A0% площади отверстия",
    "Провод без выводов: длина 3,178\u00A0м, сопротивление 35,59\u00A0мОм при 20\u00A0°C и 46,78\u00A0мОм при "
    "100\u00A0°C, потери в меди при 100\u00A0°C I²R\u00A0= 1,697\u00A0Вт",
    "Потери в сердечнике при 15,00\u00A0кГц: размах индукции ΔB\u00A0= L·Iripple/(N·Ae) = 60,5\u00A0мТл, "
    "амплитуда 30,2\u00A0мТл, P\u00A0= 30,8\u00A0мВт; формула материала — для синусоидального потока, для "
    "треугольных пульсаций это оценка",
    "Перегрев в неподвижном воздухе ΔT\u00A0= (P[мВт]/A[см²])^0,833 = 19,6\u00A0К: потери P\u00A0= 1,728\u00A0Вт с "
    "поверхности A\u00A0= 48,58\u00A0см²",
};

TEST(DesignNotes, TheDefaultConverterCarriedIntoAKoolMu60Ring)
{
    FakeWindow window(U',');
    // This flow also gets findRing, as do the other tests that set a ring's material by its part
    // number.
    MainFormFlow flow(window, window, findRing);
    flow.firstShow(U',');
    takeKoolMu60(window, flow);
    // Ends the test here if the helper failed, as its own ASSERT could not.
    ASSERT_NE(flow.ringMaterial(), nullptr);
    // The window's own N and B, on the mean path, as without the material.
    EXPECT_EQ(window.texts.at(Control::Edit19), "50,453");
    // Below the 0.3 T at which the saturation warning starts, hence no warned field at all in the
    // next check.
    EXPECT_EQ(window.texts.at(Control::Edit17), "0,261");
    EXPECT_EQ(window.warned(), std::set<Control>{});
    EXPECT_EQ(window.lines(Control::Edit19), kKoolMu60Turns);
    // The second line uses the whole 58 turns and the effective path, 98.5 mm: 58 × 6.9 A / 0.0985
    // m = 4.06 kA/m. The first uses the 50.453 turns the window shows and the mean path of 100.5
    // mm, which is why the two values of H differ.
    EXPECT_EQ(window.lines(Control::Edit17),
              (std::vector<std::string>{
                  "Напряжённость поля на средней линии H\u00A0= N·I/lср, lср\u00A0= π(D1 + D2)/2: 3,462\u00A0кА/м "
                  "(43,51\u00A0Э)",
                  "При 58 витках на эффективной длине lₑ\u00A0= π(D1 − D2)/ln(D1/D2): H\u00A0= 4,06\u00A0кА/м "
                  "(51,1\u00A0Э), B\u00A0= μ0·μ(H)·N·I/lₑ = 232,8\u00A0мТл"}));
    // The design as text names the ring and the carried design's losses.
    const std::string text = toUtf8(flow.designSummary());
    EXPECT_NE(text.find("\nI, А: 6,900\nКольцо: Magnetics 0077083A7, материал Kool Mµ 60\nN: 50,453\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nПотери с током преобразователя: в меди 1,697\u00A0Вт, в сердечнике 30,8\u00A0мВт; "
                        "перегрев 19,6\u00A0К\n"),
              std::string::npos)
        << text;
    // The first and the last occurrence are at the same place, so the losses are given once.
    EXPECT_EQ(text.find("Потери с током"), text.rfind("Потери с током"));
    // L edited: the ring's results stale, their losses gone; the ring still known.
    window.texts[Control::Edit15] = "220";
    // L is not part of the ring's size or permeability, so the edit makes N and B stale, and the
    // losses that rest on them go, but the material is kept.
    flow.inputEdited(Control::Edit15);
    const std::string stale = toUtf8(flow.designSummary());
    EXPECT_EQ(stale.find("Потери с током"), std::string::npos) << stale;
    EXPECT_NE(stale.find("\nКольцо: Magnetics 0077083A7"), std::string::npos) << stale;
}

// The ring's notes and its losses belong to the converter's design they were
// checked with: while the ring's results stay current, they follow each
// change of it — its results stale, calculated again, its L and Ipeak no
// longer the ring's L and I, one typed over — and each change hands N's view
// once (B's, which says nothing of the converter, not at all).
TEST(DesignNotes, TheRingsNotesFollowTheConvertersDesignAsItChanges)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window, findRing);
    flow.firstShow(U',');
    takeKoolMu60(window, flow);
    // Fatal, since the steps below are all told as changes from this state.
    ASSERT_EQ(window.lines(Control::Edit19), kKoolMu60Turns);
    struct Step {
        const char *name;
        std::function<void()> act;
        // Whether the converter's current L and Ipeak are still the ones the ring was calculated
        // with.
        bool carried;
        int handed;  // views handed to N
    };
    // The steps build on one another. Putting Iout back to 6 does not restore the link, because
    // the converter's results stay stale until it is calculated. For 5 A the ripple is 1.5 A, so
    // Ipeak becomes 5.75 A and no longer matches the ring's 6.9 A. The edit alone breaks the link
    // there, and the calculation changes nothing more for N, so one view is handed over for the
    // two actions. Typing 6,9 over Ipeak breaks it although the value is equal, because a typed
    // result is not a calculated one.
    const Step steps[] = {
        {"Iout edited: the converter's results stale", [&] { window.type(flow, Control::Edit2, "5"); }, false, 1},
        {"Iout back, not calculated", [&] { window.type(flow, Control::Edit2, "6"); }, false, 0},
        {"calculated: its L and Ipeak the ring's again", [&] { flow.calculateConverter(U','); }, true, 1},
        {"calculated for 5 A: its L and Ipeak no longer the ring's",
         [&] {
             window.type(flow, Control::Edit2, "5");
             flow.calculateConverter(U',');
         },
         false, 1},
        {"calculated for 6 A again", [&] {
             window.type(flow, Control::Edit2, "6");
             flow.calculateConverter(U',');
         },
         true, 1},
        {"Ipeak typed over", [&] { window.typeOver(flow, Control::Edit10, "6,9"); }, false, 1},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        // Remembers where the log ends instead of clearing it, and counts only the entries added
        // by this step.
        const std::size_t before = window.told.size();
        step.act();
        int n = 0, b = 0;
        for (std::size_t k = before; k < window.told.size(); ++k) {
            // The comparison counts as 1 or 0, so this adds up the views handed to N, and the next
            // line does so for B.
            n += window.told[k].first == Control::Edit19;
            b += window.told[k].first == Control::Edit17;
        }
        EXPECT_EQ(n, step.handed);
        EXPECT_EQ(b, 0);  // B's notes do not speak of the converter: its view stays
        // The ring's results stand as they were written.
        EXPECT_EQ(flow.result(Control::Edit19).state, ResultState::Current);
        EXPECT_EQ(window.texts.at(Control::Edit19), "50,453");
        // Asks the flow directly, while the checks after it look at the words; both must tell the
        // same story.
        EXPECT_EQ(flow.checkContext().ring.carried.has_value(), step.carried);
        const std::vector<std::string> turns = window.lines(Control::Edit19);
        if (step.carried) {
            EXPECT_EQ(turns, kKoolMu60Turns);
        } else {
            // Fatal because the next line reads the third entry.
            ASSERT_GE(turns.size(), 3u);
            // rfind with position 0 matches only at the start, so this asks whether the line
            // begins with the text. Without the converter's design the wire is chosen for the
            // ring's own current of 6.9 A, no longer for the rms current of 6.022 A.
            EXPECT_EQ(turns[2].rfind("Провод — на постоянный ток I\u00A0= 6,900\u00A0А", 0), 0u) << turns[2];
            // The core loss comes from the converter's ripple and frequency. Once the link is
            // gone, no line may still speak of it.
            for (const std::string &line : turns)
                EXPECT_EQ(line.find("Потери в сердечнике"), std::string::npos) << line;
        }
        const std::string summary = toUtf8(flow.designSummary());
        // One comparison covers both directions: the losses must be in the summary when the design
        // is carried and absent when it is not.
        EXPECT_EQ(summary.find("Потери с током преобразователя") != std::string::npos, step.carried) << summary;
    }
}

TEST(DesignNotes, EditingTheRingsSizeOrPermeabilityForgetsItsMaterial)
{
    // With the material forgotten, μ 60 is a powder's by its value alone:
    // ⌈N⌉ turns and a note pointing to the picker.
    const std::vector<std::string> unknownTurns = {
        "Целое число витков: 51, с ним L\u00A0= 227,1\u00A0мкГн, B\u00A0= 263,9\u00A0мТл",
        kKoolMu60Turns[1],
        kKoolMu60Turns[2],
        kKoolMu60Turns[3],
        "В первом слое по окружности отверстия 48 витков, обмотка ляжет в 2 слоя: 48 + 3 витка; провод займёт "
        "18,9\u00A0% площади отверстия",
        "Провод без выводов: длина 2,543\u00A0м, сопротивление 28,48\u00A0мОм при 20\u00A0°C и 37,44\u00A0мОм при "
        "100\u00A0°C, потери в меди при 100\u00A0°C I²R\u00A0= 1,358\u00A0Вт",
        "Перегрев в неподвижном воздухе не менее ΔT\u00A0= (P[мВт]/A[см²])^0,833 = 17,1\u00A0К: потери в меди "
        "P\u00A0= 1,358\u00A0Вт с поверхности A\u00A0= 44,95\u00A0см², без потерь в сердечнике",
    };
    // Each field edited away and back to its text: the ring's figures are
    // then the bare window's (no coating, no material, no core loss).
    const std::pair<Control, const char *> edits[] = {
        {Control::Edit3, "39,88"}, {Control::Edit12, "24,13"}, {Control::Edit14, "14,48"}, {Control::Edit18, "60"}};
    // Each field is tried on its own with a new window and flow, so a single edit has to be enough
    // to forget the material.
    for (const auto &[field, text] : edits) {
        SCOPED_TRACE(controlName(field));
        FakeWindow window(U',');
        MainFormFlow flow(window, window, findRing);
        flow.firstShow(U',');
        takeKoolMu60(window, flow);
        window.texts[field] = "1";
        flow.inputEdited(field);
        // The text is now the catalogue's again, yet the material must not come back: a matching
        // size and μ do not say which ring it is, only a part number does.
        window.texts[field] = text;
        flow.inputEdited(field);
        EXPECT_EQ(flow.ringMaterial(), nullptr);
        // The edits made N and B stale, and a stale result has no notes, so the ring has to be
        // calculated again first.
        flow.calculateToroid(U',');
        // 51 is 50.453 rounded up, and 51² × 87.30 nH gives the 227.1 µH of the first line. The
        // wire is still chosen for the inductor's rms current, since forgetting the material does
        // not undo the carried design.
        EXPECT_EQ(window.lines(Control::Edit19), unknownTurns);
        EXPECT_EQ(window.lines(Control::Edit17),
                  (std::vector<std::string>{
                      "Напряжённость поля на средней линии H\u00A0= N·I/lср, lср\u00A0= π(D1 + D2)/2: 3,462\u00A0кА/м "
                  "(43,51\u00A0Э)",
                      "У порошкового сердечника проницаемость падает с ростом поля, и витков нужно больше: "
                      "проверьте её по кривой материала при H\u00A0= 3,462\u00A0кА/м (43,51\u00A0Э) или подберите "
                      "кольцо кнопкой «Подбор…»"}));
        const std::string summary = toUtf8(flow.designSummary());
        // Searches for the heading alone, so that a ring named in any form would be found.
        EXPECT_EQ(summary.find("Кольцо:"), std::string::npos);
        // Still carried: the copper's loss, and no core loss to add.
        EXPECT_NE(summary.find("\nПотери с током преобразователя: в меди 1,358\u00A0Вт; перегрев не менее "
                               "17,1\u00A0К\n"),
                  std::string::npos)
            << summary;
    }
}

TEST(DesignNotes, NumbersTakeTheSeparatorAndAPrefixAfterRounding)
{
    using Q = Quantity;
    // name | finding | separator | its line
    struct Case {
        const char *name;
        // Written by hand instead of being calculated, so that values right at a rounding edge can
        // be tried.
        Finding finding;
        char32_t separator;
        const char *line;
    };
    // Numbers are rounded to four significant digits before the prefix is chosen. 999.96 µH rounds
    // to 1000 µH and so must be written as 1,000 mH; choosing the prefix first would leave a
    // five-character 1000 µH. 999.94 ns rounds to 999.9 and keeps its prefix. Where both
    // neighbours in the series equal the value, as with 12 pF, a single rated value is named
    // without percentages.
    const Case cases[] = {
        {"the point", {Q::FluxDensity, Check::FieldStrength, {929.66, 11.682, 0}}, U'.',
         "Напряжённость поля на средней линии H\u00A0= N·I/lср, lср\u00A0= π(D1 + D2)/2: 929.7\u00A0А/м "
         "(11.68\u00A0Э)"},
        {"kA/m", {Q::FluxDensity, Check::FieldStrength, {12345, 155.1, 0}}, U',',
         "Напряжённость поля на средней линии H\u00A0= N·I/lср, lср\u00A0= π(D1 + D2)/2: 12,35\u00A0кА/м "
         "(155,1\u00A0Э)"},
        {"999,96 µH rounds up to mH", {Q::Inductance, Check::PreciseValue, {999.96e-6}}, U',',
         "Точнее: 1,000\u00A0мГн"},
        {"999,96 ns rounds up to µs", {Q::DutyCycle, Check::SwitchingTimes, {999.96e-9, 999.94e-9}}, U',',
         "Длительность открытого состояния ключа 1,000\u00A0мкс, закрытого 999,9\u00A0нс"},
        {"pF", {Q::Capacitance, Check::StandardValue, {1.2e-11, 1.2e-11, 1.2e-11}}, U',',
         "Номинал ряда E12: 12\u00A0пФ"},
        {"a whole hundred turns", {Q::Turns, Check::WholeTurns, {100, 1e-3, 0.25}}, U',',
         "Целое число витков: 100, с ним L\u00A0= 1,000\u00A0мГн, B\u00A0= 250,0\u00A0мТл"},
    };
    for (const Case &c : cases) {
        const ResultNotes notes = notesFor(c.finding.result, {c.finding}, c.separator);
        // Fatal because the next line reads the first entry.
        ASSERT_EQ(notes.derived.size(), 1u) << c.name;
        EXPECT_EQ(toUtf8(notes.derived[0]), c.line) << c.name;
    }
    // Another result's findings are not this one's.
    EXPECT_TRUE(notesFor(Q::Turns, {cases[0].finding}, U',').empty());
}

TEST(DesignNotes, ToldOncePerChangeAndNeverForAStaleResult)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // Holds the window by reference, so it counts what has been told since the log was last
    // cleared. Each entry pairs a control with one word for what it was told.
    const auto count = [&](const std::string &what) {
        return std::count_if(window.told.begin(), window.told.end(),
                             [&](const auto &t) { return t.second == what; });
    };
    // Each result is handed one view, with its notes: all have some.
    EXPECT_EQ(window.told.size(), 7u);
    // A current result that has notes is logged as «notes» and not as «current», so the two counts
    // together show that no result was first handed over bare and then again with its notes.
    EXPECT_EQ(count("notes"), 7);
    EXPECT_EQ(count("current"), 0);

    // The same results again: nothing changes, nothing is told.
    window.told.clear();
    // Here the whole log must stay empty: not only the views but also the reports.
    flow.calculateConverter(U',');
    flow.calculateToroid(U',');
    EXPECT_TRUE(window.told.empty());

    // An input edited: its group's results are stale and lose their notes
    // and mark, in the results' order (N, then B).
    window.type(flow, Control::Edit3, "29,5 ");
    // The trailing blank leaves the value at 29.5, but an edit counts as soon as it happens,
    // whatever number it leaves. Comparing the whole log also shows that the converter's fields
    // were told nothing.
    EXPECT_EQ(window.told,
              (std::vector<std::pair<Control, std::string>>{{Control::Edit19, "stale"}, {Control::Edit17, "stale"}}));
    EXPECT_TRUE(flow.result(Control::Edit17).notes.empty());
    // The warning mark has to go with the notes; otherwise a mark would stand beside a field that
    // can no longer explain it.
    EXPECT_FALSE(flow.view(Control::Edit17).mark);
    window.told.clear();
    flow.calculateToroid(U',');
    EXPECT_EQ(window.warned(), std::set<Control>{Control::Edit17});

    // Vout above Vin computes every result, and warns each.
    window.texts[Control::Edit7] = "30";
    // Nothing fails for Vout 30: D comes out as 30/24 = 1.25 and the numbers are written, so only
    // the warnings tell the user that such a converter cannot work. B's own warning belongs to the
    // other group and stays.
    flow.calculateConverter(U',');
    EXPECT_EQ(window.warned(), (std::set<Control>{Control::Edit13, Control::Edit10, Control::Edit11, Control::Edit5,
                                                  Control::Edit6, Control::Edit17}));

    // A failed run (Vout = Vin: C fails as 0 / 0): the results it wrote are
    // told their notes, the one it did not reach is stale and silent, all
    // before the box.
    window.texts[Control::Edit7] = "24";
    // Vout equal to Vin already counts as not below it, so the four results this run writes are
    // warned as well.
    window.told.clear();
    flow.calculateConverter(U',');
    // C still shows the number from the Vout 30 run. Being stale is what tells the user that it
    // does not belong to the present inputs.
    EXPECT_EQ(flow.view(Control::Edit6).state, ResultState::Stale);
    EXPECT_TRUE(window.lines(Control::Edit6).empty());
    EXPECT_EQ(window.warned(),
              (std::set<Control>{Control::Edit13, Control::Edit10, Control::Edit11, Control::Edit5, Control::Edit17}));
    ASSERT_FALSE(window.told.empty());
    // The report is the last entry, so a user who reads the box sees fields that are already up to
    // date behind it.
    EXPECT_EQ(window.told.back().second, "report");
    EXPECT_EQ(count("report"), 1);
    // Looked up as a pair: it is not enough that C was told something, it must have been told that
    // it is stale.
    const std::pair<Control, std::string> silenced{Control::Edit6, "stale"};
    EXPECT_NE(std::find(window.told.begin(), window.told.end(), silenced), window.told.end());
}

TEST(DesignNotes, AResultTypedOverIsTheUsersUntilTheNextCalculation)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    window.told.clear();
    // Replaces a result as a user would by typing into it, which is different from editing an
    // input: only this field loses its calculated value.
    window.typeOver(flow, Control::Edit17, "1");
    ASSERT_EQ(window.told.size(), 1u);
    // A copy, so that the checks below describe one moment.
    const ResultView typed = flow.view(Control::Edit17);
    EXPECT_EQ(typed, window.views[Control::Edit17]);
    EXPECT_EQ(typed.state, ResultState::TypedOver);
    EXPECT_EQ(toUtf8(typed.text), "1");
    EXPECT_TRUE(flow.result(Control::Edit17).notes.empty());
    EXPECT_FALSE(typed.mark);
    EXPECT_EQ(typed.focusedInk, ResultInk::Normal);  // while typed: not greyed as if disabled
    EXPECT_EQ(toUtf8(typed.description), kTypedOverNote);
    EXPECT_EQ(flow.view(Control::Edit19).state, ResultState::Current);  // the rest of the group stays
    EXPECT_FALSE(flow.result(Control::Edit19).notes.empty());

    // The same text again tells nothing new; another text is told once.
    window.told.clear();
    // The flow compares the text it is told about with the one it knows, so a notification without
    // a change does not cause another repaint.
    flow.resultEdited(Control::Edit17);
    EXPECT_TRUE(window.told.empty());
    window.typeOver(flow, Control::Edit17, "12");
    EXPECT_EQ(window.told.size(), 1u);
    // Grey once the focus leaves it (the window applies its focus to the
    // view); an input edited keeps it the user's.
    EXPECT_EQ(flow.view(Control::Edit17).ink, ResultInk::Grey);
    // The edit makes N stale, but a result typed over is not turned into a stale one: the text is
    // the user's and was not calculated from the old inputs.
    window.type(flow, Control::Edit3, "29,5 ");
    EXPECT_EQ(flow.view(Control::Edit17).state, ResultState::TypedOver);
    // The other group's calculation does not make it current; its own does.
    flow.calculateConverter(U',');
    EXPECT_EQ(flow.view(Control::Edit17).state, ResultState::TypedOver);
    // Calculating its own group writes over the user's text, and the field gets its number, notes
    // and warning back.
    flow.calculateToroid(U',');
    EXPECT_EQ(flow.view(Control::Edit17).state, ResultState::Current);
    EXPECT_EQ(window.warned(), std::set<Control>{Control::Edit17});
    EXPECT_EQ(window.texts[Control::Edit17], "2,570");
    // Inputs and other controls are not results.
    window.told.clear();
    // A window may pass on edits of any control; the flow ignores those that are not results.
    flow.resultEdited(Control::Edit4);
    flow.resultEdited(Control::BtnAbout);
    EXPECT_TRUE(window.told.empty());
}

// ---- The result view --------------------------------------------------------

TEST(ResultView, EachStateGivesItsPlacementMarkToolTipAndInk)
{
    // The first list holds the warnings, the second the derived values. Only the first one can
    // bring the warning mark.
    const ResultNotes warnedNotes{{U"Внимание: a", U"Внимание: b"}, {U"c"}};
    const ResultNotes derivedOnly{{}, {U"c"}};
    const std::string stale = kStaleNote;
    const std::string typed = kTypedOverNote;
    // Half an em a character, in a 66-px ink area: 8 characters fit whole
    // at 16 px, «-1234567,890» at 11 px (66 px), «-12345678,9012» is cut.
    // name | text | state | notes | designed align | size | whole | shown | align | inkLeft | mark |
    // ink unfocused | ink focused | tooltip | description | tooltip on focus
    struct Case {
        const char *name;
        std::u32string text;
        ResultState state;
        ResultNotes notes;
        // The alignment the form gives the field. It is an input of the view; the align member
        // below is what comes out, and it differs for a cut text.
        Align designed;
        int size;
        bool whole;
        const char *shown;
        Align align;
        // Where the text starts inside the ink area, in pixels.
        int inkLeft;
        bool mark;
        ResultInk ink;
        ResultInk focusedInk;
        std::string toolTip;
        std::string description;
        // Only notes make the tooltip open on the keyboard focus; the stale and typed-over remarks
        // do not.
        bool toolTipOnFocus;
    };
    using S = ResultState;
    const ResultInk normal = ResultInk::Normal, grey = ResultInk::Grey;
    // The left edge of a centred text is half the free width: «6,900» takes 5 × 8 = 40 of 66 px
    // and starts at 13, «-277,778» takes 64 and starts at 1, «12» starts at 25. A cut text is set
    // to the left even in a centred field, so that its first digits stand where reading starts.
    // The notes passed in for a stale or typed-over result must not show in the tooltip, as they
    // speak of a number that no longer holds.
    const Case cases[] = {
        {"current, centred whole", U"6,900", S::Current, {}, Align::Center, 16, true, "6,900", Align::Center,
         13, false, normal, normal, "6,900", "", false},
        {"current, left whole", U"8,853", S::Current, {}, Align::Left, 16, true, "8,853", Align::Left, 0,
         false, normal, normal, "8,853", "", false},
        {"current, shrunk, centred", U"-1234567,890", S::Current, {}, Align::Center, 11, true,
         "-1234567,890", Align::Center, 0, false, normal, normal, "-1234567,890", "", false},
        {"current, cut: from the left", U"-12345678,9012", S::Current, {}, Align::Center, 11, false,
         "-12345678,9…", Align::Left, 0, false, normal, normal, "-12345678,9012", "", false},
        {"warned: marked, the full size kept", U"-277,778", S::Current, warnedNotes, Align::Center, 16, true,
         "-277,778", Align::Center, 1, true, normal, normal, "-277,778\nВнимание: a\nВнимание: b\nc",
         "Внимание: a\nВнимание: b\nc", true},
        {"derived values only: no mark", U"2,570", S::Current, derivedOnly, Align::Left, 16, true, "2,570",
         Align::Left, 0, false, normal, normal, "2,570\nc", "c", true},
        {"stale: grey, its note, no notes", U"2,570", S::Stale, warnedNotes, Align::Left, 16, true, "2,570",
         Align::Left, 0, false, grey, grey, "2,570\n" + stale, stale, false},
        {"stale and empty", U"", S::Stale, {}, Align::Center, 16, true, "", Align::Center, 0, false, grey, grey,
         stale, stale, false},
        {"typed over: its notes ignored, the ordinary ink while focused", U"12", S::TypedOver, warnedNotes,
         Align::Center, 16, true, "12", Align::Center, 25, false, grey, normal, "12\n" + typed, typed, false},
        {"typed over: grey once the focus has left", U"12", S::TypedOver, {}, Align::Center, 16, true, "12",
         Align::Center, 25, false, grey, normal, "12\n" + typed, typed, false},
    };
    // The width for ink, the design's font size and the measure.
    const ResultMetrics metrics{66, 16, halfEmWidth};
    for (const Case &c : cases) {
        const ResultView v = makeResultView({c.text, c.state, c.notes, {}}, c.designed, metrics);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.state, c.state);
        EXPECT_EQ(v.fit.pixelSize, c.size);
        EXPECT_EQ(v.fit.whole, c.whole);
        EXPECT_EQ(toUtf8(v.fit.shown), c.shown);
        EXPECT_EQ(v.align, c.align);
        EXPECT_EQ(v.inkLeft, c.inkLeft);
        EXPECT_EQ(v.mark, c.mark);
        EXPECT_EQ(v.ink, c.ink);
        EXPECT_EQ(v.focusedInk, c.focusedInk);
        EXPECT_EQ(toUtf8(v.toolTip), c.toolTip);
        // The description is what a screen reader gets. It leaves out the value itself, which the
        // tooltip repeats on its first line.
        EXPECT_EQ(toUtf8(v.description), c.description);
        EXPECT_EQ(v.toolTipOnFocus, c.toolTipOnFocus);
        // The shown text lies inside the ink area.
        EXPECT_LE(v.inkLeft + halfEmWidth(v.fit.shown, v.fit.pixelSize), metrics.available);
    }
    // The notes mark: a current result with notes and no warning, never
    // beside the warning mark.
    const struct {
        // Named apart from the cases above because only the two marks matter here; the text and
        // the alignment are the same for each row.
        const char *name;
        ResultState state;
        ResultNotes notes;
        bool warningMark, notesMark;
    } marks[] = {
        {"warned", S::Current, warnedNotes, true, false},
        {"derived values only", S::Current, derivedOnly, false, true},
        {"nothing to say", S::Current, {}, false, false},
        {"stale", S::Stale, derivedOnly, false, false},
        {"typed over", S::TypedOver, derivedOnly, false, false},
    };
    // The two marks share one place beside the field, so at most one of them may be set.
    for (const auto &m : marks) {
        const ResultView v = makeResultView({U"2,570", m.state, m.notes, {}}, Align::Left, metrics);
        EXPECT_EQ(v.mark, m.warningMark) << m.name;
        EXPECT_EQ(v.notesMark, m.notesMark) << m.name;
    }
    // Views differ where anything drawn or said differs.
    const auto view = [&](const std::u32string &text, ResultState state, const ResultNotes &notes,
                          const ResultMetrics &m) { return makeResultView({text, state, notes, {}}, Align::Left, m); };
    // Each comparison below changes one thing from this view, so a failure tells which change went
    // unnoticed.
    const ResultView base = view(U"2,570", S::Current, warnedNotes, metrics);
    EXPECT_EQ(base, view(U"2,570", S::Current, warnedNotes, metrics));
    EXPECT_NE(base, view(U"2,571", S::Current, warnedNotes, metrics));
    EXPECT_NE(base, view(U"2,570", S::TypedOver, warnedNotes, metrics));
    EXPECT_NE(base, view(U"2,570", S::Current, derivedOnly, metrics));
    // In 30 px the text fits at 12 px instead of 16: five characters at 6 px each. The font size
    // alone makes the views differ.
    EXPECT_NE(base, view(U"2,570", S::Current, warnedNotes, {30, 16, halfEmWidth}));
    // The exact value is the flow's, not the field's: it changes nothing drawn.
    EXPECT_EQ(base, makeResultView({U"2,570", S::Current, warnedNotes, 2.5700001}, Align::Left, metrics));
}

// Another value of each kind of member a view has: a member of a new kind
// fails to build here until it has one.
std::u32string otherThan(const std::u32string &v) { return v + U"x"; }
ResultState otherThan(ResultState v) { return v == ResultState::Current ? ResultState::Stale : ResultState::Current; }
ResultInk otherThan(ResultInk v) { return v == ResultInk::Normal ? ResultInk::Grey : ResultInk::Normal; }
// Changing one part is enough, since the view holds the whole fit as a single member.
ResultFit otherThan(const ResultFit &v) { return {v.pixelSize + 1, v.whole, v.shown}; }
Align otherThan(Align v) { return v == Align::Left ? Align::Center : Align::Left; }
int otherThan(int v) { return v + 1; }
// Needed beside the int overload. A bool would otherwise be promoted to int, and true + 1 turned
// back into a bool is true again, so the member would look changed without being so.
bool otherThan(bool v) { return !v; }

TEST(ResultView, EveryMemberTakesPartInItsEquality)
{
    // The list the view is made from: a member the equality left out would
    // never have its change handed to a window.
    const ResultView base = makeResultView({U"2,570", ResultState::Current, {{U"Внимание: a"}, {}}, {}},
                                           Align::Center, {66, 16, halfEmWidth});
// The member list calls this with a type, a name and an initialiser for each member; only the name
// is needed here. Each use changes one member of a fresh copy and tests both operators, as == and
// != could be written separately.
#define VOLTRANE_CHANGE_ONE_MEMBER(type, name, initialiser)                                                    \
    {                                                                                                          \
        ResultView changed = base;                                                                             \
        changed.name = otherThan(changed.name);                                                                \
        EXPECT_NE(base, changed) << #name;                                                                     \
        EXPECT_FALSE(base == changed) << #name;                                                                \
    }
    // A member added to the list is tested without touching this test. The macro is removed
    // afterwards because the input view's test defines its own under the same name.
    VOLTRANE_RESULT_VIEW_MEMBERS(VOLTRANE_CHANGE_ONE_MEMBER)
#undef VOLTRANE_CHANGE_ONE_MEMBER
}

TEST(WarningMark, BesideEveryResultFieldBetweenItsLabelAndItAtEveryDensity)
{
    // Whether a point lies inside the triangle (or on its edge).
    const auto inside = [](const WarningMark &m, double x, double y) {
        // The cross product of the edge and the vector to the point: its sign says on which side
        // of the edge the point lies, and zero means on the edge.
        const auto side = [&](Point a, Point b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
        const double s0 = side(m.triangle[0], m.triangle[1]), s1 = side(m.triangle[1], m.triangle[2]),
                     s2 = side(m.triangle[2], m.triangle[0]);
        // The point is inside when it lies on the same side of all three edges. Both signs are
        // accepted, so the corners may run clockwise or the other way.
        return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    };
    const auto corners = [](const Rect &r) {
        return std::vector<std::pair<double, double>>{
            {r.left, r.top}, {r.right(), r.top}, {r.left, r.bottom()}, {r.right(), r.bottom()}};
    };
    // From 100 to 200 % scaling. At 120 and 144 dpi most lengths do not scale to whole pixels,
    // which is where rounding could push the parts of a mark out of line.
    for (int dpi : {96, 120, 144, 192}) {
        for (const ControlRow &row : mainFormControls()) {
            if (!isResultField(row.id))
                continue;
            const Rect field = scaled(row.rect, dpi);
            // Field and label are measured from the same parent, so their scaled rectangles can be
            // compared without adding the parent's position.
            const Rect label = scaled(controlRow(labelOf(row.id)).rect, dpi);
            const WarningMark m = warningMarkBeside(field, dpi);
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(dpi) + " dpi");
            // Outside the field, just left of it, centred on its height.
            EXPECT_EQ(m.bounds.right(), field.left - scaled(kWarningMarkGap, dpi));
            // The space above and below may differ by one pixel, as an odd remainder cannot be
            // shared out evenly.
            EXPECT_LE(std::abs((m.bounds.top - field.top) - (field.bottom() - m.bounds.bottom())), 1);
            // Right of the label's designed box.
            EXPECT_GT(m.bounds.left, label.right());
            // The apex centred over the base; the exclamation centred under it.
            EXPECT_EQ(m.triangle[0].x * 2, m.triangle[1].x + m.triangle[2].x);
            // Compared in doubled coordinates, so that a centre lying on half a pixel is not lost
            // to integer division.
            EXPECT_EQ((m.bar.left * 2 + m.bar.width), m.triangle[0].x * 2);
            EXPECT_EQ(m.dot.left, m.bar.left);
            EXPECT_LT(m.bar.bottom(), m.dot.top);  // a gap between stroke and dot
            for (const Rect &r : {m.bar, m.dot})
                for (const auto &[x, y] : corners(r))
                    EXPECT_TRUE(inside(m, x, y)) << x << "," << y;
        }
    }
    // Pins the design's own pixels, which the relations above would not notice if the whole mark
    // changed size: 358 + 12 = 370, four pixels short of the field at 374.
    const WarningMark design = warningMarkBeside(Rect{374, 322, 70, 26}, 96);  // Ipeak's field
    EXPECT_EQ(design.bounds.width, 12);
    EXPECT_EQ(design.bounds.height, 11);
    EXPECT_EQ(design.bounds.left, 358);
}

TEST(NotesMark, InTheWarningMarksPlaceAnIInACircleAtEveryDensity)
{
    for (int dpi : {96, 120, 144, 192}) {
        for (const ControlRow &row : mainFormControls()) {
            if (!isResultField(row.id))
                continue;
            const Rect field = scaled(row.rect, dpi);
            const Rect label = scaled(controlRow(labelOf(row.id)).rect, dpi);
            const NotesMark m = notesMarkBeside(field, dpi);
            const WarningMark w = warningMarkBeside(field, dpi);
            SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(dpi) + " dpi");
            // Where the warning mark goes: outside the field, left of it,
            // centred on its height, right of the label's box, no wider.
            EXPECT_EQ(m.bounds.right(), w.bounds.right());
            EXPECT_LE(m.bounds.width, w.bounds.width);
            EXPECT_EQ(m.bounds.width, m.bounds.height) << "a circle";
            EXPECT_LE(std::abs((m.bounds.top - field.top) - (field.bottom() - m.bounds.bottom())), 1);
            EXPECT_GT(m.bounds.left, label.right());
            // The «i»: its dot above its stroke with a gap, both as wide,
            // centred within half a pixel, inside the outline.
            EXPECT_EQ(m.dot.left, m.stem.left);
            EXPECT_EQ(m.dot.width, m.stem.width);
            EXPECT_LT(m.dot.bottom(), m.stem.top);
            EXPECT_GT(m.stem.height, m.dot.height);
            // In doubled coordinates a difference of 1 is half a pixel. It is allowed because a
            // stem of even width cannot be centred exactly in a circle of odd width, nor the other
            // way round.
            EXPECT_LE(std::abs((m.stem.left * 2 + m.stem.width) - (m.bounds.left * 2 + m.bounds.width)), 1);
            const double cx = m.bounds.left + m.bounds.width / 2.0, cy = m.bounds.top + m.bounds.height / 2.0;
            // The radius up to the inner edge of the outline. A corner farther out would touch the
            // ring that is drawn around the letter.
            const double inner = m.bounds.width / 2.0 - m.stroke;
            // A circle is convex, so a rectangle lies inside it when its four corners do.
            for (const Rect &r : {m.dot, m.stem})
                for (const auto &[x, y] : {std::pair<int, int>{r.left, r.top}, {r.right(), r.top},
                                           {r.left, r.bottom()}, {r.right(), r.bottom()}})
                    EXPECT_LT(std::hypot(x - cx, y - cy), inner) << x << "," << y;
            // A thin line must not be scaled or rounded away to nothing.
            EXPECT_GE(m.stroke, 1);
        }
    }
    // The exact pixels at 96 dpi: a 12-px circle in a field 26 px high leaves 14, so it starts 7
    // below the field's top, 322 + 7 = 329.
    const NotesMark design = notesMarkBeside(Rect{374, 322, 70, 26}, 96);  // Ipeak's field
    EXPECT_EQ(design.bounds.left, 358);
    EXPECT_EQ(design.bounds.width, 12);
    EXPECT_EQ(design.bounds.top, 329);
}

// ---- The input view ---------------------------------------------------------

TEST(InputView, FitsByTheResultsRuleWholeSmallerOrCutWithTheWholeTextInItsTooltip)
{
    // Half an em a character: in the ring's L (a 52-px ink area) «222,222»
    // takes 56 px at 16 px and 52 at 15; «5333,333» fits at 13; a text of 15
    // characters is cut at 11. Vin's field is 70 px wide (62 for ink), centred.
    const std::string ringL = inputHint(Control::Edit15);
    // The hints are taken from the program and not repeated here, so rewording one does not break
    // this test.
    const std::string vin = inputHint(Control::Edit4);
    // name | field | text | ink width | size | whole | shown | align | inkLeft | tooltip (the description too)
    const struct {
        const char *name;
        Control field;
        std::u32string text;
        // The width left for ink, which is smaller than the field itself.
        int available;
        int size;
        bool whole;
        const char *shown;
        Align align;
        int inkLeft;
        // The hint alone while the text is whole; a cut text is put on a line before it, since the
        // field no longer shows it in full.
        std::string toolTip;
    } cases[] = {
        {"fits at the design size", Control::Edit15, U"220", 52, 16, true, "220", Align::Left, 0, ringL},
        {"a carried L, smaller", Control::Edit15, U"222,222", 52, 15, true, "222,222", Align::Left, 0, ringL},
        {"longer, smaller still", Control::Edit15, U"5333,333", 52, 13, true, "5333,333", Align::Left, 0, ringL},
        {"too long: its start and the mark", Control::Edit15, U"-1234567,890123", 52, 11, false, "-1234567…",
         Align::Left, 0, "-1234567,890123\n" + ringL},
        {"centred where designed", Control::Edit4, U"24", 62, 16, true, "24", Align::Center, 23, vin},
        {"cut: from the left", Control::Edit4, U"12345678901234", 62, 11, false, "1234567890…", Align::Left, 0,
         "12345678901234\n" + vin},
        {"empty", Control::Edit4, U"", 62, 16, true, "", Align::Center, 0, vin},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A text gets smaller one pixel at a time and stops at 11. Eight characters take 56 px at
        // 14 and 52 at 13, so 13 fits the ring's field exactly. At 11 px nine characters take 49
        // px and ten take 55, so the long one keeps eight of its own and the cut mark.
        const InputView v = makeInputView(c.field, c.text, {c.available, 16, halfEmWidth});
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.fit.pixelSize, c.size);
        EXPECT_EQ(v.fit.whole, c.whole);
        EXPECT_EQ(toUtf8(v.fit.shown), c.shown);
        EXPECT_EQ(v.align, c.align);
        EXPECT_EQ(v.inkLeft, c.inkLeft);
        EXPECT_EQ(toUtf8(v.toolTip), c.toolTip);
        EXPECT_EQ(v.description, v.toolTip);
        EXPECT_TRUE(v.toolTipOnFocus) << "the unit is told on the keyboard focus";
        // Holds for a cut text as well: the mark that shows the cut is counted in the width.
        EXPECT_LE(v.inkLeft + halfEmWidth(v.fit.shown, v.fit.pixelSize), c.available);
    }
    // A window that cannot measure: the whole text at the design size.
    const InputView unmeasured = makeInputView(Control::Edit15, U"222,222", {0, 16, {}});
    // With an empty measure function there is nothing to call, so the view must not try to shrink
    // or cut. The zero width is not taken for a field without room.
    EXPECT_EQ(unmeasured.fit, (ResultFit{16, true, U"222,222"}));
    EXPECT_EQ(toUtf8(unmeasured.toolTip), ringL);
}

TEST(InputView, EveryMemberTakesPartInItsEquality)
{
    // The text is whole and centred here, so each change made below moves away from an ordinary
    // view.
    const InputView base = makeInputView(Control::Edit4, U"24", {62, 16, halfEmWidth});
#define VOLTRANE_CHANGE_ONE_MEMBER(type, name, initialiser)                                                    \
    {                                                                                                          \
        InputView changed = base;                                                                              \
        changed.name = otherThan(changed.name);                                                                \
        EXPECT_NE(base, changed) << #name;                                                                     \
        EXPECT_FALSE(base == changed) << #name;                                                                \
    }
    VOLTRANE_INPUT_VIEW_MEMBERS(VOLTRANE_CHANGE_ONE_MEMBER)
#undef VOLTRANE_CHANGE_ONE_MEMBER
}

// ---- Where a field's tooltip stands -------------------------------------------

TEST(ToolTipPlace, RightOfTheFieldTopAlignedElseWhereTheScreenHasRoom)
{
    const Rect screen{0, 0, 1000, 800};
    // A width of zero stands for «no other tooltip» in the table and is turned into a null pointer
    // at the call.
    const Rect none{0, 0, 0, 0};
    // name | field | tooltip | screen | another tooltip (none: empty) | dpi | where it stands
    const struct {
        const char *name;
        Rect field;
        Size tip;
        Rect screen;
        Rect other;
        int dpi;
        Rect place;
    } cases[] = {
        {"right of the field, top aligned", {100, 100, 60, 26}, {200, 50}, screen, none, 96, {164, 100, 200, 50}},
        {"the gap scales", {100, 100, 90, 39}, {200, 50}, screen, none, 144, {196, 100, 200, 50}},
        {"no room right: left of it", {900, 100, 60, 26}, {200, 50}, screen, none, 96, {696, 100, 200, 50}},
        {"just room right", {100, 100, 60, 26}, {836, 50}, screen, none, 96, {164, 100, 836, 50}},
        {"room on neither side: inside the screen", {50, 100, 900, 26}, {200, 50}, screen, none, 96,
         {800, 100, 200, 50}},
        {"wider than the screen", {50, 100, 900, 26}, {1200, 50}, screen, none, 96, {0, 100, 1200, 50}},
        {"a field past the screen's edge: left of it, inside the screen", {990, 100, 60, 26}, {200, 50}, screen,
         none, 96, {786, 100, 200, 50}},
        {"a field wholly past the screen's edge: against it", {1100, 100, 60, 26}, {200, 50}, screen, none, 96,
         {800, 100, 200, 50}},
        {"near the bottom: moved up", {100, 780, 60, 26}, {200, 50}, screen, none, 96, {164, 750, 200, 50}},
        {"taller than the screen: from its top", {100, 100, 60, 26}, {200, 900}, screen, none, 96,
         {164, 0, 200, 900}},
        {"another screen, left of this one's edge", {1700, 50, 60, 26}, {200, 50}, {1000, 0, 800, 600}, none, 96,
         {1496, 50, 200, 50}},
        {"another tooltip in the way: below it", {100, 100, 60, 26}, {200, 50}, screen, {150, 90, 300, 60}, 96,
         {164, 154, 200, 50}},
        {"no room below it: above it", {100, 100, 60, 26}, {200, 50}, {0, 0, 1000, 220}, {150, 90, 300, 100}, 96,
         {164, 36, 200, 50}},
        {"another tooltip elsewhere: no matter", {100, 100, 60, 26}, {200, 50}, screen, {600, 100, 100, 100}, 96,
         {164, 100, 200, 50}},
    };
    // The first choice is four pixels right of the field at 96 dpi, 100 + 60 + 4 = 164, and six at
    // 144. Without room there it goes to the left, 900 − 4 − 200 = 696; failing that, it is pushed
    // inside the screen. A tooltip larger than the screen starts at the screen's left or top edge,
    // so its beginning can be read. When another tooltip is in the way it goes below it, 90 + 60 +
    // 4 = 154, or above it, 90 − 4 − 50 = 36.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Rect got = toolTipBeside(c.field, c.tip, c.screen, c.dpi, c.other.width > 0 ? &c.other : nullptr);
        EXPECT_EQ(got.left, c.place.left);
        EXPECT_EQ(got.top, c.place.top);
        // Placing must not change the size: a tooltip that does not fit is moved, not shrunk.
        EXPECT_EQ(got.width, c.tip.width);
        EXPECT_EQ(got.height, c.tip.height);
        // Checked apart from the expected position, so that a wrong row in the table could not
        // hide an overlap.
        if (c.other.width > 0) {
            EXPECT_FALSE(intersects(got, c.other));
        }
    }
}

TEST(ToolTipPlace, AFieldsTooltipCoversNoOtherFieldOfItsGroupAtAnyDensity)
{
    // The window on a large screen. An input's tooltip is its hint on one
    // line, or two with a cut text before it, as wide as it runs; a
    // result's may be as tall as its longest notes, as wide as they wrap.
    for (int dpi : {96, 120, 144}) {
        // The screen grows with the density, so the layout keeps its proportions and each density
        // asks the same question with different rounding.
        const Rect screen{0, 0, scaled(1920, dpi), scaled(1080, dpi)};
        const int windowLeft = scaled(40, dpi), windowTop = scaled(30, dpi);
        // A field's rectangle is measured from its group and the group's from the window, so both
        // offsets are added. Scaling each part before adding rounds them one by one.
        const auto onScreen = [&](const ControlRow &row) {
            Rect r = scaled(row.rect, dpi);
            const Rect box = scaled(controlRow(row.parent).rect, dpi);
            r.left += windowLeft + box.left;
            r.top += windowTop + box.top;
            return r;
        };
        for (const ControlRow &row : mainFormControls()) {
            if (row.kind != ControlKind::Edit)
                continue;
            // A small and a large tooltip for each kind of field. The larger one matters most, as
            // its height reaches past the fields below in the same group.
            const std::vector<Size> tips =
                isInputField(row.id)
                    ? std::vector<Size>{{scaled(200, dpi), scaled(22, dpi)}, {scaled(600, dpi), scaled(44, dpi)}}
                    : std::vector<Size>{{scaled(200, dpi), scaled(40, dpi)}, {scaled(400, dpi), scaled(300, dpi)}};
            for (const Size tip : tips) {
                const Rect place = toolTipBeside(onScreen(row), tip, screen, dpi);
                // There is room enough here for the tooltip to keep the field's top edge and to
                // stand on its right. If it had been moved up or to the left, the overlap check
                // below would test something else.
                EXPECT_EQ(place.top, onScreen(row).top) << row.name;
                EXPECT_GT(place.left, onScreen(row).right()) << row.name;
                // Fields of the other group are left out: a wide tooltip may cover those, but the
                // user must still see the values next to the one being edited.
                for (const ControlRow &other : mainFormControls())
                    if (other.kind == ControlKind::Edit && other.parent == row.parent && other.id != row.id) {
                        EXPECT_FALSE(intersects(place, onScreen(other)))
                            << row.name << "'s tooltip over " << other.name << " at " << dpi << " dpi";
                    }
            }
        }
    }
}

// ---- The error box's text ---------------------------------------------------

TEST(ErrorBoxText, FinalPeriodRule)
{
    // The rule looks only at the last character: a period is added when its code is above that of
    // the period itself, 46. The slash is 47 and gets one, as do digits and letters, Cyrillic ones
    // included. The comma is 44, the hyphen 45, the apostrophe 39 and the blank 32, so these are
    // left as they are, and so is an empty message.
    const struct {
        std::u32string message;
        std::u32string shown;
    } cases[] = {
        {U"Floating point overflow", U"Floating point overflow."},
        {U"Ends with a period.", U"Ends with a period."},
        {U"ends with a comma,", U"ends with a comma,"},  // ',' is below '.'
        {U"ends with a slash/", U"ends with a slash/."},
        {U"ends with a blank ", U"ends with a blank "},
        {U"a -", U"a -"},  // the hyphen is below '.'
        {U"1", U"1."},
        {U"'мм'", U"'мм'"},  // the apostrophe is below '.'
        {U"ends in Cyrillic мм", U"ends in Cyrillic мм."},
        {U"", U""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(toUtf8(withFinalPeriod(c.message)), toUtf8(c.shown));
}

// What the flow and a front-end's guard show for an exception they catch.
TEST(ErrorBoxText, OfTheExceptionBeingHandled)
{
    const struct {
        const char *name;
        // Throws when it is called and not while the table is built, so each exception is raised
        // inside the try block below.
        std::function<void()> raise;
        const char *shown;
    } cases[] = {
        {"a calculation's", [] { throw CalcError::overflow(); }, "Floating point overflow."},
        {"a parse's", [] { throw CalcError::invalidNumber(U"8 А"); }, "'8 А' is not a valid floating point value."},
        {"another exception's", [] { throw std::runtime_error("Out of memory"); }, "Out of memory."},
        {"anything else", [] { throw 42; }, "Unknown error."},
    };
    for (const auto &c : cases) {
        std::u32string shown;
        try {
            c.raise();
        } catch (...) {
            // Must be called inside the handler: the function takes no argument and looks at the
            // exception being handled, and after the block there is none. The handler catches
            // everything, because the table also throws an int, which has no message to show.
            shown = currentErrorBoxText();
        }
        EXPECT_EQ(toUtf8(shown), c.shown) << c.name;
    }
}

TEST(ErrorBoxText, LongFieldTextsAreShortenedInTheMiddle)
{
    // Exactly at the limit: this text must still be echoed in full, which fails if the comparison
    // is off by one.
    const std::u32string exact(kMaxEchoedFieldText, U'7');
    EXPECT_EQ(toUtf8(errorBoxText(CalcError::invalidNumber(exact))),
              "'" + toUtf8(exact) + "' is not a valid floating point value.");

    // Long enough to stand for a whole document pasted into a field, with a recognisable start and
    // end.
    std::u32string paste = U"START" + std::u32string(32000, U'x') + U"END";
    const std::string shown = toUtf8(errorBoxText(CalcError::invalidNumber(paste)));
    // Cuts out what stands between the quotes: from position 1, past the opening quote, up to the
    // closing one. It is turned back into code points because the limit counts characters, and «…»
    // alone takes three bytes in UTF-8.
    const std::u32string echoed = fromUtf8(shown.substr(1, shown.find("' is not") - 1));
    EXPECT_EQ(echoed.size(), kMaxEchoedFieldText);
    EXPECT_EQ(echoed.substr(0, 5), U"START");
    EXPECT_EQ(echoed.substr(echoed.size() - 3), U"END");
    EXPECT_NE(echoed.find(U'…'), std::u32string::npos);
    // 41 is the length of the expected ending, all of it ASCII, so counting bytes from the end is
    // exact.
    EXPECT_EQ(shown.substr(shown.size() - 41), "END' is not a valid floating point value.");

    // The mark counts towards the limit. Of 5 characters 4 remain, two on each side; of 6 there
    // remain 5, and the odd one goes to the start. A text within the limit is returned unchanged.
    EXPECT_EQ(shortenInMiddle(U"abcdefgh", 5), U"ab…gh");
    EXPECT_EQ(shortenInMiddle(U"abcdefgh", 6), U"abc…gh");
    EXPECT_EQ(shortenInMiddle(U"abc", 5), U"abc");
}

// ---- Fitting a result into its field ----------------------------------------

TEST(ResultFit, WholeAtTheLargestSizeThatFitsElseItsStartAndACutMark)
{
    // Every character is half the font size wide: «-1234567,890» needs 96 px
    // at 16 px.
    const std::u32string text = U"-1234567,890";
    // Counts the calls of the measure, for the check of the cost at the end.
    int measured = 0;
    // Multiplies before halving, so only the total is rounded down: 12 characters at 15 px give
    // 90, and 11 at 11 px give 60.
    const MeasureText halfEm = [&](const std::u32string &t, int size) {
        ++measured;
        return static_cast<int>(t.size()) * size / 2;
    };
    const struct {
        // The widths are chosen on both sides of each change: 96 and 95 around the full size, 66
        // and 65 around the smallest size that still shows everything, 60 and 59 around the loss
        // of one more character. With 10 px or none the cut mark remains alone, even where it is
        // wider than the space.
        int available;
        int size;
        const char *shown;
    } cases[] = {
        {200, 16, "-1234567,890"},
        {96, 16, "-1234567,890"},
        {95, 15, "-1234567,890"},
        {66, 11, "-1234567,890"},  // the smallest size still whole
        {65, 11, "-1234567,8…"},  // 11 characters: 60 px
        {60, 11, "-1234567,8…"},
        {59, 11, "-1234567,…"},
        {10, 11, "…"},
        {0, 11, "…"},
    };
    for (const auto &c : cases) {
        const ResultFit got = fitResult(text, c.available, 16, halfEm);
        EXPECT_EQ(got.pixelSize, c.size) << c.available;
        EXPECT_EQ(toUtf8(got.shown), c.shown) << c.available;
        // The flag must agree with the text, since callers use it to decide on the alignment and
        // on what the tooltip has to add.
        EXPECT_EQ(got.whole, got.shown == text) << c.available;
    }
    // A result that fits at the design size costs one measurement.
    measured = 0;
    // 56 px fit into 96 at once, so no smaller size needs to be tried. This is the ordinary case,
    // and measuring text is work a real window would do for each field.
    fitResult(U"222,222", 96, 16, halfEm);
    EXPECT_EQ(measured, 1);
}

TEST(Geometry, ScalingRoundsHalvesAwayFromZero)
{
    // at 96 dpi | dpi | pixels
    const int cases[][3] = {{8, 96, 8}, {8, 120, 10}, {151, 144, 227}, {3, 144, 5}, {1, 120, 1},
                            {-3, 144, -5}, {0, 192, 0}, {787, 192, 1574}};
    // 151 at 144 dpi is 226.5 and becomes 227; 3 becomes 4.5 and then 5. The negative case, −4.5
    // to −5, tells rounding away from zero apart from adding a half and rounding down, which would
    // give −4. 1 at 120 dpi is 1.25 and stays 1.
    for (const auto &c : cases)
        EXPECT_EQ(scaled(c[0], c[1]), c[2]) << c[0] << " at " << c[1];
}

TEST(AboutWindow, GrowsForTheFontsInUse)
{
    // The design's fonts fit: everything as designed (a line of 15 px, the
    // link 300 × 20).
    AboutLayout design = layOutAboutForm(96, 15, 300, 20);
    // Measured sizes that fit leave the design alone: the layout takes the larger of the two and
    // does not shrink to the text.
    EXPECT_EQ(design.memo.height, kAboutMemoRect.height);
    EXPECT_EQ(design.link.top, kAboutLinkRect.top);
    EXPECT_EQ(design.link.width, kAboutLinkRect.width);
    EXPECT_EQ(design.client.width, kAboutClientSize.width);
    EXPECT_EQ(design.client.height, kAboutClientSize.height);

    // Taller lines: the memo holds three of them and its two pixels; the link
    // and the window move down by as much.
    const AboutLayout tall = layOutAboutForm(96, 20, 300, 25);
    // Three lines of 20 px and 2 px more make 62.
    EXPECT_EQ(tall.memo.height, 3 * 20 + 2);
    // The same difference is expected in the link's position and in the window's height, so the
    // gaps between them stay as designed.
    const int grow = 3 * 20 + 2 - kAboutMemoRect.height;
    EXPECT_EQ(tall.link.top, kAboutLinkRect.top + grow);
    EXPECT_EQ(tall.link.height, 25);
    EXPECT_EQ(tall.client.height, kAboutClientSize.height + grow);

    // A long domain: the link is as wide as its text, with as much room on
    // its right as on its left.
    const AboutLayout wide = layOutAboutForm(96, 15, 500, 20);
    // The width measured for the text replaces the design's once it is larger, and the window then
    // grows to the right to hold it.
    EXPECT_EQ(wide.link.width, 500);
    EXPECT_EQ(wide.client.width, kAboutLinkRect.left + 500 + kAboutLinkRect.left);

    // At 144 dpi the design is scaled.
    const AboutLayout large = layOutAboutForm(144, 22, 450, 30);
    // Positions are scaled from the design by 1.5 here, while the line height and the link's size
    // are passed in as already measured at this density and must not be scaled again.
    EXPECT_EQ(large.memo.left, 12);
    EXPECT_EQ(large.client.width, scaled(kAboutClientSize.width, 144));
}

TEST(AboutWindow, TextsCarryTheBuildSettings)
{
    const std::string memo = toUtf8(aboutMemoText());
    // rfind with position 0 compares at the start of the text only, so the memo has to open with
    // these words and the date.
    EXPECT_EQ(memo.rfind(std::string("Voltrane версия от \n") + identity::kReleaseDateShown + "    \n", 0), 0u);
    // The date as the About window shows it: day.month.year of the release.
    const std::string released = identity::kReleaseDate;
    // The stored date runs year, month, day, with one character between the parts: the day is at
    // offset 8, the month at 5 and the year at 0. Two constants hold the same date, and this check
    // keeps them from drifting apart.
    EXPECT_EQ(std::string(identity::kReleaseDateShown),
              released.substr(8, 2) + '.' + released.substr(5, 2) + '.' + released.substr(0, 4));
    // A text of n lines has n − 1 line breaks. The layout reserves the memo's height for a fixed
    // number of lines, so a line added to the text without changing the constant would not be seen
    // in full.
    EXPECT_EQ(std::count(memo.begin(), memo.end(), '\n'), kAboutMemoLines - 1);
    EXPECT_EQ(toUtf8(aboutLinkText()).rfind("Сайт разработчика ", 0), 0u);
    EXPECT_EQ(std::string(siteUrl()).rfind("https://", 0), 0u);
}

}  // namespace
