/*
 * Drives a MainFormFlow against a FakeWindow and checks which notifications the flow takes as
 * edits and which fields it hands views to. The window holds the field texts. Its type and
 * typeOver helpers store a text and then notify the flow, while a bare inputEdited or resultEdited
 * call notifies it with the text unchanged. What the flow sends back collects in the window's
 * logs, and the tests compare their sizes or contents around each step. The step tables run in
 * order on one flow, so each row starts from the state the rows before it left.
 */
#include "calc/text.h"
#include "form/flow.h"
#include "form/inputview.h"
#include "form/mainformtable.h"
#include "tests/form/fakewindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace voltrane;
using namespace voltrane::form;
using voltrane::form::fake::FakeWindow;

namespace {

// Serves both as the list of results to query and, turned into a set, as the expected value when
// all of them are stale, so its order does not matter.
const std::vector<Control> kConverterResults = {Control::Edit13, Control::Edit10, Control::Edit11, Control::Edit5,
                                                Control::Edit6};

// ---- An edit is a change of text ------------------------------------------------

TEST(Edits, OnlyAnotherTextIsAnEditOfAnInputOrAResult)
{
    FakeWindow window(U',');
    // The window is passed twice because it is both the flow's field access and its error
    // reporter.
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    flow.refitAll();
    // Asks the flow for its own state rather than reading the window's last views, so a state
    // change that was never shown would still be seen.
    const auto staleConverter = [&] {
        std::set<Control> out;
        for (Control r : kConverterResults)
            if (flow.result(r).state == ResultState::Stale)
                out.insert(r);
        return out;
    };
    const std::set<Control> all(kConverterResults.begin(), kConverterResults.end());
    // step | what the window tells | the converter's stale results, whether L is typed over and the
    // carry-over enabled after it | whether any view or state was handed
    struct Step {
        const char *name;
        std::function<void()> act;
        std::set<Control> stale;
        // Kept apart from the stale set because typed over is a state of its own: after "100" is
        // typed over L no result is stale, yet the carry-over is disabled.
        bool lTypedOver;
        bool carryOver;
        bool handed;
    };
    // The row order matters: "calculated" needs the stale results left by the rows before it, and
    // each "told again" row repeats the notification of the row just above it without touching the
    // text.
    const Step steps[] = {
        {"select all in Vin, told as a change", [&] { flow.inputEdited(Control::Edit4); }, {}, false, true, false},
        {"an undo that leaves Vin's text", [&] { window.type(flow, Control::Edit4, "24"); }, {}, false, true, false},
        {"select all in L, told as a change", [&] { flow.resultEdited(Control::Edit5); }, {}, false, true, false},
        {"the same text pasted over L", [&] { window.typeOver(flow, Control::Edit5, "222,222"); }, {}, false, true,
         false},
        {"Vin typed", [&] { window.type(flow, Control::Edit4, "36"); }, all, false, false, true},
        {"and told again", [&] { flow.inputEdited(Control::Edit4); }, all, false, false, false},
        {"typed back: an edit too, the results stay stale", [&] { window.type(flow, Control::Edit4, "24"); }, all,
         false, false, true},
        {"calculated", [&] { flow.calculateConverter(U','); }, {}, false, true, true},
        {"L typed over", [&] { window.typeOver(flow, Control::Edit5, "100"); }, {}, true, false, true},
        {"and told again", [&] { flow.resultEdited(Control::Edit5); }, {}, true, false, false},
    };
    for (const Step &step : steps) {
        // Taken before the step. The logs only grow in this test, so a changed size afterwards
        // means that something was handed, even if it equals what was shown before.
        const std::size_t views = window.told.size(), inputs = window.inputsTold.size(),
                          carries = window.carryOvers.size();
        step.act();
        EXPECT_EQ(staleConverter(), step.stale) << step.name;
        EXPECT_EQ(flow.result(Control::Edit5).state == ResultState::TypedOver, step.lTypedOver) << step.name;
        EXPECT_EQ(flow.carryOverState().enabled, step.carryOver) << step.name;
        const bool handed = window.told.size() != views || window.inputsTold.size() != inputs ||
                            window.carryOvers.size() != carries;
        EXPECT_EQ(handed, step.handed) << step.name;
    }
}

TEST(Edits, TheCarriedTextsToldByTheWindowAreNoFurtherEdit)
{
    // The window tells of its own write of the carried texts as of any
    // change; the flow has already taken them.
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    ASSERT_TRUE(flow.carryOver(U','));
    // Counted after the carry-over, so that views shown by the carry-over itself are not mistaken
    // for a reaction to the notifications below.
    const std::size_t views = window.told.size();
    // FakeWindow's setInputText stores the text without calling the flow back, so the echo a
    // window would send is made by hand here.
    flow.inputEdited(Control::Edit15);
    flow.inputEdited(Control::Edit16);
    EXPECT_EQ(window.told.size(), views);
    EXPECT_EQ(flow.result(Control::Edit19).state, ResultState::Current);
    EXPECT_TRUE(flow.checkContext().ring.carried) << "the ring still holds the converter's design";
}

// ---- Input views through the flow ------------------------------------------------

TEST(InputViews, EachInputStartsFromItsViewAndFollowsItsTextAndMeasure)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.refitAll();
    std::vector<Control> inputs;
    for (const ControlRow &row : mainFormControls())
        if (isInputField(row.id))
            inputs.push_back(row.id);
    // The equal count together with the lookups below proves "once": at() throws for an input that
    // was never handed a view, so with the sizes equal none can have been handed two.
    ASSERT_EQ(window.inputsTold.size(), inputs.size()) << "each input once";
    for (Control input : inputs) {
        EXPECT_EQ(window.inputViews.at(input), flow.inputView(input)) << controlName(input);
        EXPECT_EQ(window.inputViews.at(input).fit, (ResultFit{16, true, fromUtf8(window.texts.at(input))}))
            << controlName(input);
    }
    // step | what it does | the inputs it hands a view, in order
    struct Step {
        const char *name;
        std::function<void()> act;
        // A vector, not a set, so that a repeated view or another order fails too.
        std::vector<Control> handed;
    };
    const Step steps[] = {
        {"the same measure", [&] { flow.refitAll(); }, {}},
        {"the calculations read the inputs", [&] { flow.firstShow(U','); }, {}},
        {"the carry-over writes L and I", [&] { flow.carryOver(U','); }, {Control::Edit15, Control::Edit16}},
        {"a paste too long for L", [&] { window.type(flow, Control::Edit15, "-1234567,890123"); }, {Control::Edit15}},
        {"D1 refitted, unchanged", [&] { flow.refit(Control::Edit3); }, {}},
        {"a result refitted hands no input", [&] { flow.refit(Control::Edit19); }, {}},
    };
    for (const Step &step : steps) {
        // Cleared for each step, so the log holds only what that step handed over.
        window.inputsTold.clear();
        step.act();
        EXPECT_EQ(window.inputsTold, step.handed) << step.name;
    }
    EXPECT_TRUE(window.reports.empty());
    // The carried I whole at the design size; the long L cut, whole in its tooltip.
    EXPECT_EQ(flow.inputView(Control::Edit16).fit, (ResultFit{16, true, U"6,900"}));
    // At half the font size per character, the 15 characters take 15 * 16 / 2 = 120 px at the
    // design size against 52 px of ink area. They would fit only at 7 px or less, and the flow
    // cuts the text rather than go that small.
    const InputView &cut = flow.inputView(Control::Edit15);
    EXPECT_FALSE(cut.fit.whole);
    // A cut text puts the full text on the tooltip's first line, with the usual hint after it.
    EXPECT_EQ(toUtf8(cut.toolTip), std::string("-1234567,890123\n") + inputHint(Control::Edit15));
    EXPECT_EQ(flow.inputView(Control::Edit5), InputView{}) << "a result field has no input view";

    // A density change: every field is handed its view again, changed or not.
    window.told.clear();
    window.inputsTold.clear();
    flow.rehandAll();
    EXPECT_EQ(window.inputsTold.size(), inputs.size());
    // The told log takes result views and reports but not input views, so this counts the result
    // fields alone.
    EXPECT_EQ(window.told.size(), 7u);
}

// The fit at 15 px is exact and rests on integer division in halfEmWidth: 7 * 15 / 2 gives 52, not
// 52.5. Rounding up there would make the expected size smaller.
TEST(InputViews, TheCarriedLIsShownWholeSmaller)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    flow.refitAll();
    ASSERT_TRUE(flow.carryOver(U','));
    // «222,222» in the ring's 52-px ink area: 56 px at 16, whole at 15.
    EXPECT_EQ(window.inputViews.at(Control::Edit15).fit, (ResultFit{15, true, U"222,222"}));
    // Shrinking alone does not add the text to the tooltip: as the value is shown whole, only the
    // hint remains.
    EXPECT_EQ(toUtf8(window.inputViews.at(Control::Edit15).toolTip), inputHint(Control::Edit15));
}

}  // namespace
