/*
 * Tests the ring picker from the button that opens it to the ring taken back into the main form. A
 * `FakeWindow` stands in for the real window, a `MainFormFlow` reads its texts into a
 * `PickerRequest`, a `RingPicker` judges the catalogue against that request, and `ringCurve` and
 * `layOutCurve` turn one judged row into a graph and then into pixels. The expected counts and
 * figures belong to the catalogue's data: 619 rings, 313 ferrite and 306 powder, 55 of them
 * without a bare size. Changing that data, the ranking or the wording therefore moves numbers in
 * several tests at once. Most tests start from the two request helpers below, and the layout tests
 * share one geometric fault finder.
 */
#include "calc/catalogue.h"
#include "calc/ringdesign.h"
#include "calc/text.h"
#include "form/flow.h"
#include "form/mainformtable.h"
#include "form/picker.h"
#include "form/pickerformtable.h"
#include "form/ringcurve.h"
#include "form/words.h"
#include "tests/form/fakewindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

using namespace voltrane;
using namespace voltrane::form;
using voltrane::form::fake::FakeWindow;

namespace {

// Texts are compared as UTF-8 so that a failed expectation prints readable words, and so that the
// expected values can be plain string literals.
std::string s(const std::u32string &text) { return toUtf8(text); }

// The comparisons are strict, so rectangles that only touch do not overlap: with a right edge at
// 10 and the other's left at 10, 10 < 10 is false. Controls and labels may therefore stand edge to
// edge.
bool overlap(const Rect &a, const Rect &b)
{
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// The request the picker's button gives after the window's first showing
// and, when `carry`, the carry-over of the default converter (222,222 мкГн
// at 6,9 А, 15 кГц).
PickerRequest defaultRequest(bool carry)
{
    // The fake serves as both of the window interfaces that the flow's constructor takes. The
    // comma is the decimal separator, and the same one must go to each later call that reads or
    // writes numbers.
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    flow.firstShow(U',');
    if (carry)
        flow.carryOver(U',');
    const std::optional<PickerRequest> request = flow.pickerRequest(U',');
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so cannot stand
    // in a function that returns one. After a failure `value_or` hands back a default request
    // instead of reading an empty optional.
    EXPECT_TRUE(request.has_value());
    EXPECT_TRUE(window.reports.empty());
    return request.value_or(PickerRequest{});
}

// The request the picker's button gives for the ring's L and I as typed
// (мкГн, А), the rest of the window as it opens.
PickerRequest typedRequest(const char *l, const char *i)
{
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    window.type(flow, Control::Edit15, l);
    window.type(flow, Control::Edit16, i);
    const std::optional<PickerRequest> request = flow.pickerRequest(U',');
    EXPECT_TRUE(request.has_value());
    EXPECT_TRUE(window.reports.empty());
    return request.value_or(PickerRequest{});
}

// The rows as listed now, in their order, after filter, kind, sort and «показать все». The numbers
// are copied into strings, so two lists compare by content and a saved list survives later changes
// to the picker.
std::vector<std::string> partNumbers(const RingPicker &picker)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < picker.rowCount(); ++i)
        out.push_back(picker.row(i).ring->partNumber);
    return out;
}

// Searches all judged rings and not the listed rows, so filter, kind and «показать все» do not
// matter. The match is exact, case included, unlike the filter's. The pointer leads into the
// picker's own rows, so the picker must outlive it; null means no such ring, which the callers
// assert against first.
const PickerRow *rowOf(const RingPicker &picker, const char *partNumber)
{
    for (const PickerRow &row : picker.judged())
        if (std::strcmp(row.ring->partNumber, partNumber) == 0)
            return &row;
    return nullptr;
}

// The text as shown, with the locale's separator and a dash for a missing figure; the number that
// sorting uses is the cell's `key`.
std::string cell(const PickerRow &row, PickerColumn column) { return s(row.cell(column).text); }

// ---- The picker's button in the main window --------------------------------------

TEST(PickerButton, SitsInTheFreeAreaLastInItsGroupAndTheRestStaysAsDesigned)
{
    // The place is pinned to the pixel: left 10 and width 94 end at 104, top 235 and height 31 end
    // at 266. Moving the button means changing these numbers and passing the overlap check below
    // again.
    const ControlRow &button = controlRow(Control::BtnPickRing);
    EXPECT_EQ(button.parent, Control::GrBoxInductorCalc);
    EXPECT_EQ(button.rect.left, 10);
    EXPECT_EQ(button.rect.top, 235);
    EXPECT_EQ(button.rect.width, 94);
    EXPECT_EQ(button.rect.height, 31);
    EXPECT_STREQ(button.text, "Подбор…");
    EXPECT_EQ(button.handler, Handler::PickRing);
    EXPECT_STRNE(accessibleDescription(Control::BtnPickRing), "");
    // Clear of every other control of its group (the labels above, «N» below).
    for (const ControlRow &c : mainFormControls())
        if (c.parent == Control::GrBoxInductorCalc && c.id != Control::BtnPickRing) {
            EXPECT_FALSE(overlap(c.rect, button.rect)) << c.name;
        }
    // Last of its group's tab stops.
    int highest = -1;
    // Starting from -1 makes the rule hold for an empty group too, where the button would have to
    // be stop 0. The button itself is left out, or its own tab would count as the highest and the
    // check could not succeed.
    for (const ControlRow &c : mainFormControls())
        if (c.parent == Control::GrBoxInductorCalc && c.id != Control::BtnPickRing)
            highest = std::max(highest, c.tab);
    EXPECT_EQ(button.tab, highest + 1);
}

TEST(PickerButton, OpensThePickerForTheRingsLAndIOrShowsTheCalculationsParseError)
{
    struct Case {
        const char *name;
        const char *l, *i;
        const char *report;  // empty: the picker opens
        bool judged;         // the request can be judged
    };
    // L is parsed before I, so when both are wrong just L is named. «2,2,0» fails for its second
    // separator and «8 А» for its unit. 0 and -1 are good numbers, so they raise no report, yet
    // `canJudge` refuses them.
    const Case cases[] = {
        {"defaults", "220", "8", "", true},
        {"L does not parse, I neither: L named", "2,2,0", "x", "'2,2,0' is not a valid floating point value.",
         false},
        {"I does not parse", "220", "8 А", "'8 А' is not a valid floating point value.", false},
        {"empty I", "220", "", "'' is not a valid floating point value.", false},
        {"L zero opens an empty picker", "0", "8", "", false},
        {"I negative opens an empty picker", "220", "-1", "", false},
    };
    for (const Case &c : cases) {
        // A fresh window for each case, since reports and writes pile up in the fake and would
        // otherwise be counted again in the next case.
        FakeWindow window(U',');
        MainFormFlow flow(window, window);
        // The texts are set straight in the fake, without an edit being told to the flow, so the
        // click has to read the fields as they stand at that moment.
        window.texts[Control::Edit15] = c.l;
        window.texts[Control::Edit16] = c.i;
        std::vector<PickerRequest> opened;
        // Both callbacks are given so that a click sent the wrong way shows: the About one fails
        // at once, while the picker's collects its requests so that the number of openings can be
        // counted.
        flow.click(Control::BtnPickRing, U',', [] { FAIL() << "no About window"; },
                   [&](const PickerRequest &r) { opened.push_back(r); });
        if (*c.report) {
            // Fatal, because the lines after it index element 0, which would be out of range in an
            // empty vector.
            ASSERT_EQ(window.reports.size(), 1u) << c.name;
            EXPECT_EQ(window.reports[0].text, c.report) << c.name;
            EXPECT_EQ(window.reports[0].timing, ReportTiming::Now) << c.name;
            EXPECT_TRUE(opened.empty()) << c.name;
        } else {
            EXPECT_TRUE(window.reports.empty()) << c.name;
            ASSERT_EQ(opened.size(), 1u) << c.name;
            EXPECT_EQ(canJudge(opened[0]), c.judged) << c.name;
            EXPECT_FALSE(opened[0].carried.has_value()) << c.name;
        }
        // The picker's button writes nothing.
        EXPECT_TRUE(window.inputWrites.empty()) << c.name;
        // Edit19 is the ring calculation's N. Still empty after the click, it shows that opening
        // the picker parses the inputs without running the calculation.
        EXPECT_EQ(window.texts[Control::Edit19], "") << c.name;
    }
    // The other buttons still do what they did through the picker's overload.
    FakeWindow window(U',');
    MainFormFlow flow(window, window);
    int about = 0;
    // The overload with a picker callback has to pass other buttons on to their old handling, so
    // About is clicked through it and must call its own callback exactly once.
    flow.click(Control::BtnAbout, U',', [&] { ++about; }, [](const PickerRequest &) { FAIL() << "no picker"; });
    EXPECT_EQ(about, 1);
}

TEST(PickerButton, CarriesTheConvertersDesignWhileItsLAndIpeakAreTheRings)
{
    // Not carried: the ring's own L and I (220 мкГн, 8 А).
    EXPECT_FALSE(defaultRequest(false).carried.has_value());

    // The figures agree with each other: Ipeak is Iout plus half the ripple, 6 + 1,8 / 2 = 6,9 А,
    // and the RMS current is the root of 6² + 1,8² / 12 = 36,27, about 6,0225 А.
    const PickerRequest carried = defaultRequest(true);
    EXPECT_NEAR(carried.inductance, 222.222e-6, 1e-12);
    EXPECT_DOUBLE_EQ(carried.current, 6.9);
    ASSERT_TRUE(carried.carried.has_value());
    EXPECT_DOUBLE_EQ(carried.carried->frequency, 15000);
    EXPECT_DOUBLE_EQ(carried.carried->iripple, 1.8);
    EXPECT_DOUBLE_EQ(carried.carried->iout, 6);
    EXPECT_NEAR(carried.carried->rmsCurrent, 6.0224, 1e-4);
    // The converter's exact L, not its three-decimal text.
    EXPECT_NEAR(carried.carried->inductance, 2.0 / 9000, 1e-15);

    // Edited afterwards: a ring's I no longer the converter's Ipeak, or the
    // converter's results stale.
    struct Step {
        const char *name;
        Control field;
        const char *text;
    };
    for (const Step &step : {Step{"I edited", Control::Edit16, "7"}, Step{"converter input edited", Control::Edit2, "5"}}) {
        FakeWindow window(U',');
        MainFormFlow flow(window, window);
        flow.firstShow(U',');
        flow.carryOver(U',');
        window.texts[step.field] = step.text;
        // Writing to `texts` goes past the flow, so the edit is told to it separately. The text
        // must be in place first, as it would be when a real field reports a change.
        flow.inputEdited(step.field);
        const std::optional<PickerRequest> request = flow.pickerRequest(U',');
        ASSERT_TRUE(request.has_value()) << step.name;
        EXPECT_FALSE(request->carried.has_value()) << step.name;
    }
}

// ---- The picker's window as data -------------------------------------------------

TEST(PickerTable, TabOrderSizeAndAnchors)
{
    std::vector<std::string> order;
    for (PickerControl c : pickerTabOrder())
        order.push_back(pickerControlName(c));
    // The parentheses around the vector are needed: the preprocessor does not see braces as
    // grouping, so the commas in the list would otherwise split the macro's arguments.
    EXPECT_EQ(order, (std::vector<std::string>{"EdtPickerFilter", "CmbPickerKind", "ChkPickerShowAll", "LvPickerRings",
                                               "BtnPickerTake", "BtnPickerCancel"}));
    EXPECT_STREQ(kPickerCaption, "Подбор кольца");
    EXPECT_GE(kPickerClientSize.width, 760);
    EXPECT_GE(kPickerClientSize.height, 440);
    EXPECT_STREQ(pickerControlRow(PickerControl::BtnPickerTake).text, "Выбрать");
    EXPECT_STREQ(pickerControlRow(PickerControl::BtnPickerCancel).text, "Отмена");
    EXPECT_STREQ(pickerControlRow(PickerControl::ChkPickerShowAll).text, "показать все");
    const Rect curve = pickerControlRow(PickerControl::PbPickerCurve).rect;
    EXPECT_GE(curve.width, 250);
    EXPECT_GE(curve.height, 170);

    // At the design, inside the window and clear of each other; at 144 dpi
    // the design scaled; in a larger window the list grows, the curve and
    // the buttons follow the right (and bottom) edge.
    for (int dpi : {96, 120, 144}) {
        // The three settings scale the 96 dpi design by 1, 1.25 and 1.5. Widths and left edges are
        // compared with the scaled design, while the window's edges and the neighbours are checked
        // in real pixels, where rounding could push a control out or over another.
        const Size client = pickerClientSize(dpi);
        std::vector<Rect> rects;
        for (const PickerControlRow &c : pickerFormControls()) {
            const Rect r = pickerControlRect(c.id, client, dpi);
            EXPECT_EQ(r.left, scaled(c.rect.left, dpi)) << c.name << " at " << dpi;
            EXPECT_EQ(r.width, scaled(c.rect.width, dpi)) << c.name << " at " << dpi;
            EXPECT_LE(r.right(), client.width) << c.name << " at " << dpi;
            EXPECT_LE(r.bottom(), client.height) << c.name << " at " << dpi;
            // Each rectangle is compared with those before it and then added, so every pair is
            // checked once and none against itself.
            for (const Rect &other : rects)
                EXPECT_FALSE(overlap(r, other)) << c.name << " at " << dpi;
            rects.push_back(r);
        }
        // The growth is in real pixels at each dpi, not design units, so the differences below are
        // 300 and 200 without scaling.
        const Size larger{client.width + 300, client.height + 200};
        const auto grown = [&](PickerControl c) { return pickerControlRect(c, larger, dpi); };
        const auto designed = [&](PickerControl c) { return pickerControlRect(c, client, dpi); };
        using P = PickerControl;
        // The list takes up the whole growth in width while the curve moves right by the same 300
        // pixels, so the gap between them stays as designed. A curve that also widened would break
        // this balance.
        EXPECT_EQ(grown(P::LvPickerRings).width, designed(P::LvPickerRings).width + 300);
        EXPECT_EQ(grown(P::LvPickerRings).height, designed(P::LvPickerRings).height + 200);
        EXPECT_EQ(grown(P::PbPickerCurve).left, designed(P::PbPickerCurve).left + 300);
        EXPECT_EQ(grown(P::PbPickerCurve).height, designed(P::PbPickerCurve).height);
        for (P button : {P::BtnPickerTake, P::BtnPickerCancel}) {
            // The distance from the button's right edge to the window's is taken from the designed
            // layout and must be the same in the larger window; the next line does this for the
            // bottom.
            EXPECT_EQ(grown(button).right(), larger.width - (client.width - designed(button).right()));
            EXPECT_EQ(grown(button).bottom(), larger.height - (client.height - designed(button).bottom()));
        }
        EXPECT_EQ(grown(P::EdtPickerFilter).left, designed(P::EdtPickerFilter).left);
    }
    // Every column has a header; a figure's header names its unit.
    for (const PickerColumnRow &column : pickerColumns())
        EXPECT_STRNE(column.header, "");
    // A unit is recognised by the comma and space before it, as in «P сердечника, мВт». A new
    // column with a figure should be added to this list, since the loop above asks just for a
    // header that is not empty.
    for (PickerColumn c : {PickerColumn::Size, PickerColumn::InductanceAtCurrent, PickerColumn::WireDiameter,
                           PickerColumn::Fill, PickerColumn::HotResistance, PickerColumn::CopperLoss,
                           PickerColumn::CoreLoss, PickerColumn::TemperatureRise})
        EXPECT_NE(std::string(pickerColumn(c).header).find(", "), std::string::npos) << pickerColumn(c).header;
}

// ---- Judging and ranking ---------------------------------------------------------------

TEST(Picker, TheDefaultConverterCarried)
{
    // A broad check of the judging on known figures. The carried design matters: it supplies the
    // frequency, the ripple and the RMS current for the losses, and the status line names f and
    // IL,rms from it.
    RingPicker picker(defaultRequest(true));
    EXPECT_EQ(picker.judged().size(), 619u);
    EXPECT_EQ(picker.workingCount(), 142u);
    EXPECT_EQ(picker.rowCount(), 142u);
    ASSERT_GT(picker.rowCount(), 0u);
    // This reference is read again after `setShowAll` at the end of the test, so the picker's row
    // objects have to stay in place when the list is rebuilt.
    const PickerRow &first = picker.row(0);
    EXPECT_STREQ(first.ring->partNumber, "0059586A2");
    EXPECT_EQ(cell(first, PickerColumn::Material), "Edge 60");
    EXPECT_EQ(cell(first, PickerColumn::Size), "34,29 × 23,37 × 8,89");
    EXPECT_EQ(cell(first, PickerColumn::Turns), "76");
    EXPECT_EQ(cell(first, PickerColumn::Reason), "подходит");
    // Addresses are compared: a new picker selects its first listed row, and `selectedRow` gives
    // that same row object, not a copy.
    EXPECT_EQ(picker.selectedRow(), &first);
    EXPECT_EQ(s(picker.statusText()), "L\u00A0= 222,222\u00A0мкГн, I\u00A0= 6,9\u00A0А, f\u00A0= 15\u00A0кГц, "
                                      "IL,rms\u00A0= 6,022\u00A0А: подходящих колец 142 из 619.");

    const std::vector<std::string> listed = partNumbers(picker);
    EXPECT_NE(std::find(listed.begin(), listed.end(), "0077083A7"), listed.end());
    const PickerRow *kool = rowOf(picker, "0077083A7");
    ASSERT_NE(kool, nullptr);
    EXPECT_TRUE(kool->works);
    // 58 turns is the whole number that still leaves enough L at 6,9 А: the ring has 293,7 мкГн
    // without current, keeps 76,0 % of it, and so holds 223,1 against the wanted 222,222 мкГн.
    EXPECT_EQ(cell(*kool, PickerColumn::Turns), "58");
    EXPECT_EQ(cell(*kool, PickerColumn::InductanceAtCurrent), "223,1");
    EXPECT_EQ(cell(*kool, PickerColumn::FluxOrLeft), "76,0\u00A0%");
    EXPECT_EQ(cell(*kool, PickerColumn::WireDiameter), "1,40");
    EXPECT_EQ(cell(*kool, PickerColumn::Layers), "2");
    EXPECT_EQ(cell(*kool, PickerColumn::Fill), "23,0");
    EXPECT_EQ(cell(*kool, PickerColumn::HotResistance), "46,78");
    // Copper loss follows from the two figures before it: 46,78 мОм times the squared RMS current,
    // 36,27 А², is 1,697 Вт. The core loss after it is in мВт, so the two columns cannot be added
    // as they stand.
    EXPECT_EQ(cell(*kool, PickerColumn::CopperLoss), "1,697");
    EXPECT_EQ(cell(*kool, PickerColumn::CoreLoss), "30,8");
    EXPECT_EQ(cell(*kool, PickerColumn::TemperatureRise), "19,6");
    EXPECT_NE(s(kool->accessibleText).find("Обозначение: 0077083A7; Материал: Kool Mµ 60"), std::string::npos);
    EXPECT_NE(s(kool->accessibleText).find("Витков: 58"), std::string::npos);

    // The working ones by bare volume, then loss; «показать все» adds the
    // others after them, in the same order, with their reasons.
    picker.setShowAll(true);
    EXPECT_EQ(picker.rowCount(), 619u);
    std::size_t working = 0;
    // Rows 0 to 141 must work and the remaining 477 must not, so a single working ring ranked
    // after a failing one shows at its index.
    for (std::size_t i = 0; i < picker.rowCount(); ++i) {
        const PickerRow &row = picker.row(i);
        if (i < 142) {
            EXPECT_TRUE(row.works) << i;
            ++working;
        } else {
            EXPECT_FALSE(row.works) << i;
            EXPECT_NE(cell(row, PickerColumn::Reason), "подходит") << row.ring->partNumber;
        }
        // Sizes are compared within one group at a time, because at the step from row 141 to 142
        // the volume may fall back to a small ring. Equal volumes pass here; the loss that decides
        // between them is not checked.
        if (i > 0 && picker.row(i - 1).works == row.works) {
            const double before = picker.row(i - 1).cell(PickerColumn::Size).key;
            EXPECT_LE(before, row.cell(PickerColumn::Size).key) << row.ring->partNumber;
        }
    }
    EXPECT_EQ(working, 142u);
    EXPECT_EQ(picker.row(0).ring, first.ring);  // the selection stays
}

TEST(Picker, NoRingHoldsTheDesignAtFiftyAmperes)
{
    PickerRequest request;
    request.inductance = 222.222e-6;
    request.current = 50;
    RingPicker picker(request);
    EXPECT_EQ(picker.workingCount(), 0u);
    EXPECT_EQ(picker.rowCount(), 0u);
    EXPECT_EQ(picker.selectedRow(), nullptr);
    // Why, with the count of rings per reason, which add up to the catalogue.
    const std::string why = s(picker.emptyText());
    EXPECT_NE(why.find("не подходит ни одно из 619 колец"), std::string::npos) << why;
    // The sum shows that each ring is counted under exactly one reason. A ring counted twice, or
    // one failing without a reason, would move the total off 619.
    std::size_t total = 0;
    for (const auto &[problem, n] : picker.problemCounts()) {
        EXPECT_NE(problem, RingProblem::None);
        EXPECT_NE(why.find(std::string(problemWords(problem)) + " — " + std::to_string(n)), std::string::npos) << why;
        total += n;
    }
    EXPECT_EQ(total, 619u);
    // With nothing listed, the status line and the empty list's text must be the same words, so
    // that the two places cannot disagree.
    EXPECT_EQ(s(picker.statusText()), why);

    picker.setShowAll(true);
    EXPECT_EQ(picker.rowCount(), 619u);
    // The explanation depends on the list being empty, not on whether some ring works: once all
    // 619 are shown it must go, although the working count is still zero.
    EXPECT_EQ(picker.emptyText(), U"");
    for (std::size_t i = 0; i < picker.rowCount(); ++i)
        EXPECT_EQ(cell(picker.row(i), PickerColumn::Reason), problemWords(picker.row(i).design.problem));
}

TEST(Picker, LOrINotAboveZeroGivesAnEmptyListThatSaysSo)
{
    struct Case {
        double l, i;
        const char *says;
    };
    // The three cases cover each figure alone and both together, which has its own plural wording
    // and is not two messages joined.
    for (const Case &c : {Case{0, 6.9, "L должна быть больше нуля"}, Case{222e-6, -1, "I должен быть больше нуля"},
                          Case{0, 0, "L и I должны быть больше нуля"}}) {
        PickerRequest request;
        request.inductance = c.l;
        request.current = c.i;
        RingPicker picker(request);
        // Without this, an empty list could just mean that no ring works. With everything shown,
        // no rows means that the request was not judged at all.
        picker.setShowAll(true);
        EXPECT_EQ(picker.rowCount(), 0u);
        EXPECT_NE(s(picker.emptyText()).find(c.says), std::string::npos) << s(picker.emptyText());
    }
}

// Whole turns past what a double counts: the picker judges every ring and a
// ring taken is calculated, each in its time (no search without an end).
TEST(Picker, AHugeLAtATinyCurrentIsJudgedAndATakenRingCalculated)
{
    // Above 2^53, about 9.0e15, adding 1 to a double can leave it unchanged, so a loop that steps
    // by one turn would never end. The third case gets there: 293,7 мкГн at 58 turns is about
    // 0,0873 мкГн per turn squared, so 1e31 мкГн needs about 1.07e16 turns.
    struct Case {
        const char *l, *i;  // мкГн, А
        const char *partNumber;
    } const cases[] = {
        {"1e31", "1e-16", "0059120A2"},
        {"1e31", "1e-15", "0059120A2"},
        {"1e31", "1e-16", "0077083A7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.l) + " мкГн, " + c.i + " А on " + c.partNumber);
        const RingPicker picker(typedRequest(c.l, c.i));
        EXPECT_EQ(picker.judged().size(), 619u);
        const PickerRow *row = rowOf(picker, c.partNumber);
        ASSERT_NE(row, nullptr);
        // Taken in a window of those L and I.
        FakeWindow window(U',');
        MainFormFlow flow(window, window);
        window.type(flow, Control::Edit15, c.l);
        window.type(flow, Control::Edit16, c.i);
        // Two different answers for one ring: the picker needs whole turns and says there are
        // none, while the window works with a fractional N, so it still gives a current result and
        // marks it with a warning.
        EXPECT_EQ(row->design.problem, RingProblem::NoWholeTurns);
        EXPECT_TRUE(flow.takeRing(*row->ring, U','));
        EXPECT_EQ(flow.result(Control::Edit19).state, ResultState::Current);
        EXPECT_TRUE(window.warned().count(Control::Edit19));
    }
}

TEST(Picker, ARingWithoutItsBareSizeIsNotUsableAndNothingElseIsComputed)
{
    RingPicker picker(defaultRequest(true));
    // Keeps the last ring of this kind for the closer look below; any of them would do, as the
    // loop checks the same reason for each.
    const PickerRow *envelope = nullptr;
    std::size_t envelopes = 0;
    for (const PickerRow &row : picker.judged())
        if (row.ring->basis == DimsBasis::CoatedEnvelope) {
            ++envelopes;
            EXPECT_EQ(row.design.problem, RingProblem::NoBareDimensions) << row.ring->partNumber;
            envelope = &row;
        }
    EXPECT_EQ(envelopes, 55u);
    ASSERT_NE(envelope, nullptr);
    EXPECT_FALSE(envelope->works);
    EXPECT_EQ(cell(*envelope, PickerColumn::Reason), "нет размеров сердечника без покрытия");
    for (PickerColumn c : {PickerColumn::Turns, PickerColumn::InductanceAtCurrent, PickerColumn::FluxOrLeft,
                           PickerColumn::WireDiameter, PickerColumn::Layers, PickerColumn::Fill,
                           PickerColumn::HotResistance, PickerColumn::CopperLoss, PickerColumn::CoreLoss,
                           PickerColumn::TemperatureRise}) {
        // A dash is what the user sees, and the missing key is what sorting sees. Both are needed:
        // a dash with a key left at some number would be sorted among the real figures.
        EXPECT_EQ(cell(*envelope, c), "—") << pickerColumn(c).header;
        EXPECT_FALSE(envelope->cell(c).hasKey);
    }
    // Its size and μi are the table's all the same.
    EXPECT_TRUE(envelope->cell(PickerColumn::Size).hasKey);
    // The same reason has to reach each way out of the row: its cell, the text in place of the
    // curve, and the question asked before the ring is taken.
    const RingCurve curve = ringCurve(*envelope, picker.request());
    EXPECT_TRUE(curve.empty);
    EXPECT_NE(s(curve.emptyText).find("нет размеров сердечника без покрытия"), std::string::npos);
    EXPECT_FALSE(takeConfirmation(*envelope).empty());
}

// ---- Filter and kind ----------------------------------------------------------------------

TEST(Picker, FilterMatchesPartNumberMaterialOrMakerAsTyped)
{
    RingPicker picker(defaultRequest(true));
    picker.setShowAll(true);
    struct Case {
        const char32_t *filter;
        // Equal bounds pin the count exactly, as for one part number or a maker's 306 rings. The
        // wider ranges let the catalogue change a little without breaking the test, while still
        // catching a filter that matches nothing or nearly everything.
        std::size_t least, most;  // rows listed
    };
    const Case cases[] = {
        {U"kool", 50, 300},
        {U"0077083a7", 1, 1},
        {U"Kool Mμ 60", 5, 100},   // Greek mu
        {U"Kool Mµ 60", 5, 100},   // the micro sign, as the tables write it
        {U"KOOL MU 60", 5, 100},
        {U"magnetics", 306, 306},  // a maker
        {U"Kool Mu Hf", 1, 100},   // «Kool Mµ Hƒ»
        {U"нет такого кольца", 0, 0},
    };
    // The list from the first filter that contains «60». The three spellings of the same material,
    // with either mu sign or with plain letters, must give identical rows in the same order, not
    // just equal counts.
    std::vector<std::string> mu;
    for (const Case &c : cases) {
        picker.setFilter(c.filter);
        EXPECT_GE(picker.rowCount(), c.least) << s(c.filter);
        EXPECT_LE(picker.rowCount(), c.most) << s(c.filter);
        // This checks one direction: what is listed does match. A matching row wrongly left out
        // would show just through the lower bound on the count.
        for (std::size_t i = 0; i < picker.rowCount(); ++i)
            EXPECT_TRUE(filterMatches(c.filter, *picker.row(i).ring)) << s(c.filter);
        if (std::u32string(c.filter).find(U"60") != std::u32string::npos) {
            if (mu.empty())
                mu = partNumbers(picker);
            EXPECT_EQ(partNumbers(picker), mu) << s(c.filter);
        }
    }
    // Lower case on purpose, against 0077083A7 in the table. The status counts working and listed
    // rings within the filter, 1 of 1, and gives the catalogue's 619 separately.
    picker.setFilter(U"0077083a7");
    ASSERT_EQ(picker.rowCount(), 1u);
    EXPECT_NE(s(picker.statusText()).find("подходящих колец 1 из 1 по фильтру (в каталоге 619)"), std::string::npos)
        << s(picker.statusText());
    EXPECT_STREQ(picker.row(0).ring->partNumber, "0077083A7");
    // Narrowing the list must leave a valid selection. The index counts listed rows, so the single
    // remaining ring is 0 wherever it stood before.
    EXPECT_EQ(picker.selected(), std::optional<std::size_t>(0));

    picker.setFilter(U"нет такого кольца");
    EXPECT_EQ(picker.selectedRow(), nullptr);
    const std::string why = s(picker.emptyText());
    EXPECT_NE(why.find("«нет такого кольца»"), std::string::npos) << why;

    // Cyrillic folds too.
    const Material material{"Завод", "Феррит М2000", MaterialKind::Ferrite, 2000, "2000"};
    Ring ring{};
    ring.maker = "Завод";
    ring.partNumber = "К20×10×5";
    ring.material = &material;
    EXPECT_TRUE(filterMatches(U"феррит м2000", ring));
    EXPECT_TRUE(filterMatches(U"ЗАВОД", ring));
    EXPECT_TRUE(filterMatches(U"к20", ring));
    EXPECT_FALSE(filterMatches(U"к30", ring));
    // An empty filter means no filter, so it matches a ring whatever its names are.
    EXPECT_TRUE(filterMatches(U"", ring));
}

TEST(Picker, KindsSplitTheCatalogue)
{
    RingPicker picker(defaultRequest(true));
    picker.setShowAll(true);
    picker.setKind(PickerKind::Ferrite);
    const std::size_t ferrites = picker.rowCount();
    for (std::size_t i = 0; i < picker.rowCount(); ++i)
        EXPECT_EQ(picker.row(i).ring->material->kind, MaterialKind::Ferrite);
    picker.setKind(PickerKind::Powder);
    const std::size_t powders = picker.rowCount();
    for (std::size_t i = 0; i < picker.rowCount(); ++i)
        EXPECT_TRUE(isPowder(picker.row(i).ring->material->kind));
    // The two counts add up to 619, so each ring belongs to exactly one of the kinds and none
    // falls between them.
    EXPECT_EQ(ferrites, 313u);
    EXPECT_EQ(powders, 306u);
    // Filter and kind together: no Kool Mµ among the ferrites.
    picker.setFilter(U"kool");
    picker.setKind(PickerKind::Ferrite);
    EXPECT_EQ(picker.rowCount(), 0u);
    EXPECT_NE(s(picker.emptyText()).find("среди ферритовых"), std::string::npos);
}

// ---- Sorting -------------------------------------------------------------------------------

TEST(Picker, SortsByAnyColumnStablyBothWays)
{
    RingPicker picker(defaultRequest(true));
    picker.setShowAll(true);
    // The default ranking is the tie-breaker for every sort below, so it is saved before any sort
    // is set.
    const std::vector<std::string> ranked = partNumbers(picker);
    for (const PickerColumnRow &column : pickerColumns()) {
        for (bool descending : {false, true}) {
            picker.setSort(PickerSort{column.id, descending});
            ASSERT_EQ(picker.rowCount(), 619u);
            for (std::size_t i = 1; i < picker.rowCount(); ++i) {
                const PickerCell &a = picker.row(i - 1).cell(column.id), &b = picker.row(i).cell(column.id);
                // A row's place in the saved ranking. Part numbers serve as identity here, which
                // needs them to be unique in the catalogue.
                const auto rank = [&](std::size_t k) {
                    return std::find(ranked.begin(), ranked.end(), picker.row(k).ring->partNumber) - ranked.begin();
                };
                if (a.hasKey && b.hasKey) {
                    EXPECT_TRUE(descending ? a.key >= b.key : a.key <= b.key) << column.header << " at " << i;
                    // Ties keep the ranking in both directions, so a descending sort is not the
                    // ascending one reversed: reversing would also turn the tied rows round. An
                    // implementation has to swap the comparison and stay stable.
                    if (a.key == b.key) {
                        EXPECT_LT(rank(i - 1), rank(i)) << column.header << ": equal keys keep the ranking";
                    }
                } else if (a.hasKey != b.hasKey) {
                    // Given that exactly one of the two has a figure, it must be the earlier one,
                    // descending included. Treating a missing figure as zero or as infinity would
                    // put it first in one of the directions.
                    EXPECT_TRUE(a.hasKey) << column.header << ": a cell without a figure goes last";
                } else if (!a.hasKey && !b.hasKey && a.text == b.text) {
                    EXPECT_LT(rank(i - 1), rank(i)) << column.header << ": equal texts keep the ranking";
                }
            }
        }
    }
    // A header click sorts ascending, the same header again descending.
    picker.setSort({});
    picker.sortByColumn(PickerColumn::Turns);
    EXPECT_EQ(picker.sort(), (PickerSort{PickerColumn::Turns, false}));
    picker.sortByColumn(PickerColumn::Turns);
    EXPECT_EQ(picker.sort(), (PickerSort{PickerColumn::Turns, true}));
    picker.sortByColumn(PickerColumn::PartNumber);
    EXPECT_EQ(picker.sort(), (PickerSort{PickerColumn::PartNumber, false}));
    // Read after the third click, which went to a new column and so began ascending again,
    // although the column before it had been left descending.
    EXPECT_LT(s(picker.row(0).cell(PickerColumn::PartNumber).text), s(picker.row(1).cell(PickerColumn::PartNumber).text));
    picker.setSort({});
    EXPECT_EQ(partNumbers(picker), ranked);
}


TEST(Picker, TheSortIsToldInTheSameWordsInBothWindows)
{
    // The sort menu's items: the current column marked with its direction.
    struct Case {
        PickerColumn column;
        PickerSort current;
        const char *item;
    };
    // The mark needs both the column and the direction: the fourth case sorts by another column,
    // so its item stays bare even though a descending sort is in force.
    const Case cases[] = {
        {PickerColumn::Turns, {}, "Сортировать по «Витков»"},
        {PickerColumn::Turns, {PickerColumn::Turns, false}, "Сортировать по «Витков» ▲"},
        {PickerColumn::Turns, {PickerColumn::Turns, true}, "Сортировать по «Витков» ▼"},
        {PickerColumn::PartNumber, {PickerColumn::Turns, true}, "Сортировать по «Обозначение»"},
        {PickerColumn::CoreLoss, {PickerColumn::CoreLoss, false}, "Сортировать по «P сердечника, мВт» ▲"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(s(pickerSortItem(c.column, c.current)), c.item);
    EXPECT_STREQ(kPickerSortRankingItem, "Исходный порядок: подходящие, от меньшего объема");

    // A header's tooltip: its caption, then how to sort, from the keyboard too.
    const std::string tooltip = s(pickerHeaderTooltip(PickerColumn::FluxOrLeft));
    // The caption is the tooltip's whole first line, so the text is cut at the first line break
    // and compared exactly. The instructions after it are searched for in parts.
    EXPECT_EQ(tooltip.substr(0, tooltip.find('\n')), "B при I, Тл / μ осталось, %");
    EXPECT_NE(tooltip.find("\nЩелчок — сортировка по столбцу"), std::string::npos) << tooltip;
    EXPECT_NE(tooltip.find("(Shift+F10)"), std::string::npos) << tooltip;

    // The list's description: what it lists and its keyboard sort; while
    // the list is empty, why, on a line of its own.
    RingPicker picker(defaultRequest(true));
    const std::string listed = s(pickerListDescription(picker));
    EXPECT_EQ(listed, std::string(pickerAccessibleDescription(PickerControl::LvPickerRings)) +
                          "; Shift+F10 — сортировка по столбцу");
    picker.setFilter(U"такого кольца нет");
    // The reason is added after the usual description and does not replace it, so a screen reader
    // still hears what the list is. It is built from `emptyText`, the same words as on the screen.
    EXPECT_EQ(s(pickerListDescription(picker)), listed + "\n" + s(picker.emptyText()));
}
// ---- The curve -------------------------------------------------------------------------------

TEST(Picker, RussianPlurals)
{
    struct Case {
        std::size_t n;
        const char *word;
    };
    // The last digit chooses the form, except after 11 to 14: 21 and 101 take the singular and 122
    // the form for two, but 11, 12 and 112 take the plural. 112 checks that the last two digits
    // are looked at, not just the number 12.
    for (const Case &c : {Case{1, "виток"}, Case{2, "витка"}, Case{4, "витка"}, Case{5, "витков"}, Case{11, "витков"},
                          Case{12, "витков"}, Case{21, "виток"}, Case{58, "витков"}, Case{101, "виток"},
                          Case{112, "витков"}, Case{122, "витка"}})
        EXPECT_STREQ(pluralOf(c.n, "виток", "витка", "витков"), c.word) << c.n;
}

TEST(RingCurve, NiceTicks)
{
    struct Case {
        double high;
        double axisHigh;
        std::vector<std::string> labels;
    };
    // The axis ends on the first multiple of a round step at or above the high: 10.35 with a step
    // of 2 ends at 12, and 308.4 with a step of 100 at 400. A high already on a tick, such as 1 or
    // 3, gets no extra step above it.
    const Case cases[] = {
        {10.35, 12, {"0", "2", "4", "6", "8", "10", "12"}},
        {308.4, 400, {"0", "100", "200", "300", "400"}},
        {1, 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {0.075, 0.08, {"0", "0,02", "0,04", "0,06", "0,08"}},
        {3, 3, {"0", "0,5", "1", "1,5", "2", "2,5", "3"}},
        {75, 80, {"0", "20", "40", "60", "80"}},
        // Highs no double's axis holds: the axis of 1.
        {1e-323, 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {2e-308, 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},  // below the smallest normal double
        {1.7976931348623157e308, 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {HUGE_VAL, 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {std::nan(""), 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
        {0, 1, {"0", "0,2", "0,4", "0,6", "0,8", "1"}},
    };
    for (const Case &c : cases) {
        const CurveAxis axis = niceAxis(c.high, "I, А", U',');
        EXPECT_DOUBLE_EQ(axis.high, c.axisHigh) << c.high;
        std::vector<std::string> labels;
        for (const CurveTick &t : axis.ticks)
            labels.push_back(s(t.label));
        EXPECT_EQ(labels, c.labels) << c.high;
        EXPECT_GE(axis.ticks.size(), 3u);
        EXPECT_LE(axis.ticks.size(), 7u);
        // Tick positions are shares of the axis and not values, from 0 at its start to 1 at its
        // end; the value is position times `high`.
        EXPECT_DOUBLE_EQ(axis.ticks.front().position, 0);
        EXPECT_DOUBLE_EQ(axis.ticks.back().position, 1);
        EXPECT_EQ(s(axis.title), "I, А");
    }
    // The separator is an argument of the axis, so the labels follow it: the high of 3 has a step
    // of 0.5, making the second label «0.5» here and «0,5» in the table.
    EXPECT_EQ(s(niceAxis(3, "I, А", U'.').ticks[1].label), "0.5");
    // Near the ends of the double range, still an axis over the high.
    for (double high : {2.3e-308, 1e-300, 1e300, 1e307, 1.7e308 / 1.25}) {
        const CurveAxis axis = niceAxis(high, "I, А", U',');
        EXPECT_TRUE(std::isfinite(axis.high)) << high;
        EXPECT_GE(axis.high, high) << high;
        EXPECT_GE(axis.ticks.size(), 3u) << high;
        EXPECT_LE(axis.ticks.size(), 7u) << high;
    }
}

TEST(RingCurve, APowderRowRollsOffWithTheCurrent)
{
    RingPicker picker(defaultRequest(true));
    const PickerRow *kool = rowOf(picker, "0077083A7");
    ASSERT_NE(kool, nullptr);
    const RingCurve curve = ringCurve(*kool, picker.request());
    ASSERT_FALSE(curve.empty);
    ASSERT_EQ(curve.line.size(), static_cast<std::size_t>(kCurvePoints));
    // From 0 to 1,5·I = 10,35 А on a 0–12 А axis; L from 293,7 мкГн at zero
    // on a 0–400 мкГн axis, falling all the way.
    EXPECT_DOUBLE_EQ(curve.current.high, 12);
    EXPECT_DOUBLE_EQ(curve.inductance.high, 400);
    EXPECT_DOUBLE_EQ(curve.line.front().x, 0);
    // Points are shares of both axes, so y times 400 gives мкГн and x times 12 gives А. The last
    // point's x is thus 10,35 / 12 = 0,8625, and the line stops short of the axis's end.
    EXPECT_NEAR(curve.line.front().y * 400, 293.7, 0.05);
    EXPECT_NEAR(curve.line.back().x * 12, 10.35, 1e-9);
    for (std::size_t i = 1; i < curve.line.size(); ++i) {
        // Both comparisons are strict: repeated x values or a flat stretch would mean that the
        // points were not spread over the span or that the roll-off was not applied.
        EXPECT_GT(curve.line[i].x, curve.line[i - 1].x);
        EXPECT_LT(curve.line[i].y, curve.line[i - 1].y);
    }
    EXPECT_NEAR(curve.design.inductance, 223.1, 0.05);
    EXPECT_DOUBLE_EQ(curve.design.current, 6.9);
    EXPECT_EQ(s(curve.design.label), "I\u00A0= 6,9\u00A0А");
    // The mark at Iout comes from the carried design. At 6 А the core is less magnetised than at
    // 6,9 А, so its L, 236,1 мкГн, lies above the 223,1 at the design current.
    ASSERT_TRUE(curve.output.has_value());
    EXPECT_DOUBLE_EQ(curve.output->current, 6);
    EXPECT_GT(curve.output->inductance, curve.design.inductance);
    EXPECT_FALSE(curve.limit.has_value());
    EXPECT_NEAR(curve.wantedY * 400, 222.222, 1e-3);
    EXPECT_EQ(s(curve.wantedLabel), "L\u00A0= 222,222\u00A0мкГн");
    const std::string details = s(pickerDetails(kool, curve, picker.request()));
    for (const char *figure : {"0077083A7 — Kool Mµ 60, Magnetics, 39,88 × 24,13 × 14,48\u00A0мм.\nПодходит.",
                               "в меди 1,697\u00A0Вт, в сердечнике 30,8\u00A0мВт; нагрев ΔT 19,6\u00A0K."})
        EXPECT_NE(details.find(figure), std::string::npos) << figure << " in " << details;
    // The details under the graph contain the curve's spoken text whole, so that what is seen and
    // what is read aloud stay the same.
    EXPECT_NE(details.find(s(curve.textAlternative)), std::string::npos);
    const std::string said = s(curve.textAlternative);
    for (const char *figure : {"0077083A7", "58 витков", "293,7\u00A0мкГн без тока",
                               "223,1\u00A0мкГн при I\u00A0= 6,9\u00A0А", "236,1\u00A0мкГн при Iout\u00A0= 6\u00A0А",
                               "175,8\u00A0мкГн при 1,5·I\u00A0= 10,35\u00A0А", "76,0\u00A0% проницаемости",
                               "Нужная L\u00A0= 222,222\u00A0мкГн"})
        EXPECT_NE(said.find(figure), std::string::npos) << figure << " in " << said;
}

TEST(RingCurve, AFerriteRowIsFlatUpToItsLimit)
{
    RingPicker picker(defaultRequest(true));
    picker.setShowAll(true);
    picker.setKind(PickerKind::Ferrite);
    // A ferrite that saturates within 1,5·I and one that does not.
    const PickerRow *saturating = nullptr, *holding = nullptr;
    for (std::size_t i = 0; i < picker.rowCount(); ++i) {
        const PickerRow &row = picker.row(i);
        // Rows without turns or without a limit current have no flat line ending at a limit, and a
        // limit of 0 would otherwise pass as one below 6,9.
        if (row.design.turns <= 0 || row.design.limitCurrent <= 0)
            continue;
        if (!saturating && row.design.limitCurrent < 6.9)
            saturating = &row;
        if (!holding && row.design.limitCurrent > 1.5 * 6.9)
            holding = &row;
    }
    ASSERT_NE(saturating, nullptr);
    const RingCurve curve = ringCurve(*saturating, picker.request());
    ASSERT_FALSE(curve.empty);
    // Two points are enough, since L stays constant up to the limit, in contrast to the many
    // points of a powder's curve. The second one stands at the limit current, where the line
    // stops.
    ASSERT_EQ(curve.line.size(), 2u);
    EXPECT_DOUBLE_EQ(curve.line[0].x, 0);
    EXPECT_DOUBLE_EQ(curve.line[0].y, curve.line[1].y);
    ASSERT_TRUE(curve.limit.has_value());
    EXPECT_DOUBLE_EQ(curve.limit->current, saturating->design.limitCurrent);
    EXPECT_NEAR(curve.line[1].x * curve.current.high, saturating->design.limitCurrent, 1e-9);
    EXPECT_NE(s(curve.textAlternative).find("80 % Bsat при 100 °C"), std::string::npos);
    EXPECT_NE(s(curve.textAlternative).find("насыщается"), std::string::npos);
    // Its ticks: every label a nice multiple, the axis ending on the last.
    EXPECT_DOUBLE_EQ(curve.current.high, 12);

    if (holding) {
        const RingCurve flat = ringCurve(*holding, picker.request());
        ASSERT_EQ(flat.line.size(), 2u);
        EXPECT_FALSE(flat.limit.has_value());
        EXPECT_NEAR(flat.line[1].x * flat.current.high, 10.35, 1e-9);
    }
}

// A ferrite whose B at I is too small for a double has no limit current
// (an infinity): its words leave the limit out.
// The curve's words take the locale's separator, the span's «1,5·I» too.
TEST(RingCurve, WordsInTheLocalesNumbers)
{
    PickerRequest request = defaultRequest(true);
    // Set after the request was read with a comma, so the numbers are the same and just the words
    // change.
    request.separator = U'.';
    RingPicker picker(request);
    picker.setShowAll(true);
    const PickerRow *powder = rowOf(picker, "0077083A7");
    ASSERT_NE(powder, nullptr);
    const PickerRow *ferrite = nullptr;  // one flat over the whole span
    for (const PickerRow &row : picker.judged())
        if (!ferrite && !isPowder(row.ring->material->kind) && row.design.limitCurrent > 1.5 * 6.9)
            ferrite = &row;
    ASSERT_NE(ferrite, nullptr);
    struct Case {
        const PickerRow *row;
        const char *figure;
    } const cases[] = {
        {powder, "175.8\u00A0мкГн при 1.5·I\u00A0= 10.35\u00A0А"},
        {ferrite, "во всём диапазоне до 1.5·I\u00A0= 10.35\u00A0А"},
    };
    for (const Case &c : cases) {
        const std::string said = s(ringCurve(*c.row, picker.request()).textAlternative);
        EXPECT_NE(said.find(c.figure), std::string::npos) << c.figure << " in " << said;
        // Catches a «1,5» fixed in the wording while the figures around it follow the locale.
        EXPECT_EQ(said.find("1,5"), std::string::npos) << said;
    }
}

TEST(RingCurve, AFerriteWithoutALimitCurrentLeavesItOut)
{
    RingPicker picker(defaultRequest(true));
    picker.setShowAll(true);
    picker.setKind(PickerKind::Ferrite);
    ASSERT_GT(picker.rowCount(), 0u);
    // A copy, so that its limit current can be overwritten without changing the picker's own row.
    // The design keeps its turns, which a drawn curve needs.
    PickerRow row = picker.row(0);
    ASSERT_GT(row.design.turns, 0);
    // Infinity and zero both stand for no limit. The line then runs over the whole span and the
    // words say so, instead of printing a limit that is not a usable number.
    for (double limit : {HUGE_VAL, 0.0}) {
        row.design.limitCurrent = limit;
        const RingCurve curve = ringCurve(row, picker.request());
        ASSERT_FALSE(curve.empty) << limit;
        EXPECT_FALSE(curve.limit.has_value()) << limit;
        const std::string said = s(curve.textAlternative);
        EXPECT_NE(said.find("во всём диапазоне до 1,5·I"), std::string::npos) << said;
        EXPECT_EQ(said.find("80 % Bsat при 100 °C — при"), std::string::npos) << said;
    }
}

// An I near the smallest double or an L near the largest: where no axis
// holds them there is no curve, in words; where one does, the curve lies in
// its plot — for every ring, none failing.
TEST(RingCurve, NoCurveWhereNoAxisHoldsIOrL)
{
    struct Case {
        const char *l, *i;  // мкГн, А
        bool drawn;
    } const cases[] = {
        {"220", "1e-323", false},
        {"220", "1e-309", false},  // 1,5·I below the smallest normal double
        {"220", "1e-307", true},
        {"1,7e308", "0,1", false},  // 1,05·L past the largest double
        {"1e308", "1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.l) + " мкГн, " + c.i + " А");
        const RingPicker picker(typedRequest(c.l, c.i));
        // These requests must pass as judgeable, or the catalogue would not be judged and the loop
        // below would check nothing.
        ASSERT_TRUE(canJudge(picker.request()));
        ASSERT_EQ(picker.judged().size(), 619u);
        std::size_t said = 0, drawn = 0;
        for (const PickerRow &row : picker.judged()) {
            // Declared before the assertion because the macro runs its statement in a block of its
            // own, and the curve is needed after it.
            RingCurve curve;
            ASSERT_NO_THROW(curve = ringCurve(row, picker.request())) << row.ring->partNumber;
            // A true comparison adds 1, so this counts the rings that give the axis as their
            // reason; `drawn` below counts the curves in the same way.
            said += s(curve.emptyText).find("I или L не отложить на осях графика") != std::string::npos;
            ASSERT_NO_THROW(pickerDetails(&row, curve, picker.request())) << row.ring->partNumber;
            const CurveLayout layout = layOutCurve(curve, {260, 180}, 96, fake::halfEmWidth, 12, 16);
            drawn += !curve.empty;
            EXPECT_EQ(layout.line.empty(), curve.empty) << row.ring->partNumber;
            for (const PixelPoint &p : layout.line) {
                EXPECT_GE(p.x, layout.plot.left) << row.ring->partNumber;
                EXPECT_LE(p.x, layout.plot.right()) << row.ring->partNumber;
                EXPECT_GE(p.y, layout.plot.top) << row.ring->partNumber;
                EXPECT_LE(p.y, layout.plot.bottom()) << row.ring->partNumber;
            }
        }
        // Every ring but the 55 without their bare size, which say that instead.
        EXPECT_EQ(drawn, c.drawn ? 619u - 55u : 0u);
        EXPECT_EQ(said, c.drawn ? 0u : 619u - 55u);
    }
}

TEST(RingCurve, LaidOutInsideItsArea)
{
    RingPicker picker(defaultRequest(true));
    const PickerRow *kool = rowOf(picker, "0077083A7");
    ASSERT_NE(kool, nullptr);
    // A fixed 0.6 of the pixel size per character in place of a real font, so the layout comes out
    // the same on any machine: 10 characters at 13 pixels are 78 wide.
    const auto measure = [](const std::u32string &text, int pixelSize) {
        return static_cast<int>(text.size()) * pixelSize * 6 / 10;
    };
    const RingCurve curve = ringCurve(*kool, picker.request());
    for (int dpi : {96, 144}) {
        const Size area{scaled(260, dpi), scaled(180, dpi)};
        const int pixelSize = scaled(13, dpi), line = scaled(16, dpi);
        const CurveLayout layout = layOutCurve(curve, area, dpi, measure, pixelSize, line);
        const Rect &plot = layout.plot;
        EXPECT_GE(plot.left, 0);
        EXPECT_GE(plot.top, 0);
        EXPECT_LE(plot.right(), area.width);
        EXPECT_LE(plot.bottom(), area.height);
        // Keeps the plot from being squeezed by its labels: more than half the width and a third
        // of the height must remain for the curve itself.
        EXPECT_GT(plot.width, area.width / 2) << dpi;
        EXPECT_GT(plot.height, area.height / 3) << dpi;
        ASSERT_EQ(layout.line.size(), curve.line.size());
        for (const PixelPoint &p : layout.line) {
            EXPECT_GE(p.x, plot.left);
            // `right()` and `bottom()` are one past the last pixel, so points must stay strictly
            // below them. That is also why the last current tick is expected at `right() - 1`.
            EXPECT_LT(p.x, plot.right());
            EXPECT_GE(p.y, plot.top);
            EXPECT_LT(p.y, plot.bottom());
        }
        EXPECT_EQ(layout.line.front().x, plot.left);
        EXPECT_EQ(layout.currentTicks.size(), curve.current.ticks.size());
        EXPECT_EQ(layout.currentTicks.back().from.x, plot.right() - 1);
        // Pixel rows count downwards, so the tick for the largest L is the one at the plot's top.
        EXPECT_EQ(layout.inductanceTicks.back().from.y, plot.top);
        std::vector<const PlacedText *> texts{&layout.currentTitle, &layout.inductanceTitle, &layout.wantedLabel};
        for (const PixelTick &t : layout.currentTicks)
            texts.push_back(&t.label);
        for (const PixelTick &t : layout.inductanceTicks)
            texts.push_back(&t.label);
        for (const CurveLayout::Mark &m : layout.marks)
            texts.push_back(&m.label);
        for (const PlacedText *t : texts) {
            EXPECT_GE(t->at.x, 0) << s(t->text);
            EXPECT_GE(t->at.y, 0) << s(t->text);
            EXPECT_LE(t->at.x + measure(t->text, pixelSize), area.width) << s(t->text);
            EXPECT_LE(t->at.y + line, area.height) << s(t->text);
        }
        ASSERT_EQ(layout.marks.size(), 2u);  // I and Iout
        const auto box = [&](const PlacedText &t) {
            return Rect{t.at.x, t.at.y, measure(t.text, pixelSize), line};
        };
        EXPECT_FALSE(overlap(box(layout.marks[0].label), box(layout.marks[1].label)));
        EXPECT_FALSE(overlap(box(layout.marks[0].label), box(layout.wantedLabel)));
    }
    // A curve with nothing to draw still lays out: it yields a placed text and no line, so a
    // caller can tell the two states apart by `emptyText`.
    const CurveLayout none = layOutCurve(noCurve(), Size{260, 180}, 96, measure, 13, 16);
    ASSERT_TRUE(none.emptyText.has_value());
    EXPECT_TRUE(none.line.empty());
}

// What is wrong with a curve's layout, as the eye would see it, each found
// by its own geometry: texts over each other or outside the area; a mark's
// or the wanted L's label over the curve, over a dot or an axis; a mark's
// label more than `markReach` lines' height from its dot, the wanted L's
// more than `wantedReach` from its line or past its ends.
struct LayoutFaults {
    std::vector<std::string> overlapping, outside, onCurve, onDot, onAxis, far;
    bool none() const
    {
        return overlapping.empty() && outside.empty() && onCurve.empty() && onDot.empty() && onAxis.empty() &&
               far.empty();
    }
};

// Lets a failed expectation print the faults. It writes nothing for an empty list, so just the
// kinds that occurred appear.
std::ostream &operator<<(std::ostream &out, const LayoutFaults &f)
{
    const auto list = [&out](const char *what, const std::vector<std::string> &texts) {
        for (const std::string &t : texts)
            out << what << ": " << t << "; ";
    };
    list("overlapping", f.overlapping);
    list("outside", f.outside);
    list("on the curve", f.onCurve);
    list("on a dot", f.onDot);
    list("on an axis", f.onAxis);
    list("far", f.far);
    return out;
}

// What the layout was made for and how strict to be. Area, measure, pixel size and line height
// must be the ones given to `layOutCurve`, or the boxes rebuilt from them would not match the
// placed texts.
struct LayoutCheck {
    Size area;
    MeasureText measure;
    int pixelSize, line;
    // Counted in line heights, so that one limit serves each dpi: a reach of 1 is 16 pixels at 96
    // dpi and 24 at 144.
    double markReach, wantedReach;  // in lines
};

// Rebuilds each text's box from its position, measured width and line height, then applies the
// rules one after another. It works from the finished layout alone, so it does not share a mistake
// with the code that placed the labels.
LayoutFaults faultsOf(const CurveLayout &layout, const LayoutCheck &check)
{
    LayoutFaults faults;
    const int line = check.line;
    const auto box = [&](const PlacedText &t) {
        return Rect{t.at.x, t.at.y, check.measure(t.text, check.pixelSize), line};
    };
    // Titles and tick labels go in first and the movable labels are added at the end. All of them
    // are checked for overlap and for leaving the area, but just `labels` are held to the rules
    // about the curve, dots and axes.
    std::vector<const PlacedText *> texts{&layout.currentTitle, &layout.inductanceTitle};
    for (const PixelTick &t : layout.currentTicks)
        texts.push_back(&t.label);
    for (const PixelTick &t : layout.inductanceTicks)
        texts.push_back(&t.label);
    std::vector<const PlacedText *> labels{&layout.wantedLabel};
    for (const CurveLayout::Mark &m : layout.marks)
        labels.push_back(&m.label);
    texts.insert(texts.end(), labels.begin(), labels.end());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Rect b = box(*texts[i]);
        if (b.left < 0 || b.top < 0 || b.right() > check.area.width || b.bottom() > check.area.height)
            faults.outside.push_back(s(texts[i]->text));
        for (std::size_t j = 0; j < i; ++j)
            if (overlap(b, box(*texts[j])))
                faults.overlapping.push_back(s(texts[j]->text) + " and " + s(texts[i]->text));
    }
    // A point within a box's pixels.
    const auto within = [](double x, double y, const Rect &b) {
        return x + 0.5 >= b.left && x + 0.5 <= b.right() && y + 0.5 >= b.top && y + 0.5 <= b.bottom();
    };
    // Distance from a pixel to the nearest pixel of the box, and 0 inside it. With a box over
    // columns 10 to 14, a point at 17 in one of its rows is 17 - 14 = 3 away. The casts give
    // `std::max` a single type for its list.
    const auto gapTo = [](PixelPoint p, const Rect &b) {
        const double dx = std::max({0.0, double(b.left - p.x), double(p.x - (b.right() - 1))});
        const double dy = std::max({0.0, double(b.top - p.y), double(p.y - (b.bottom() - 1))});
        return std::hypot(dx, dy);
    };
    const int axisRow = layout.plot.top + layout.plot.height - 1;
    for (const PlacedText *label : labels) {
        const Rect b = box(*label);
        // The curve walked in quarter pixels.
        bool crossed = false;
        for (std::size_t i = 1; i < layout.line.size() && !crossed; ++i) {
            const PixelPoint a = layout.line[i - 1], c = layout.line[i];
            // Four steps for each pixel of horizontal and vertical distance keep a step to a
            // quarter pixel at most: a move of 3 across and 2 down takes 21. The 1 added avoids
            // dividing by zero when two neighbouring points fall on the same pixel.
            const int steps = 4 * (std::abs(c.x - a.x) + std::abs(c.y - a.y)) + 1;
            for (int k = 0; k <= steps && !crossed; ++k)
                crossed = within(a.x + (c.x - a.x) * double(k) / steps, a.y + (c.y - a.y) * double(k) / steps, b);
        }
        if (crossed)
            faults.onCurve.push_back(s(label->text));
        // A label is checked against each dot, its own included. A gap equal to the radius already
        // counts as touching.
        for (const CurveLayout::Mark &m : layout.marks)
            if (gapTo(m.at, b) <= layout.markRadius)
                faults.onDot.push_back(s(label->text) + " on the dot of " + s(m.label.text));
        // The vertical axis is the plot's first column and the horizontal one its last row, so a
        // label must begin to the right of the first. Its `bottom()` may equal `axisRow`, since
        // its last pixel row is then just above the axis.
        if (b.left <= layout.plot.left || b.bottom() > axisRow)
            faults.onAxis.push_back(s(label->text));
    }
    for (const CurveLayout::Mark &m : layout.marks) {
        // The radius is taken off to measure from the dot's rim, so larger dots at a higher dpi do
        // not use up the allowed reach.
        const double gap = gapTo(m.at, box(m.label)) - layout.markRadius;
        if (gap > check.markReach * line)
            faults.far.push_back(s(m.label.text) + " " + std::to_string(gap) + " px from its dot");
    }
    const Rect wanted = box(layout.wantedLabel);
    // The larger of the two differences is the one on the side where the label lies: with the line
    // at row 50 and a label whose `bottom()` is 48, it is 50 - 47 = 3. It is not positive when the
    // line passes through the label.
    const int fromLine = std::max(wanted.top - layout.wantedFrom.y, layout.wantedFrom.y - (wanted.bottom() - 1));
    if (fromLine > check.wantedReach * line || wanted.right() > layout.wantedTo.x + 1 ||
        wanted.left < layout.wantedFrom.x)
        faults.far.push_back(s(layout.wantedLabel.text) + " " + std::to_string(fromLine) + " px from its line");
    return faults;
}

// Texts about as wide as the picker's font draws them, and somewhat narrower.
const MeasureText kWideMeasure = [](const std::u32string &text, int pixelSize) {
    return static_cast<int>(text.size()) * pixelSize * 6 / 10;
};
const MeasureText kNarrowMeasure = [](const std::u32string &text, int pixelSize) {
    return static_cast<int>(text.size()) * pixelSize / 2;
};

TEST(RingCurve, LabelsBesideTheirMarksClearOfTheCurveAndEachOther)
{
    // The default converter carried: I and Iout within a few pixels of each
    // other and of the wanted L's line, the curve just above it.
    RingPicker picker(defaultRequest(true));
    for (const char *part : {"0059586A2", "0077083A7"}) {
        const PickerRow *row = rowOf(picker, part);
        ASSERT_NE(row, nullptr);
        const RingCurve curve = ringCurve(*row, picker.request());
        for (int dpi : {96, 120, 144}) {
            for (const MeasureText &measure : {kWideMeasure, kNarrowMeasure}) {
                // The strict limits: a mark's label within one line of its dot and the wanted L's
                // within two of its line. They hold for these two rings; the test over the whole
                // catalogue allows one line more for each.
                const LayoutCheck check{{scaled(260, dpi), scaled(180, dpi)}, measure, scaled(13, dpi),
                                        scaled(16, dpi), 1, 2};
                const CurveLayout layout = layOutCurve(curve, check.area, dpi, measure, check.pixelSize, check.line);
                ASSERT_EQ(layout.marks.size(), 2u);  // I and Iout
                EXPECT_EQ(layout.markRadius, scaled(4, dpi));
                const LayoutFaults faults = faultsOf(layout, check);
                EXPECT_TRUE(faults.none()) << part << " at " << dpi << ": " << faults;
            }
        }
    }
}

TEST(RingCurve, EveryRingsLabelsStayApartAndNearWhatTheyName)
{
    // Every ring with a curve, for designs of every kind: the carried
    // default, high L at a small current, low L at a large one, one no ring
    // holds (curves that start far above the axis's end).
    struct Design {
        double l, i;
    };
    for (const Design &d :
         {Design{0, 0}, Design{10e-3, 0.1}, Design{2e-6, 40}, Design{330e-6, 3}, Design{222.222e-6, 50}}) {
        PickerRequest request = d.l == 0 ? defaultRequest(true) : PickerRequest{};
        if (d.l != 0) {
            request.inductance = d.l;
            request.current = d.i;
        }
        RingPicker picker(request);
        std::size_t drawn = 0;
        for (const PickerRow &row : picker.judged()) {
            const RingCurve curve = ringCurve(row, request);
            // Rings without a curve have no labels to check. Skipping them is why the drawn ones
            // are counted.
            if (curve.empty)
                continue;
            ++drawn;
            for (int dpi : {96, 144}) {
                const LayoutCheck check{{scaled(260, dpi), scaled(180, dpi)}, kWideMeasure, scaled(13, dpi),
                                        scaled(16, dpi), 2, 3};
                const LayoutFaults faults =
                    faultsOf(layOutCurve(curve, check.area, dpi, kWideMeasure, check.pixelSize, check.line), check);
                EXPECT_TRUE(faults.none()) << row.ring->partNumber << " for " << d.l << " H at " << d.i << " A, "
                                           << dpi << " dpi: " << faults;
            }
        }
        // Guards the loop itself: if curves became empty by mistake, the checks above would pass
        // without having looked at anything.
        EXPECT_GT(drawn, 500u);
    }
}

TEST(RingCurve, ACurveStartingFarAboveTheMarksEntersFromTheTop)
{
    // At 50 А a powder needs so many turns that its L at zero current is
    // far above the wanted L: the axis ends at most kCurveTopShare times
    // above the marks, and the curve begins where it crosses that end.
    PickerRequest request;
    request.inductance = 222.222e-6;
    request.current = 50;
    RingPicker picker(request);
    const PickerRow *kool = rowOf(picker, "0077083A7");
    ASSERT_NE(kool, nullptr);
    const RingCurve curve = ringCurve(*kool, request);
    ASSERT_FALSE(curve.empty);
    // L without current is the ring's factor times turns squared, in henries, and 1e6 turns it
    // into the мкГн of the axis.
    const double atZero = kool->design.factor * kool->design.turns * kool->design.turns * 1e6;
    // Makes sure that the case is the one meant. If the ring's L at zero current were near the
    // wanted one, the curve would start at x = 0 and the expectations below would test nothing of
    // the cut.
    ASSERT_GT(atZero, 10 * kCurveTopShare * 222.222);
    // The factor 2 leaves room for rounding up to a tick, as in 308,4 giving an axis to 400.
    EXPECT_LE(curve.inductance.high, 1.05 * kCurveTopShare * std::max(222.222, curve.design.inductance) * 2);
    EXPECT_GE(curve.inductance.high, curve.design.inductance);
    EXPECT_DOUBLE_EQ(curve.line.front().y, 1);
    // Cut by the axis's end, the curve starts on the top edge and to the right of zero, not at the
    // left edge as an uncut one does.
    EXPECT_GT(curve.line.front().x, 0);
    for (const UnitPoint &p : curve.line) {
        EXPECT_LE(p.y, 1);
        EXPECT_GE(p.y, 0);
    }
    // The L at the curve's first point is the axis's end, to the fit.
    const double current = curve.line.front().x * curve.current.high;
    // Field is turns times current over the magnetic path. The share of permeability left at that
    // field, times L at zero current, gives L at the first point, and its ratio to the axis's end
    // must be 1. So the crossing is computed, not taken from the nearest sample.
    const double field = kool->design.turns * current / kool->design.path;
    EXPECT_NEAR(atZero * permeabilityLeft(*kool->ring->material, field) / curve.inductance.high, 1, 1e-9);
    // The words still give L at zero current.
    EXPECT_NE(s(curve.textAlternative).find("без тока"), std::string::npos);
}

TEST(RingCurve, AnEmptyCurvesTextIsWrappedIntoTheArea)
{
    for (int dpi : {96, 144}) {
        // The second area is less than half as wide, so the same sentence needs other breaks
        // there. It has at least two lines in both.
        for (const Size area : {Size{scaled(260, dpi), scaled(180, dpi)}, Size{scaled(120, dpi), scaled(180, dpi)}}) {
            const int pixelSize = scaled(13, dpi), line = scaled(16, dpi);
            const RingCurve empty = noCurve();
            const CurveLayout layout = layOutCurve(empty, area, dpi, kWideMeasure, pixelSize, line);
            ASSERT_TRUE(layout.emptyText.has_value());
            EXPECT_EQ(layout.emptyText->text, empty.emptyText);
            ASSERT_GE(layout.emptyLines.size(), 2u) << area.width;
            std::u32string joined;
            for (std::size_t i = 0; i < layout.emptyLines.size(); ++i) {
                const PlacedText &l = layout.emptyLines[i];
                const int w = kWideMeasure(l.text, pixelSize);
                EXPECT_LE(w, area.width) << s(l.text);
                EXPECT_GE(l.at.x, 0);
                // Left and right margins may differ by one pixel, as an odd remainder cannot be
                // halved.
                EXPECT_LE(std::abs(l.at.x - (area.width - l.at.x - w)), 1) << "centred: " << s(l.text);
                EXPECT_GE(l.at.y, 0);
                EXPECT_LE(l.at.y + line, area.height);
                if (i > 0) {
                    EXPECT_EQ(l.at.y, layout.emptyLines[i - 1].at.y + line);
                }
                // Joining the lines with one space each must give back the whole sentence, so no
                // word is lost, cut or repeated by the wrapping.
                joined += (i > 0 ? U" " : U"") + l.text;
            }
            EXPECT_EQ(joined, empty.emptyText);
            // The lines together in the middle.
            const int above = layout.emptyLines.front().at.y;
            const int below = area.height - (layout.emptyLines.back().at.y + line);
            EXPECT_LE(std::abs(above - below), 1);
        }
    }
}

TEST(RingCurve, WrappedLinesAndSegmentsAcrossBoxes)
{
    // One pixel per character.
    const MeasureText chars = [](const std::u32string &text, int) { return static_cast<int>(text.size()); };
    struct Wrap {
        std::u32string text;
        int width;
        std::vector<std::u32string> lines;
    };
    // «a bb» is 4 wide and fits in 5, while all 8 characters fit in exactly 8. A no-break space is
    // not a place to break: «222,222 мкГн» stays one word of 12 and, being too long for 6, is cut
    // into two pieces of 6. An empty text still gives one empty line.
    const Wrap wraps[] = {
        {U"a bb ccc", 5, {U"a bb", U"ccc"}},
        {U"a bb ccc", 8, {U"a bb ccc"}},
        {U"a  bb", 2, {U"a", U"bb"}},
        {U"L\u00A0= 222,222\u00A0мкГн", 6, {U"L\u00A0=", U"222,22", U"2\u00A0мкГн"}},
        {U"abcdefgh ij", 3, {U"abc", U"def", U"gh", U"ij"}},
        {U"ab\ncd", 10, {U"ab", U"cd"}},
        {U"", 10, {U""}},
    };
    for (const Wrap &w : wraps)
        EXPECT_EQ(wrappedLines(w.text, w.width, chars, 13), w.lines) << s(w.text) << " in " << w.width;

    struct Cross {
        PixelPoint a, b;
        bool crosses;
    };
    const Rect box{10, 10, 5, 5};  // pixels 10 to 14 each way
    // The two falling diagonals mark the limit: on the first x + y is 28, which meets the box's
    // last pixel at 14, 14; on the second it is 29, which goes by through 14, 15 and 15, 14. A
    // segment of no length is a point and must not divide by zero.
    const Cross crosses[] = {
        {{0, 12}, {20, 12}, true},   // straight through
        {{0, 0}, {20, 20}, true},    // a diagonal through its corners
        {{0, 9}, {20, 9}, false},    // a row above it
        {{14, 0}, {14, 30}, true},   // its last column
        {{15, 0}, {15, 30}, false},  // the column after it
        {{0, 28}, {28, 0}, true},    // through its right bottom pixel
        {{0, 29}, {29, 0}, false},   // just past it
        {{12, 12}, {12, 12}, true},  // a point inside it
        {{0, 0}, {9, 9}, false},     // ending short of it
    };
    for (const Cross &c : crosses)
        EXPECT_EQ(segmentCrosses(c.a, c.b, box), c.crosses)
            << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
}

// ---- Taking a ring ------------------------------------------------------------------------------

TEST(Picker, TakingARingWritesItsSizeAndPermeabilityAndCalculatesIt)
{
    FakeWindow window(U',');
    // The flow is given `findRing` here as its way to look up a ring, which the tests that just
    // open the picker leave out.
    MainFormFlow flow(window, window, findRing);
    flow.firstShow(U',');
    flow.carryOver(U',');
    const Ring *ring = findRing("0077083A7");
    ASSERT_NE(ring, nullptr);
    // The carry-over has already written fields. Clearing the records leaves just what taking the
    // ring does, so the exact list of writes below can be compared.
    window.inputWrites.clear();
    window.told.clear();
    EXPECT_EQ(flow.ringMaterial(), nullptr);
    EXPECT_TRUE(flow.takeRing(*ring, U','));
    EXPECT_EQ(flow.ringMaterial(), ring);
    EXPECT_EQ(window.inputWrites, (std::vector<Control>{Control::Edit3, Control::Edit12, Control::Edit14, Control::Edit18}));
    EXPECT_EQ(window.get({Control::Edit3, Control::Edit12, Control::Edit14, Control::Edit18, Control::Edit15,
                          Control::Edit16}),
              (std::vector<std::string>{"39,88", "24,13", "14,48", "60", "222,222", "6,900"}));
    // The ring's calculation ran: N as the window computes it for μ 60; its
    // checks are told the ring and the converter's design still carried.
    EXPECT_EQ(window.texts[Control::Edit19], "50,453");
    EXPECT_EQ(flow.result(Control::Edit19).state, ResultState::Current);
    EXPECT_TRUE(window.reports.empty());
    const CheckContext context = flow.checkContext();
    EXPECT_EQ(context.ring.ring, ring);
    EXPECT_TRUE(context.ring.carried.has_value());

    // Another ring taken after it: its own texts and material.
    const Ring *other = findRing("0059586A2");
    ASSERT_NE(other, nullptr);
    // Taking a second ring must replace the first completely. If the old material stayed, the
    // checks would judge the new size with another ring's data.
    EXPECT_TRUE(flow.takeRing(*other, U','));
    EXPECT_EQ(flow.ringMaterial(), other);
    EXPECT_EQ(window.get({Control::Edit3, Control::Edit12, Control::Edit14, Control::Edit18}),
              (std::vector<std::string>{"34,29", "23,37", "8,89", "60"}));

    // The texts to write are prepared apart from the window, with the separator as an argument,
    // and in the same order as the writes above, so index 3 is the permeability.
    const RingTake take = ringTake(*ring, U'.');
    EXPECT_EQ(take.inputs[0].second, U"39.88");
    EXPECT_EQ(take.inputs[3].first, Quantity::Permeability);
    EXPECT_STREQ(take.partNumber, "0077083A7");
}

TEST(Picker, ARingThatDoesNotWorkAsksFirstNamingItsReason)
{
    PickerRequest request;
    request.inductance = 222.222e-6;
    request.current = 50;
    RingPicker picker(request);
    picker.setShowAll(true);
    ASSERT_GT(picker.rowCount(), 0u);
    // At 50 А no ring works, so the first of the shown rows is certain to be one that does not and
    // whose taking needs a question.
    const PickerRow &row = picker.row(0);
    const std::string asks = s(takeConfirmation(row));
    EXPECT_NE(asks.find(row.ring->partNumber), std::string::npos) << asks;
    EXPECT_NE(asks.find(problemWords(row.design.problem)), std::string::npos) << asks;

    RingPicker working(defaultRequest(true));
    ASSERT_GT(working.rowCount(), 0u);
    // An empty text means that there is nothing to ask, so a working ring can be taken at once.
    EXPECT_EQ(takeConfirmation(working.row(0)), U"");
}

}  // namespace
