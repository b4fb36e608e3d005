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
    // write no longer does. Each result is told once, not stale first and
    // then current again.
    std::array<bool, kQuantityCount> written{};
    writtenWith_ = separator;
    const auto markUnwritten = [&] {
        for (Quantity result : results)
            if (!written[static_cast<std::size_t>(result)])
                setStale(result, true);
    };
    // The exact values behind the texts, for the design checks: every input
    // read, and the results whose texts were written (a result's value is
    // told just before its text, which may still fail to format).
    DesignValues told{};
    const auto tellNotes = [&] {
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
            if (!written[static_cast<std::size_t>(result)])
                continue;
            try {
                setNotes(result, notesFor(result, findings, separator));
            } catch (...) {
                setNotes(result, {});
            }
        }
    };
    // The one place where a failed calculation is caught: the error box
    // shows it and the fields keep what the calculation wrote before.
    std::u32string boxText;
    try {
        calculation([this](Quantity input) { return fields_.fieldText(fieldOf(input)); }, separator,
                    [&](Quantity result, const std::u32string &text) {
                        fields_.showResult(fieldOf(result), text);
                        written[static_cast<std::size_t>(result)] = true;
                        setStale(result, false);
                    },
                    [&](Quantity quantity, double value) { told[static_cast<std::size_t>(quantity)] = value; });
        markUnwritten();
        tellNotes();
        updateCarryOver();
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
    markUnwritten();
    tellNotes();
    updateCarryOver();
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
    case Handler::KeyFilter:
    case Handler::None:
        break;
    }
}

bool MainFormFlow::carryOver(char32_t separator) noexcept
{
    if (!carryOver_.enabled)
        return false;
    try {
        std::array<std::u32string, kCarried.size()> texts;
        for (std::size_t i = 0; i < kCarried.size(); ++i)
            texts[i] = fields_.fieldText(fieldOf(kCarried[i].from));
        for (std::size_t i = 0; i < kCarried.size(); ++i) {
            fields_.setInputText(fieldOf(kCarried[i].to), texts[i]);
            inputEdited(fieldOf(kCarried[i].to));  // whether or not the window tells it too
        }
    } catch (...) {
        return false;  // out of memory: the ring keeps its inputs
    }
    return calculateToroid(separator);
}

ResultState MainFormFlow::resultState(Control field) const noexcept
{
    return isStale(field) ? ResultState::Stale : ResultState::Current;
}

void MainFormFlow::updateCarryOver() noexcept
{
    try {
        std::array<CarriedResult, kCarried.size()> results;
        for (std::size_t i = 0; i < kCarried.size(); ++i) {
            const Control field = fieldOf(kCarried[i].from);
            results[i] = {fields_.fieldText(field), resultState(field), notes(field).invalid};
        }
        CarryOverState state = form::carryOverState(results, writtenWith_);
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
                                   return SummaryResult{fields_.fieldText(field), resultState(field), notes(field)};
                               });
}

void MainFormFlow::setStale(Quantity result, bool stale) noexcept
{
    bool &current = stale_[static_cast<std::size_t>(result)];
    if (current == stale)
        return;
    current = stale;
    fields_.showStale(fieldOf(result), stale);
    if (stale)
        setNotes(result, {});
}

void MainFormFlow::setNotes(Quantity result, ResultNotes notes) noexcept
{
    ResultNotes &current = notes_[static_cast<std::size_t>(result)];
    if (current == notes)
        return;
    current = std::move(notes);
    fields_.showNotes(fieldOf(result), current);
}

void MainFormFlow::resultEdited(Control field) noexcept
{
    if (const std::optional<Quantity> result = resultShownBy(field))
        setStale(*result, true);
    updateCarryOver();
}

const ResultNotes &MainFormFlow::notes(Control field) const noexcept
{
    static const ResultNotes kNone;
    const std::optional<Quantity> result = resultShownBy(field);
    return result ? notes_[static_cast<std::size_t>(*result)] : kNone;
}

void MainFormFlow::inputEdited(Control field) noexcept
{
    if (field == Control::MainForm || field == Control::None)
        return;
    const std::optional<Quantity> input = quantityOf(field);
    if (!input || !isInput(*input))
        return;
    const auto inGroup = [&](const auto &inputs) {
        return std::find(inputs.begin(), inputs.end(), *input) != inputs.end();
    };
    if (inGroup(kConverterInputs)) {
        for (Quantity result : kConverterResults)
            setStale(result, true);
        updateCarryOver();
    } else if (inGroup(kToroidInputs)) {
        for (Quantity result : kToroidResults)
            setStale(result, true);
    }
}

bool MainFormFlow::isStale(Control field) const noexcept
{
    const std::optional<Quantity> result = resultShownBy(field);
    return result && stale_[static_cast<std::size_t>(*result)];
}

std::u32string resultToolTip(const std::u32string &text, bool stale)
{
    if (!stale)
        return text;
    const std::u32string note = fromUtf8(kStaleNote);
    return text.empty() ? note : text + U'\n' + note;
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
