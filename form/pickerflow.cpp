// The main window's flow around the ring picker: the button's request, and
// taking a ring.
#include "form/flow.h"

#include "calc/calcerror.h"
#include "calc/calculation.h"
#include "calc/fieldnumber.h"
#include "calc/stepmath.h"
#include "calc/text.h"

#include <cmath>
#include <exception>

namespace voltrane::form {

namespace {

// A field text through the grammar, divided by a unit factor, as the
// ring's calculation reads it.
double readDivided(const std::u32string &text, char32_t separator, Wide divisor)
{
    return stepmath::store(stepmath::div(parseFieldWide(text, separator), divisor));
}

}  // namespace

void MainFormFlow::click(Control control, char32_t separator, const std::function<void()> &openAbout,
                         const std::function<void(const PickerRequest &)> &openPicker)
{
    if (control != Control::MainForm && control != Control::None && controlRow(control).handler == Handler::PickRing) {
        if (const std::optional<PickerRequest> request = pickerRequest(separator))
            openPicker(*request);
        return;
    }
    click(control, separator, openAbout);
}

std::optional<PickerRequest> MainFormFlow::pickerRequest(char32_t separator) noexcept
{
    std::u32string boxText;
    try {
        PickerRequest request;
        request.separator = separator;
        const std::u32string lText = fields_.fieldText(fieldOf(Quantity::WantedInductance));
        const std::u32string iText = fields_.fieldText(fieldOf(Quantity::Current));
        request.inductance = readDivided(lText, separator, 1e6);  // µH -> H
        request.current = ParseFieldNumber(iText, separator);

        // The converter's design, while its results hold for its inputs and
        // its L and Ipeak are the ring's L and I as they stand.
        const auto current = [this](Quantity result) {
            return results_[static_cast<std::size_t>(result)].state == ResultState::Current;
        };
        const bool carried = current(Quantity::Inductance) && current(Quantity::Ipeak) &&
                             current(Quantity::Iripple) &&
                             results_[static_cast<std::size_t>(Quantity::Inductance)].text == lText &&
                             results_[static_cast<std::size_t>(Quantity::Ipeak)].text == iText;
        if (carried) {
            DesignValues values{};
            try {
                calcConverterWithValues([this](Quantity input) { return fields_.fieldText(fieldOf(input)); },
                                        separator, [](Quantity, const std::u32string &) {},
                                        [&values](Quantity q, double v) { values[static_cast<std::size_t>(q)] = v; });
            } catch (const CalcError &) {
                // The inputs read with another separator than the results were
                // written with: no design to carry.
            }
            const auto &f = values[static_cast<std::size_t>(Quantity::Frequency)];
            const auto &iripple = values[static_cast<std::size_t>(Quantity::Iripple)];
            const auto &iout = values[static_cast<std::size_t>(Quantity::IoutMax)];
            const auto &l = values[static_cast<std::size_t>(Quantity::Inductance)];
            if (f && iripple && iout && l) {
                CarriedDesign design;
                design.frequency = *f;
                design.iripple = *iripple;
                design.iout = *iout;
                design.rmsCurrent = std::sqrt(*iout * *iout + *iripple * *iripple / 12);
                design.inductance = *l;
                request.carried = design;
            }
        }
        return request;
    } catch (const CalcError &e) {
        try {
            boxText = errorBoxText(e);
        } catch (...) {
            boxText = U"Out of memory.";
        }
    } catch (const std::exception &e) {
        try {
            boxText = withFinalPeriod(fromUtf8(e.what()));
        } catch (...) {
            boxText = U"Out of memory.";
        }
    } catch (...) {
        boxText = U"Unknown error.";
    }
    reporter_.reportError(boxText, ReportTiming::Now);
    return std::nullopt;
}

bool MainFormFlow::takeRing(const Ring &ring, char32_t separator) noexcept
{
    try {
        const RingTake take = ringTake(ring, separator);
        for (const auto &[quantity, text] : take.inputs) {
            fields_.setInputText(fieldOf(quantity), text);
            inputEdited(fieldOf(quantity));  // whether or not the window tells it too
        }
    } catch (...) {
        return false;  // out of memory: the ring keeps its inputs
    }
    return calculateToroid(separator);
}

}  // namespace voltrane::form
