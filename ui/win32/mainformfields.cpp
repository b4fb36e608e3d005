#include "ui/win32/mainformfields.h"

#include "ui/win32/win32util.h"

namespace voltrane::win32 {

namespace {

std::size_t slot(form::Control control)
{
    return static_cast<std::size_t>(control);
}

}  // namespace

void MainFormFields::add(std::unique_ptr<InputField> field)
{
    const std::size_t at = slot(field->id());
    inputs_[at] = std::move(field);
}

void MainFormFields::add(std::unique_ptr<ResultField> field)
{
    const std::size_t at = slot(field->id());
    results_[at] = std::move(field);
}

void MainFormFields::addCarryOverButton(HWND button, const form::CarryOverState &state)
{
    carryOver_ = std::make_unique<CarryOverButton>(button, annotations_);
    carryOver_->show(state);
}

InputField *MainFormFields::input(form::Control field) const
{
    return slot(field) < inputs_.size() ? inputs_[slot(field)].get() : nullptr;
}

ResultField *MainFormFields::result(form::Control field) const
{
    return slot(field) < results_.size() ? results_[slot(field)].get() : nullptr;
}

void MainFormFields::addToolTips(const ToolTips &tips, const RECT &carryOverRect,
                                 const form::CarryOverState &carryOver)
{
    // The whole text of a result is also its tooltip; an input's tooltip is
    // its unit and range.
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (ResultField *field = result(row.id))
            field->addToolTips(tips.hover, tips.focus);
        else if (InputField *field = input(row.id))
            field->addToolTips(tips.hover, tips.focus);
    }
    if (carryOver_)
        carryOver_->addToolTip(tips.hover, carryOverRect, carryOver);
}

void MainFormFields::describe(const form::CarryOverState &carryOver)
{
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (const ResultField *field = result(row.id))
            describeResult(*field);
        else if (const InputField *field = input(row.id))
            annotations_.setDescription(field->edit(), utf16(field->view().description));
    }
    if (carryOver_)
        carryOver_->describe(carryOver);
}

void MainFormFields::describeResult(const ResultField &result)
{
    // A screen reader hears what the eye sees besides the text (the
    // accessible value has that): the checks' warnings and derived values,
    // or that the result is stale. Nothing for a current one without notes.
    annotations_.setDescription(result.edit(), utf16(result.view().description));
}

void MainFormFields::setDpi()
{
    for (const std::unique_ptr<ResultField> &field : results_)
        if (field)
            field->setDpi();
    for (const std::unique_ptr<InputField> &field : inputs_)
        if (field)
            field->setDpi();
}

HWND MainFormFields::toolAnchor(UINT_PTR tool) const
{
    for (const std::unique_ptr<ResultField> &field : results_)
        if (field && field->hasTool(tool))
            return field->edit();
    for (const std::unique_ptr<InputField> &field : inputs_)
        if (field && reinterpret_cast<UINT_PTR>(field->edit()) == tool)
            return field->edit();
    if (carryOver_ && reinterpret_cast<UINT_PTR>(carryOver_->button()) == tool)
        return carryOver_->button();
    return nullptr;
}

std::u32string MainFormFields::fieldText(form::Control field) const
{
    if (const ResultField *shown = result(field))
        return utf32(shown->heldText());
    if (const InputField *typed = input(field))
        return typed->text();
    return {};
}

form::ResultMetrics MainFormFields::resultMetrics(form::Control field) const
{
    const ResultField *shown = result(field);
    return shown ? shown->metrics() : form::ResultMetrics{};
}

void MainFormFields::showView(form::Control field, const form::ResultView &view)
{
    if (ResultField *shown = result(field)) {
        shown->showView(view);
        describeResult(*shown);
    }
}

void MainFormFields::setInputText(form::Control field, const std::u32string &text)
{
    // As typed: EN_CHANGE makes the group's results stale.
    if (InputField *typed = input(field))
        typed->write(text);
}

form::FieldMetrics MainFormFields::inputMetrics(form::Control field) const
{
    const InputField *typed = input(field);
    return typed ? typed->metrics() : form::FieldAccess::inputMetrics(field);
}

void MainFormFields::showInputView(form::Control field, const form::InputView &view)
{
    if (InputField *typed = input(field)) {
        typed->showView(view);
        // What a screen reader says of it: its unit and usual range, a cut
        // number whole.
        annotations_.setDescription(typed->edit(), utf16(view.description));
    }
}

void MainFormFields::showCarryOver(const form::CarryOverState &state)
{
    if (carryOver_)
        carryOver_->show(state);
}

}  // namespace voltrane::win32
