#pragma once

#include "form/flow.h"
#include "form/mainformtable.h"
#include "ui/win32/annotations.h"
#include "ui/win32/carryoverbutton.h"
#include "ui/win32/inputfield.h"
#include "ui/win32/resultfield.h"
#include "ui/win32/tooltips.h"

#include <windows.h>

#include <array>
#include <memory>
#include <string>

// The main window's fields as the calculation flow reads and writes them
// (form::FieldAccess): an InputField per input, a ResultField per result,
// and the carry-over button. The window makes the controls and hands each
// here as it is made; a field's view, an input's or a result's, comes to
// it with its description for screen readers.
namespace voltrane::win32 {

class MainFormFields final : public form::FieldAccess {
public:
    // `annotations`: the window's, which outlive the fields.
    explicit MainFormFields(Annotations &annotations) : annotations_(annotations) {}

    void add(std::unique_ptr<InputField> field);
    void add(std::unique_ptr<ResultField> field);
    // The button, shown disabled until the flow's first run tells otherwise.
    void addCarryOverButton(HWND button, const form::CarryOverState &state);

    // The field of a control of the table, if it is one of its kind.
    InputField *input(form::Control field) const;
    ResultField *result(form::Control field) const;
    CarryOverButton &carryOverButton() const { return *carryOver_; }

    // Once the window has been painted: each field's tooltips in the
    // table's order, then the button's over its rectangle in the window.
    void addToolTips(const ToolTips &tips, const RECT &carryOverRect, const form::CarryOverState &carryOver);
    // Once the annotations have started: what the fields said before (the
    // inputs' units, the first run's notes, or that results are stale), and
    // the button.
    void describe(const form::CarryOverState &carryOver);
    // A new density (the window's fonts are at it already): each field at
    // the design size until the flow fits it again.
    void setDpi();
    // The window a tool of the hover tooltip tells of, beside which its
    // tooltip stands: a field (for its own tool or its mark's), the
    // carry-over button; null for another tool.
    HWND toolAnchor(UINT_PTR tool) const;

    // form::FieldAccess
    std::u32string fieldText(form::Control field) const override;
    form::ResultMetrics resultMetrics(form::Control field) const override;
    void showView(form::Control field, const form::ResultView &view) override;
    void setInputText(form::Control field, const std::u32string &text) override;
    form::FieldMetrics inputMetrics(form::Control field) const override;
    void showInputView(form::Control field, const form::InputView &view) override;
    void showCarryOver(const form::CarryOverState &state) override;

private:
    // A result's accessible description: what the eye sees besides the text.
    void describeResult(const ResultField &result);

    Annotations &annotations_;
    std::array<std::unique_ptr<InputField>, form::kControlSlots> inputs_{};
    std::array<std::unique_ptr<ResultField>, form::kControlSlots> results_{};
    std::unique_ptr<CarryOverButton> carryOver_;
};

}  // namespace voltrane::win32
