// The main window's flow around the ring picker: the button's request, and
// taking a ring.
#include "form/flow.h"

#include "calc/calculation.h"

namespace voltrane::form {

void MainFormFlow::click(Control control, char32_t separator, const std::function<void()> &openAbout,
                         const std::function<void(const PickerRequest &)> &openPicker)
{
    if (control != Control::MainForm && control != Control::None && controlRow(control).handler == Handler::PickRing) {
        if (const std::optional<PickerRequest> request = pickerRequest(separator); request && openPicker)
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
        // L first: the first of them that fails is named.
        request.inductance = readField(Quantity::WantedInductance,
                                       fields_.fieldText(fieldOf(Quantity::WantedInductance)), separator);
        request.current = readField(Quantity::Current, fields_.fieldText(fieldOf(Quantity::Current)), separator);

        // The converter's design, while it is carried into the ring.
        request.carried = checkContext().ring.carried;
        return request;
    } catch (...) {
        boxText = currentErrorBoxText();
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
    // Known while D1, D2, h and μ hold the texts just written.
    setRingMaterial(ring.partNumber);
    return calculateToroid(separator);
}

}  // namespace voltrane::form
