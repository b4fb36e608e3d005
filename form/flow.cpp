#include "form/flow.h"

#include "form/designsummary.h"

#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/checks.h"
#include "calc/text.h"

#include <algorithm>
#include <array>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace voltrane::form {

namespace {

// The result a control shows, if it is a result field.
std::optional<Quantity> resultShownBy(Control field)
{
    if (field == Control::MainForm || field == Control::None)
        return std::nullopt;
    const std::optional<Quantity> quantity = quantityOf(field);
    return quantity && !isInput(*quantity) ? quantity : std::nullopt;
}

}  // namespace

template <typename Calculation, typename Checks, typename Results>
bool MainFormFlow::run(Calculation calculation, Checks checks, const Results &results, char32_t separator,
                       ReportTiming timing) noexcept
{
    // What this run writes belongs to the inputs; whatever it does not
    // write no longer does (a result typed over stays the user's). The
    // fields are told once, when the run ends: a result's text, state and
    // notes come to its window in one view.
    std::array<bool, kQuantityCount> written{};
    std::array<std::u32string, kQuantityCount> texts{};
    // The carry-over reads the converter's texts with the separator they
    // were written with.
    if (std::find(results.begin(), results.end(), Quantity::Inductance) != results.end())
        writtenWith_ = separator;
    // The exact values behind the texts, for the design checks: every input
    // read, and the results whose texts were written (a result's value is
    // told just before its text, which may still fail to format).
    DesignValues told{};
    const auto finish = [&] {
        DesignValues checked = told;
        for (Quantity result : results)
            if (!written[static_cast<std::size_t>(result)])
                checked[static_cast<std::size_t>(result)].reset();
        std::vector<Finding> findings;
        try {
            findings = checks(checked);
        } catch (...) {
            findings.clear();  // out of memory: the results stand without notes
        }
        for (Quantity result : results) {
            const std::size_t i = static_cast<std::size_t>(result);
            ResultSlot &slot = results_[i];
            if (written[i]) {
                slot.text = std::move(texts[i]);
                slot.state = ResultState::Current;
                try {
                    slot.notes = notesFor(result, findings, separator);
                } catch (...) {
                    slot.notes = {};
                }
            } else {
                if (slot.state == ResultState::Current)
                    slot.state = ResultState::Stale;
                slot.notes = {};
            }
            update(result, written[i]);
        }
        updateCarryOver();
    };
    // The one place where a failed calculation is caught: the error box
    // shows it and the fields keep what the calculation wrote before.
    std::u32string boxText;
    try {
        calculation([this](Quantity input) { return fields_.fieldText(fieldOf(input)); }, separator,
                    [&](Quantity result, const std::u32string &text) {
                        texts[static_cast<std::size_t>(result)] = text;
                        written[static_cast<std::size_t>(result)] = true;
                    },
                    [&](Quantity quantity, double value) { told[static_cast<std::size_t>(quantity)] = value; });
        finish();
        return true;
    } catch (const CalcError &e) {
        try {
            boxText = errorBoxText(e);
        } catch (...) {
            boxText = U"Out of memory.";  // for the box text of a huge paste, say
        }
    } catch (const std::exception &e) {
        // Out of memory on an absurd paste, say: still shown, never past the event loop.
        try {
            boxText = withFinalPeriod(fromUtf8(e.what()));
        } catch (...) {
            boxText = U"Out of memory.";
        }
    } catch (...) {
        boxText = U"Unknown error.";
    }
    finish();
    reporter_.reportError(boxText, timing);
    return false;
}

bool MainFormFlow::calculateConverter(char32_t separator) noexcept
{
    return run(calcConverterWithValues, checkConverter, kConverterResults, separator, ReportTiming::Now);
}

bool MainFormFlow::calculateToroid(char32_t separator) noexcept
{
    return run(calcToroidWithValues, checkToroid, kToroidResults, separator, ReportTiming::Now);
}

void MainFormFlow::firstShow(char32_t separator) noexcept
{
    if (run(calcConverterWithValues, checkConverter, kConverterResults, separator, ReportTiming::WhenShown))
        run(calcToroidWithValues, checkToroid, kToroidResults, separator, ReportTiming::WhenShown);
}

void MainFormFlow::click(Control control, char32_t separator, const std::function<void()> &openAbout)
{
    if (control == Control::MainForm || control == Control::None)
        return;
    switch (controlRow(control).handler) {
    case Handler::CalcConverter:
        calculateConverter(separator);
        break;
    case Handler::CalcToroid:
        calculateToroid(separator);
        break;
    case Handler::CarryOver:
        carryOver(separator);
        break;
    case Handler::About:
        openAbout();
        break;
    case Handler::PickRing:  // opened by the overload that has the picker
    case Handler::KeyFilter:
    case Handler::None:
        break;
    }
}

MainFormFlow::ResultSlot *MainFormFlow::slotOf(Control field) noexcept
{
    const std::optional<Quantity> result = resultShownBy(field);
    return result ? &results_[static_cast<std::size_t>(*result)] : nullptr;
}

void MainFormFlow::update(Quantity result, bool written) noexcept
{
    ResultSlot &slot = results_[static_cast<std::size_t>(result)];
    const Control field = fieldOf(result);
    try {
        // The one text the flow gives a field is a calculation's; otherwise
        // the view shows what the field holds, however it came there.
        if (!written)
            slot.text = fields_.fieldText(field);
        ResultView view = makeResultView(slot.text, slot.state, slot.focused, slot.notes, controlRow(field).align,
                                         fields_.resultMetrics(field));
        if (slot.handed && view == slot.view)
            return;
        slot.view = std::move(view);
        slot.handed = true;
    } catch (...) {
        return;  // out of memory, or a measure that failed: the field keeps what it shows
    }
    fields_.showView(field, slot.view);
}

void MainFormFlow::inputEdited(Control field) noexcept
{
    if (field == Control::MainForm || field == Control::None)
        return;
    const std::optional<Quantity> input = quantityOf(field);
    if (!input || !isInput(*input))
        return;
    const auto makeStale = [this](const auto &group) {
        for (Quantity result : group) {
            ResultSlot &slot = results_[static_cast<std::size_t>(result)];
            // Stale or typed over already, as after the first key typed: its
            // view stays, and nothing is measured again for the next key.
            if (slot.state != ResultState::Current && slot.handed)
                continue;
            if (slot.state == ResultState::Current)
                slot.state = ResultState::Stale;
            slot.notes = {};
            update(result);
        }
    };
    const auto inGroup = [&](const auto &inputs) {
        return std::find(inputs.begin(), inputs.end(), *input) != inputs.end();
    };
    if (inGroup(kConverterInputs)) {
        makeStale(kConverterResults);
        updateCarryOver();
    } else if (inGroup(kToroidInputs))
        makeStale(kToroidResults);
}

void MainFormFlow::resultEdited(Control field) noexcept
{
    ResultSlot *slot = slotOf(field);
    if (!slot)
        return;
    slot->state = ResultState::TypedOver;
    slot->notes = {};
    update(*quantityOf(field));
    updateCarryOver();
}

void MainFormFlow::resultFocusChanged(Control field, bool focused) noexcept
{
    ResultSlot *slot = slotOf(field);
    if (!slot)
        return;
    slot->focused = focused;
    update(*quantityOf(field));
}

void MainFormFlow::refit(Control field) noexcept
{
    if (slotOf(field))
        update(*quantityOf(field));
}

void MainFormFlow::refitAll() noexcept
{
    for (std::size_t i = 0; i < kQuantityCount; ++i)
        if (!isInput(static_cast<Quantity>(i)))
            update(static_cast<Quantity>(i));
}

bool MainFormFlow::carryOver(char32_t separator) noexcept
{
    if (!carryOver_.enabled)
        return false;
    try {
        std::array<std::u32string, kCarried.size()> texts;
        for (std::size_t i = 0; i < kCarried.size(); ++i)
            texts[i] = results_[static_cast<std::size_t>(kCarried[i].from)].text;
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
        std::array<CarriedResult, kCarried.size()> carried;
        for (std::size_t i = 0; i < kCarried.size(); ++i) {
            const ResultSlot &slot = results_[static_cast<std::size_t>(kCarried[i].from)];
            carried[i] = {slot.text, slot.state, slot.notes.invalid};
        }
        CarryOverState state = form::carryOverState(carried, writtenWith_);
        if (state == carryOver_)
            return;
        carryOver_ = std::move(state);
    } catch (...) {
        return;  // out of memory: the button keeps its state
    }
    fields_.showCarryOver(carryOver_);
}

std::u32string MainFormFlow::designSummary() const
{
    return form::designSummary([this](Control field) { return fields_.fieldText(field); },
                               [this](Control field) {
                                   const ResultView &shown = view(field);
                                   return SummaryResult{shown.text, shown.state, shown.notes};
                               });
}

const ResultView &MainFormFlow::view(Control field) const noexcept
{
    static const ResultView kNone;
    const std::optional<Quantity> result = resultShownBy(field);
    return result ? results_[static_cast<std::size_t>(*result)].view : kNone;
}

std::u32string shortenInMiddle(const std::u32string &text, std::size_t limit)
{
    if (text.size() <= limit || limit < 3)
        return text;
    const std::size_t head = (limit - 1) / 2 + (limit - 1) % 2;
    const std::size_t tail = limit - 1 - head;
    return text.substr(0, head) + U'…' + text.substr(text.size() - tail);
}

std::u32string errorBoxText(const CalcError &error)
{
    if (error.kind() == CalcError::Kind::InvalidNumber && error.fieldText().size() > kMaxEchoedFieldText) {
        return withFinalPeriod(
            fromUtf8(CalcError::invalidNumberMessage(shortenInMiddle(error.fieldText(), kMaxEchoedFieldText))));
    }
    return withFinalPeriod(fromUtf8(error.message()));
}

std::u32string withFinalPeriod(std::u32string message)
{
    if (!message.empty() && message.back() > U'.')
        message += U'.';
    return message;
}

}  // namespace voltrane::form
