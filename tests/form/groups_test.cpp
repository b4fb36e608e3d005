// The group table driving the flow, the views it hands, the carried design
// and the ring's known material.

#include "calc/calculation.h"
#include "calc/catalogue.h"
#include "calc/text.h"
#include "form/flow.h"
#include "form/groups.h"
#include "form/mainformtable.h"
#include "tests/form/fakewindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace voltrane;
using namespace voltrane::form;
using voltrane::form::fake::FakeWindow;

namespace {

// Keeps the list's order, so the outcome can be compared element by element with what handed()
// gives.
std::vector<Control> fieldsOf(const QuantityList &quantities)
{
    std::vector<Control> out;
    for (Quantity q : quantities)
        out.push_back(fieldOf(q));
    return out;
}

// Reads the fake window's log of (field, what) pairs and leaves out the reports. Order and
// duplicates stay, so a field handed its view twice shows up as an extra element and fails a
// comparison. The log runs from the window's start unless a test clears told first.
std::vector<Control> handed(const FakeWindow &window)
{
    std::vector<Control> out;
    for (const auto &[field, what] : window.told)
        if (what != "report")
            out.push_back(field);
    return out;
}

// ---- The group table ------------------------------------------------------------

TEST(GroupTable, EachQuantityIsOneGroupsAndItsFieldsLieInThatGroupsBox)
{
    for (std::size_t k = 0; k < kQuantityCount; ++k) {
        const auto q = static_cast<Quantity>(k);
        const std::optional<Group> group = groupOf(q);
        ASSERT_TRUE(group) << nameOf(q) << " is no group's";
        const GroupRow &row = groupRow(*group);
        EXPECT_EQ(row.inputs.contains(q), isInput(q)) << nameOf(q);
        // Unequal booleans mean that the quantity stands in exactly one of the two lists; in both
        // or in neither fails.
        EXPECT_NE(row.inputs.contains(q), row.results.contains(q)) << nameOf(q);
        EXPECT_EQ(controlRow(fieldOf(q)).parent, row.box) << nameOf(q);
    }
    for (const GroupRow &row : kGroups) {
        // Addresses are compared, not contents: groupRow has to give the table's own row. Two rows
        // with the same group would fail too, as one lookup cannot give both addresses.
        EXPECT_EQ(&groupRow(row.group), &row);
        EXPECT_EQ(controlRow(row.box).kind, ControlKind::GroupBox);
        EXPECT_EQ(controlRow(row.button).parent, row.box);
        EXPECT_EQ(controlRow(row.button).handler, Handler::Calculate);
        EXPECT_EQ(groupRunBy(row.button), row.group);
    }
    EXPECT_FALSE(groupRunBy(Control::BtnAbout));
    EXPECT_FALSE(groupRunBy(Control::BtnCarryOver));
}

// Two opposite starting points are used. The first half takes a new flow, whose results are stale,
// and expects one run to make its own group current. The second half lets firstShow make the
// results current, then edits one input and expects that group alone to go stale.
TEST(GroupTable, DrivesEachRunItsButtonAndTheEditsThatMakeItsResultsStale)
{
    // Every row, by every way of running it: its results are the ones
    // written, in its order, and nothing of another group's is touched.
    const std::vector<std::pair<const char *, std::function<void(MainFormFlow &, const GroupRow &)>>> runs = {
        {"calculate", [](MainFormFlow &flow, const GroupRow &row) { flow.calculate(row.group, U','); }},
        {"its button", [](MainFormFlow &flow, const GroupRow &row) {
             flow.click(row.button, U',', [] { FAIL() << "no About window"; });
         }},
    };
    for (const GroupRow &row : kGroups) {
        for (const auto &[how, run] : runs) {
            SCOPED_TRACE(std::string(controlName(row.box)) + ", " + how);
            // Window and flow are made anew for each run, as results made current by an earlier
            // run would hide a group that was wrongly run or left out.
            FakeWindow window(U',');
            MainFormFlow flow(window, window);
            run(flow, row);
            EXPECT_TRUE(window.reports.empty());
            EXPECT_EQ(handed(window), fieldsOf(row.results));
            for (const GroupRow &other : kGroups)
                for (Quantity result : other.results)
                    EXPECT_EQ(flow.result(fieldOf(result)).state,
                              other.group == row.group ? ResultState::Current : ResultState::Stale)
                        << nameOf(result);
        }
        // Each input of the group makes exactly the group's results stale.
        for (Quantity input : row.inputs) {
            SCOPED_TRACE(nameOf(input));
            FakeWindow window(U',');
            MainFormFlow flow(window, window);
            flow.firstShow(U',');
            // firstShow has handed out views of its own, which would otherwise stand in front of
            // the ones the edit causes.
            window.told.clear();
            window.type(flow, fieldOf(input), "7");
            EXPECT_EQ(handed(window), fieldsOf(row.results));
            for (const GroupRow &other : kGroups)
                for (Quantity result : other.results)
                    EXPECT_EQ(flow.result(fieldOf(result)).state,
                              other.group == row.group ? ResultState::Stale : ResultState::Current)
                        << nameOf(result);
        }
    }
}

TEST(GroupTable, TheFirstShowingRunsTheGroupsInTheirOrder)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    std::vector<Control> all;
    for (const GroupRow &row : kGroups)
        for (Control f : fieldsOf(row.results))
            all.push_back(f);
    EXPECT_EQ(handed(window), all);
}

// ---- Views --------------------------------------------------------------------

TEST(Flow, AViewIsHandedOncePerChangeOfWhatItShowsAndNeverForTheFocus)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // step | what it does | the fields it hands a view, in order
    struct Step {
        const char *name;
        std::function<void()> act;
        // Empty where nothing shown changes. The fitting counts as shown: L keeps its value while
        // inkWidth goes to 40 and back to 66, and still gets a view each time.
        std::vector<Control> handed;
    };
    // The steps share one window and one flow, so each starts from what the last one left, and
    // moving a row changes the outcome. B is typed over in the third step and is no calculated
    // result when D1 is edited, so N alone gets a view then. At the second D1 edit N is stale
    // already and nothing is handed. The last calculation changes both, N from stale and B from
    // typed over.
    const Step steps[] = {
        {"the same calculations again", [&] { flow.calculateConverter(U','); flow.calculateToroid(U','); }, {}},
        {"a refit at the same measure", [&] { flow.refitAll(); }, {}},
        {"B typed over", [&] { window.typeOver(flow, Control::Edit17, "1"); }, {Control::Edit17}},
        {"B's edit told again, the same text", [&] { flow.resultEdited(Control::Edit17); }, {}},
        {"B typed on", [&] { window.typeOver(flow, Control::Edit17, "12"); }, {Control::Edit17}},
        {"D1 typed: N goes stale, B stays typed over", [&] { window.type(flow, Control::Edit3, "30"); },
         {Control::Edit19}},
        {"D1 typed again", [&] { window.type(flow, Control::Edit3, "31"); }, {}},
        {"a narrower L", [&] { window.inkWidth = 40; flow.refit(Control::Edit5); }, {Control::Edit5}},
        {"the width back, the converter again: L is fitted anew",
         [&] { window.inkWidth = 66; flow.calculateConverter(U','); }, {Control::Edit5}},
        {"the ring calculated: both its results", [&] { flow.calculateToroid(U','); },
         {Control::Edit19, Control::Edit17}},
    };
    for (const Step &step : steps) {
        window.told.clear();
        step.act();
        EXPECT_EQ(handed(window), step.handed) << step.name;
    }
    // A view says what each focus needs, so a focus change needs none: the
    // typed-over result keeps the ordinary ink while focused (typed), grey
    // once the focus has left it, from the one view it was handed.
    window.told.clear();
    window.typeOver(flow, Control::Edit17, "3");
    // An assertion, so that the two ink checks below read the view just handed and not one left
    // from an earlier step.
    ASSERT_EQ(handed(window), std::vector<Control>{Control::Edit17});
    EXPECT_EQ(window.views[Control::Edit17].focusedInk, ResultInk::Normal);
    EXPECT_EQ(window.views[Control::Edit17].ink, ResultInk::Grey);
    for (Control f : {Control::Edit19, Control::Edit5}) {
        EXPECT_EQ(window.views[f].ink, ResultInk::Normal) << controlName(f);
        EXPECT_EQ(window.views[f].focusedInk, ResultInk::Normal) << controlName(f);
    }
}

// ---- The carry-over's texts and the carried design ----------------------------

TEST(CarryOverFlow, WritesTheTextsTheCalculationWroteAndTestsTheirExactValues)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    // What the converter's fields show now, unknown to the flow, is not
    // what is carried, nor what says whether it is above zero.
    window.texts[Control::Edit5] = "-1";
    // Both texts go straight into the window without an edit being told. A carry-over that read
    // the fields would meet a negative L and a peak current that is no number.
    window.texts[Control::Edit10] = "x";
    flow.refitAll();
    EXPECT_TRUE(flow.carryOverState().enabled);
    EXPECT_GT(*flow.result(Control::Edit5).value, 0);
    EXPECT_TRUE(flow.carryOver(U','));
    EXPECT_EQ(window.texts.at(Control::Edit15), "222,222");
    EXPECT_EQ(window.texts.at(Control::Edit16), "6,900");
    // The test does not call the ring's calculation, so carryOver has run it: with AL 2,807 µH per
    // turn squared the carried 222,222 µH give N = √(222,222 / 2,807) ≈ 8,898, where the ring's
    // own 220 µH would give about 8,853.
    EXPECT_EQ(window.texts.at(Control::Edit19), "8,898");

    // A result's exact value is the calculation's, kept while it is current.
    DesignValues told{};
    // A second run on the same texts, outside the flow. It drops the written texts and keeps the
    // numbers, so exact equality with the flow's values can be asked for: same input, same
    // doubles.
    calcConverterWithValues([&](Quantity q) { return fromUtf8(window.texts.at(fieldOf(q))); }, U',',
                            [](Quantity, const std::u32string &) {},
                            [&](Quantity q, double v) { told[static_cast<std::size_t>(q)] = v; });
    for (Quantity result : kConverterResults)
        EXPECT_EQ(flow.result(fieldOf(result)).value, told[static_cast<std::size_t>(result)]) << nameOf(result);
    window.type(flow, Control::Edit4, "36");
    for (Quantity result : kConverterResults)
        EXPECT_FALSE(flow.result(fieldOf(result)).value) << nameOf(result) << " stale";
}

TEST(CheckContext, TheRingIsToldTheConvertersDesignWhileItsResultsHoldThere)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    const auto carried = [&] { return flow.checkContext().ring.carried; };
    EXPECT_FALSE(carried()) << "the ring's own L and I: 220 and 8";

    ASSERT_TRUE(flow.carryOver(U','));
    ASSERT_TRUE(carried());
    // The converter run's exact values: f in Hz, Iripple, Iout, its RMS and L.
    const CarriedDesign design = *carried();
    const double iripple = *flow.result(Control::Edit13).value;
    EXPECT_EQ(design.frequency, 15000.0);
    EXPECT_EQ(design.iout, 6.0);
    EXPECT_EQ(design.iripple, iripple);
    // Ipeak 6,900 A over Iout 6 A means a ripple of 1,8 A, so this is √(36 + 3,24 / 12) ≈ 6,022 A.
    EXPECT_EQ(design.rmsCurrent, std::sqrt(36 + iripple * iripple / 12));
    EXPECT_EQ(design.inductance, *flow.result(Control::Edit5).value);
    EXPECT_NEAR(design.inductance, 222.222e-6, 1e-9);

    // step | what it does | whether the design is told after it
    struct Step {
        const char *name;
        std::function<void()> act;
        bool told;
    };
    const Step steps[] = {
        {"a converter input typed: stale", [&] { window.type(flow, Control::Edit4, "24,0"); }, false},
        {"calculated again", [&] { flow.calculateConverter(U','); }, true},
        {"a ring input other than L and I", [&] { window.type(flow, Control::Edit3, "30"); }, true},
        {"the ring's I typed to another text",
         [&] { window.texts[Control::Edit16] = "7"; flow.inputEdited(Control::Edit16); }, false},
        {"and back", [&] { window.texts[Control::Edit16] = "6,900"; flow.inputEdited(Control::Edit16); }, true},
        // Typed key by key to the text it held: an edit all the same.
        {"Ipeak typed over",
         [&] { window.typeOver(flow, Control::Edit10, "6"); window.typeOver(flow, Control::Edit10, "6,900"); }, false},
        {"calculated again", [&] { flow.calculateConverter(U','); }, true},
        {"a failed run: C fails, L and Ipeak hold",
         [&] { window.texts[Control::Edit1] = "0"; flow.calculateConverter(U','); }, true},
        {"a failed run that writes none", [&] { window.texts[Control::Edit9] = "x"; flow.calculateConverter(U','); },
         false},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(carried().has_value(), step.told) << step.name;
    }
    window.reports.clear();
}

// ---- The ring's known material ----------------------------------------------------

Ring fakeRing()
{
    Ring ring{};
    ring.maker = "Test";
    ring.partNumber = "TEST-1";
    return ring;
}
// One object for the whole run, so its address can stand for the known ring: the lookup gives this
// address and the test compares pointers.
const Ring kFakeRing = fakeRing();

const Ring *findFakeRing(const char *partNumber)
{
    return std::strcmp(partNumber, kFakeRing.partNumber) == 0 ? &kFakeRing : nullptr;
}

TEST(RingMaterial, KeptWhileDiametersHeightAndPermeabilityHoldTheirTextsForgottenOnAnEdit)
{
    {
        FakeWindow window(U',');
        MainFormFlow flow(window, window);
        EXPECT_FALSE(flow.setRingMaterial("TEST-1")) << "no catalogue to look it up in";
        EXPECT_EQ(flow.ringMaterial(), nullptr);
    }
    FakeWindow window(U',');
    MainFormFlow flow(window, window, findFakeRing);
    // The text is in the field before the flow is told, as with a real edit, and it is left to the
    // flow to find out whether the text differs.
    const auto type = [&](Control field, const char *text) {
        window.texts[field] = text;
        flow.inputEdited(field);
    };
    // step | what it does | whether the ring is known after it
    struct Step {
        const char *name;
        std::function<void()> act;
        bool known;
    };
    // The picker's step sets the part number last, as an edit of D1, D2, h or μ would drop a ring
    // taken before it. Dropping is final: typing 24 back into D2 does not bring the ring back,
    // unlike the carried design, which returns with the text of I. An unknown part number drops
    // the known ring too, so a refused lookup does not leave the old material standing.
    const Step steps[] = {
        {"an unknown part number", [&] { EXPECT_FALSE(flow.setRingMaterial("NONE")); }, false},
        {"the picker writes the size and μ, then the part number",
         [&] { type(Control::Edit3, "40"); type(Control::Edit12, "24"); type(Control::Edit14, "16");
               type(Control::Edit18, "60"); EXPECT_TRUE(flow.setRingMaterial("TEST-1")); },
         true},
        {"an edit that leaves D1 its text is no edit", [&] { type(Control::Edit3, "40"); }, true},
        {"L, I and the converter are not the ring's size",
         [&] { type(Control::Edit15, "100"); type(Control::Edit16, "2"); type(Control::Edit4, "30"); }, true},
        {"the ring calculated", [&] { flow.calculateToroid(U','); }, true},
        {"D2 typed", [&] { type(Control::Edit12, "25"); }, false},
        {"and typed back: forgotten all the same", [&] { type(Control::Edit12, "24"); }, false},
        {"taken again", [&] { EXPECT_TRUE(flow.setRingMaterial("TEST-1")); }, true},
        {"h typed", [&] { type(Control::Edit14, "16,5"); }, false},
        {"taken again", [&] { EXPECT_TRUE(flow.setRingMaterial("TEST-1")); }, true},
        {"μ typed", [&] { type(Control::Edit18, "61"); }, false},
        {"taken again", [&] { EXPECT_TRUE(flow.setRingMaterial("TEST-1")); }, true},
        {"another part number the catalogue does not know", [&] { EXPECT_FALSE(flow.setRingMaterial("NONE")); },
         false},
    };
    for (const Step &step : steps) {
        step.act();
        EXPECT_EQ(flow.ringMaterial(), step.known ? &kFakeRing : nullptr) << step.name;
        EXPECT_EQ(flow.checkContext().ring.ring, flow.ringMaterial()) << step.name;
    }
}

}  // namespace
