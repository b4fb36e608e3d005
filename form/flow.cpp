#include "form/flow.h"

#include "form/designsummary.h"

#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/checks.h"
#include "calc/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace voltrane::form {

namespace {

// The result a control shows, if it is a result field.
std::optional<Quantity> resultShownBy(Control field)
{
    // The window and None have no row in the table, so quantityOf would throw for them, and the
    // noexcept callers would end the program.
    if (field == Control::MainForm || field == Control::None)
        return std::nullopt;
    const std::optional<Quantity> quantity = quantityOf(field);
    return quantity && !isInput(*quantity) ? quantity : std::nullopt;
}

std::size_t slot(Quantity quantity) { return static_cast<std::size_t>(quantity); }

bool sameCarried(const CarriedDesign &a, const CarriedDesign &b)
{
    return a.frequency == b.frequency && a.iripple == b.iripple && a.iout == b.iout && a.rmsCurrent == b.rmsCurrent &&
           a.inductance == b.inductance;
}

// Whether two contexts tell a group's checks the same.
bool sameContext(const CheckContext &a, const CheckContext &b)
{
    const std::optional<CarriedDesign> &x = a.ring.carried, &y = b.ring.carried;
    return a.ring.ring == b.ring.ring && x.has_value() == y.has_value() && (!x || sameCarried(*x, *y));
}

// The ring's fields whose texts a known material is kept with.
constexpr std::array<Quantity, 4> kRingSize{Quantity::OuterDiameter, Quantity::InnerDiameter,
                                            Quantity::CoreHeight, Quantity::Permeability};

}  // namespace

MainFormFlow::MainFormFlow(FieldAccess &fields, ErrorReporter &reporter, RingLookup findRing)
    : fields_(fields),
      reporter_(reporter),
      findRing_(findRing),
      carryOver_(form::carryOverState([this](Quantity q) -> const ResultSlot & { return results_[slot(q)]; }))
{
}

bool MainFormFlow::run(const GroupRow &group, char32_t separator, ReportTiming timing) noexcept
{
    // What this run writes belongs to the inputs; whatever it does not
    // write no longer does (a result typed over stays the user's). The
    // fields are told once, when the run ends: a result's text, state and
    // notes come to its window in one view.
    std::array<bool, kQuantityCount> written{};
    std::array<std::u32string, kQuantityCount> texts{};
    // The exact values behind the texts, for the design checks: every input
    // read, and the results whose texts were written (a result's value is
    // told just before its text, which may still fail to format).
    DesignValues told{};
    const auto finish = [&] {
        for (Quantity input : group.inputs)
            inputValues_[slot(input)] = told[slot(input)];
        DesignValues checked = told;
        for (Quantity result : group.results)
            if (!written[slot(result)])
                checked[slot(result)].reset();
        std::vector<Finding> findings;
        try {
            const CheckContext context = checkContext();
            checkedWith_[static_cast<std::size_t>(group.group)] = context;
            findings = group.check(checked, context);
        } catch (...) {
            findings.clear();  // out of memory: the results stand without notes
        }
        if (group.group == Group::Toroid) {
            try {
                ringLosses_ = carriedLosses(findings, separator);
            } catch (...) {
                ringLosses_.clear();
            }
        }
        for (Quantity result : group.results) {
            ResultSlot &model = results_[slot(result)];
            if (written[slot(result)]) {
                model.text = std::move(texts[slot(result)]);
                model.state = ResultState::Current;
                model.value = checked[slot(result)];
                try {
                    model.notes = notesFor(result, findings, separator);
                } catch (...) {
                    model.notes = {};
                }
            } else {
                if (model.state == ResultState::Current)
                    model.state = ResultState::Stale;
                model.notes = {};
                model.value.reset();
            }
            update(result);
        }
        updateCarryOver();
        recheck();  // another group's context may have changed with these results
    };
    // The one place where a failed calculation is caught: the error box
    // shows it and the fields keep what the calculation wrote before.
    std::u32string boxText;
    separator_ = separator;
    try {
        // What the run reads is what each input held: a later change is an edit.
        group.calculate([this](Quantity input) { return *(inputTexts_[slot(input)] = fields_.fieldText(fieldOf(input))); },
                        separator,
                        [&](Quantity result, const std::u32string &text) {
                            texts[slot(result)] = text;
                            written[slot(result)] = true;
                        },
                        [&](Quantity quantity, double value) { told[slot(quantity)] = value; });
        finish();
        return true;
    } catch (...) {
        // A CalcError, or out of memory on an absurd paste: still shown, never past the event loop.
        boxText = currentErrorBoxText();
    }
    finish();
    reporter_.reportError(boxText, timing);
    return false;
}

bool MainFormFlow::calculate(Group group, char32_t separator) noexcept
{
    return run(groupRow(group), separator, ReportTiming::Now);
}

void MainFormFlow::firstShow(char32_t separator) noexcept
{
    for (const GroupRow &group : kGroups)
        if (!run(group, separator, ReportTiming::WhenShown))
            return;
}

void MainFormFlow::click(Control control, char32_t separator, const std::function<void()> &openAbout)
{
    if (control == Control::MainForm || control == Control::None)
        return;
    switch (controlRow(control).handler) {
    case Handler::Calculate:
        if (const std::optional<Group> group = groupRunBy(control))
            calculate(*group, separator);
        break;
    case Handler::CarryOver:
        carryOver(separator);
        break;
    case Handler::About:
        openAbout();
        break;
    case Handler::PickRing:  // opened by the overload that has the picker
    case Handler::None:
        break;
    }
}

void MainFormFlow::update(Quantity result, bool always) noexcept
{
    const std::size_t i = slot(result);
    const Control field = fieldOf(result);
    try {
        // A current result shows its text as the calculation wrote it; any
        // other shows what its field holds, however it came there (the
        // user's typing, or a text written before and left by a failed run).
        if (results_[i].state != ResultState::Current)
            results_[i].text = fields_.fieldText(field);
        ResultView view = makeResultView(results_[i], controlRow(field).align, fields_.resultMetrics(field));
        if (!always && handed_[i] && view == views_[i])
            return;
        views_[i] = std::move(view);
        handed_[i] = true;
    } catch (...) {
        return;  // out of memory, or a measure that failed: the field keeps what it shows
    }
    fields_.showView(field, views_[i]);
}

void MainFormFlow::updateInput(Quantity input, bool always) noexcept
{
    const std::size_t i = slot(input);
    const Control field = fieldOf(input);
    try {
        const std::u32string text = fields_.fieldText(field);
        // What the field holds the first time the flow looks: its text from
        // then on, until a change the window tells of.
        if (!inputTexts_[i])
            inputTexts_[i] = text;
        InputView view = makeInputView(field, text, fields_.inputMetrics(field));
        // `handed_` is the results' and the inputs' alike: one slot per quantity.
        if (!always && handed_[i] && view == inputViews_[i])
            return;
        inputViews_[i] = std::move(view);
        handed_[i] = true;
    } catch (...) {
        return;  // out of memory, or a measure that failed: the field keeps what it shows
    }
    fields_.showInputView(field, inputViews_[i]);
}

void MainFormFlow::inputEdited(Control field) noexcept
{
    if (field == Control::MainForm || field == Control::None)
        return;
    const std::optional<Quantity> input = quantityOf(field);
    if (!input || !isInput(*input))
        return;
    std::optional<std::u32string> &held = inputTexts_[slot(*input)];
    std::optional<std::u32string> text;
    try {
        text = fields_.fieldText(field);
    } catch (...) {
        // Out of memory: not known to hold the same text, so an edit.
    }
    if (text && held == text)
        return;  // the same text: no edit
    try {
        held = text;
    } catch (...) {
        held.reset();
    }
    // The known ring goes with the first edit of its size or μ to another text.
    const auto size = std::find(kRingSize.begin(), kRingSize.end(), *input);
    if (ring_ && size != kRingSize.end() &&
        (!text || *text != ringTexts_[static_cast<std::size_t>(size - kRingSize.begin())]))
        ring_ = nullptr;
    updateInput(*input);
    const std::optional<Group> group = groupOf(*input);
    if (!group)
        return;
    const GroupRow &row = groupRow(*group);
    for (Quantity q : row.inputs)
        inputValues_[slot(q)].reset();
    for (Quantity result : row.results) {
        ResultSlot &model = results_[slot(result)];
        // Stale or typed over already, as after the first key typed: its
        // view stays, and nothing is measured again for the next key.
        if (model.state != ResultState::Current && handed_[slot(result)])
            continue;
        if (model.state == ResultState::Current)
            model.state = ResultState::Stale;
        model.notes = {};
        model.value.reset();
        update(result);
    }
    updateCarryOver();
    recheck();
}

void MainFormFlow::resultEdited(Control field) noexcept
{
    const std::optional<Quantity> result = resultShownBy(field);
    if (!result)
        return;
    ResultSlot &model = results_[slot(*result)];
    try {
        if (fields_.fieldText(field) == model.text)
            return;  // what it held (as written, or as last typed): no edit
    } catch (...) {
        // Out of memory: not known to hold the same text, so an edit.
    }
    model.state = ResultState::TypedOver;  // its view takes the field's text
    model.notes = {};
    model.value.reset();
    update(*result);
    updateCarryOver();
    recheck();
}

void MainFormFlow::recheck() noexcept
{
    std::optional<CheckContext> now;
    try {
        now = checkContext();
    } catch (...) {
        return;  // out of memory: the notes stay as they are
    }
    for (const GroupRow &group : kGroups) {
        std::optional<CheckContext> &told = checkedWith_[static_cast<std::size_t>(group.group)];
        if (!told || sameContext(*told, *now))
            continue;
        // The values its checks had: the inputs read (kept while its results
        // may be current) and the results still current.
        DesignValues values{};
        bool anyCurrent = false, inputsKnown = true;
        for (Quantity input : group.inputs)
            inputsKnown = inputsKnown && (values[slot(input)] = inputValues_[slot(input)]).has_value();
        for (Quantity result : group.results)
            if (results_[slot(result)].state == ResultState::Current) {
                values[slot(result)] = results_[slot(result)].value;
                anyCurrent = true;
            }
        if (!inputsKnown || !anyCurrent || !separator_)
            continue;  // no current result to tell of: its next run checks it
        try {
            told = *now;
            const std::vector<Finding> findings = group.check(values, *now);
            if (group.group == Group::Toroid)
                ringLosses_ = carriedLosses(findings, *separator_);
            for (Quantity result : group.results) {
                ResultSlot &model = results_[slot(result)];
                if (model.state == ResultState::Current)
                    model.notes = notesFor(result, findings, *separator_);
            }
        } catch (...) {
            // Out of memory: the results stand without notes.
            for (Quantity result : group.results)
                results_[slot(result)].notes = {};
            if (group.group == Group::Toroid)
                ringLosses_.clear();
        }
        for (Quantity result : group.results)
            if (results_[slot(result)].state == ResultState::Current)
                update(result);
    }
}

void MainFormFlow::refit(Control field) noexcept
{
    if (const std::optional<Quantity> result = resultShownBy(field))
        update(*result);
    else if (field != Control::MainForm && field != Control::None && isInputField(field))
        updateInput(*quantityOf(field));
}

void MainFormFlow::refitAll() noexcept
{
    for (const GroupRow &group : kGroups) {
        for (Quantity result : group.results)
            update(result);
        for (Quantity input : group.inputs)
            updateInput(input);
    }
}

void MainFormFlow::rehandAll() noexcept
{
    for (const GroupRow &group : kGroups) {
        for (Quantity result : group.results)
            update(result, true);
        for (Quantity input : group.inputs)
            updateInput(input, true);
    }
}

bool MainFormFlow::carryOver(char32_t separator) noexcept
{
    if (!carryOver_.enabled)
        return false;
    try {
        // The texts as the calculation wrote them: a current result's.
        std::array<std::u32string, kCarried.size()> texts;
        for (std::size_t i = 0; i < kCarried.size(); ++i)
            texts[i] = results_[slot(kCarried[i].from)].text;
        for (std::size_t i = 0; i < kCarried.size(); ++i) {
            fields_.setInputText(fieldOf(kCarried[i].to), texts[i]);
            inputEdited(fieldOf(kCarried[i].to));  // whether or not the window tells it too
        }
    } catch (...) {
        return false;  // out of memory: the ring keeps its inputs
    }
    return calculateToroid(separator);
}

void MainFormFlow::updateCarryOver() noexcept
{
    try {
        const auto result = [this](Quantity q) -> const ResultSlot & { return results_[slot(q)]; };
        // The inputs are read once a calculation has told the separator
        // (the window's fields exist by then).
        CarryOverState state =
            separator_ ? form::carryOverState(
                             result, [this](Quantity input) { return fields_.fieldText(fieldOf(input)); }, *separator_)
                       : form::carryOverState(result);
        if (state == carryOver_)
            return;
        carryOver_ = std::move(state);
    } catch (...) {
        return;  // out of memory: the button keeps its state
    }
    fields_.showCarryOver(carryOver_);
}

bool MainFormFlow::setRingMaterial(const char *partNumber) noexcept
{
    const auto keep = [&]() -> const Ring * {
        const Ring *ring = findRing_ && partNumber ? findRing_(partNumber) : nullptr;
        if (!ring)
            return nullptr;
        try {
            for (std::size_t k = 0; k < kRingSize.size(); ++k)
                ringTexts_[k] = fields_.fieldText(fieldOf(kRingSize[k]));
        } catch (...) {
            return nullptr;  // out of memory: not kept
        }
        return ring;
    };
    ring_ = keep();
    recheck();  // kept or forgotten, the ring's checks are told of it
    return ring_ != nullptr;
}

CheckContext MainFormFlow::checkContext() const
{
    using Q = Quantity;
    CheckContext context;
    context.ring.ring = ring_;
    const auto current = [this](Q q) { return results_[slot(q)].state == ResultState::Current; };
    const auto value = [this](Q q) { return results_[slot(q)].value; };
    const std::optional<double> f = inputValues_[slot(Q::Frequency)], iout = inputValues_[slot(Q::IoutMax)];
    if (!current(Q::Iripple) || !current(Q::Ipeak) || !current(Q::Inductance) || !f || !iout)
        return context;
    for (const Carried &c : kCarried)
        if (fields_.fieldText(fieldOf(c.to)) != results_[slot(c.from)].text)
            return context;
    const double iripple = *value(Q::Iripple);
    context.ring.carried = CarriedDesign{*f, iripple, *iout, std::sqrt(*iout * *iout + iripple * iripple / 12),
                                         *value(Q::Inductance)};
    return context;
}

std::u32string MainFormFlow::designSummary() const
{
    // The losses belong to the ring's results as they were computed.
    const bool current = results_[slot(Quantity::Turns)].state == ResultState::Current;
    return form::designSummary([this](Quantity input) { return fields_.fieldText(fieldOf(input)); },
                               [this](Quantity q) -> const ResultSlot & { return results_[slot(q)]; },
                               {ring_, current ? ringLosses_ : std::u32string()});
}

const ResultSlot &MainFormFlow::result(Control field) const noexcept
{
    static const ResultSlot kNone;
    const std::optional<Quantity> shown = resultShownBy(field);
    return shown ? results_[slot(*shown)] : kNone;
}

const ResultView &MainFormFlow::view(Control field) const noexcept
{
    static const ResultView kNone;
    const std::optional<Quantity> shown = resultShownBy(field);
    return shown ? views_[slot(*shown)] : kNone;
}

const InputView &MainFormFlow::inputView(Control field) const noexcept
{
    static const InputView kNone;
    if (field == Control::MainForm || field == Control::None || !isInputField(field))
        return kNone;
    return inputViews_[slot(*quantityOf(field))];
}

std::u32string shortenInMiddle(const std::u32string &text, std::size_t limit)
{
    // A limit below 3 has no room for a character on each side of the ellipsis, so the text then
    // comes back whole.
    if (text.size() <= limit || limit < 3)
        return text;
    // With limit 100, 99 places remain beside the ellipsis: head is 49 + 1 = 50 and tail is 49.
    const std::size_t head = (limit - 1) / 2 + (limit - 1) % 2;
    const std::size_t tail = limit - 1 - head;
    return text.substr(0, head) + U'…' + text.substr(text.size() - tail);
}

std::u32string errorBoxText(const CalcError &error)
{
    // Exactly 100 characters are still echoed whole. A longer text is shortened before the message
    // is built around it, so the message keeps its own words.
    if (error.kind() == CalcError::Kind::InvalidNumber && error.fieldText().size() > kMaxEchoedFieldText) {
        return withFinalPeriod(
            fromUtf8(CalcError::invalidNumberMessage(shortenInMiddle(error.fieldText(), kMaxEchoedFieldText))));
    }
    return withFinalPeriod(fromUtf8(error.message()));
}

std::u32string currentErrorBoxText()
{
    try {
        throw;
    } catch (const CalcError &e) {
        try {
            return errorBoxText(e);
        } catch (...) {
            return U"Out of memory.";  // for the box text of a huge paste, say
        }
    } catch (const std::exception &e) {
        try {
            return withFinalPeriod(fromUtf8(e.what()));
        } catch (...) {
            return U"Out of memory.";
        }
    } catch (...) {
        return U"Unknown error.";
    }
}

std::u32string withFinalPeriod(std::u32string message)
{
    // A final "!" (U+0021) or ")" (U+0029) lies below "." (U+002E) and gets no period, while
    // letters, digits and "?" do. The empty test must come first, since back() needs a character.
    if (!message.empty() && message.back() > U'.')
        message += U'.';
    return message;
}

}  // namespace voltrane::form
