#pragma once

#include "form/flow.h"
#include "form/mainformtable.h"

#include <QWidget>

#include <array>
#include <functional>

class QFocusEvent;
class QImage;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPushButton;

namespace voltrane::qt {

class FittedField;
class InputField;
class ResultField;

// The program's working window on Qt Widgets: the step-down converter on the
// left, the toroidal inductor with its core picture on the right, the About
// button. Everything the window is and does is declared in the form layer;
// this class draws it and forwards events there.
//
// Flow: the constructor (FormCreate) builds a widget for each row of the
// control table, named by it, and writes the default texts with the current
// decimal separator. The first show (FormShow) runs the flow's first-show
// calculations. Each Calculate button runs its calculation again through the
// flow, which reads the fields, catches a failed step and hands each result
// field its view (resultfield.h draws it); this window shows the error box
// it asks for. Every change of a field's text and size goes to the flow,
// which decides whether it was an edit (another text) and hands the field
// its new view: a result field's (resultfield.h) and an input field's
// (inputfield.h), each drawn from it while not focused; the focus is the
// field's own (the view says what each needs). The window cannot be made
// smaller than its designed client area.
class TMainForm : public QWidget, public form::FieldAccess, public form::ErrorReporter {
    Q_OBJECT

public:
    // Where the decimal separator comes from: the user's numeric locale by
    // default; asked at start and whenever Qt reports a locale change.
    using SeparatorSource = std::function<char32_t()>;

    explicit TMainForm(SeparatorSource separatorSource = systemDecimalSeparator, QWidget *parent = nullptr);

    static char32_t systemDecimalSeparator();
    char32_t decimalSeparator() const { return separator_; }

    // The window's flow, for what it keeps beside the fields (the ring's
    // known material).
    const form::MainFormFlow &flow() const { return flow_; }

    // The control of the table, as a widget of this window.
    QWidget *control(form::Control control) const { return widgets_[static_cast<std::size_t>(control)]; }

    // BtnAbout's handler: the About window, modal. Every button's click goes
    // through the flow's dispatch by the table's Handler column, which runs
    // a calculation itself and calls this for the About window.
    void BtnAboutClick();
    // BtnPickRing's handler, called by the flow with the ring group's L and
    // I: the ring picker, modal; the ring taken, if any, goes to the flow
    // once the picker has closed.
    void BtnPickRingClick(const form::PickerRequest &request);

    // form::FieldAccess and form::ErrorReporter
    std::u32string fieldText(form::Control field) const override;
    form::ResultMetrics resultMetrics(form::Control field) const override;
    void showView(form::Control field, const form::ResultView &view) override;
    void reportError(const std::u32string &boxText, form::ReportTiming timing) override;
    void setInputText(form::Control field, const std::u32string &text) override;
    form::FieldMetrics inputMetrics(form::Control field) const override;
    void showInputView(form::Control field, const form::InputView &view) override;
    void showCarryOver(const form::CarryOverState &state) override;

    // «Копировать расчёт» and Ctrl+Shift+C: the design as text on the clipboard.
    void copyDesign();

signals:
    // The window has been painted for the first time: work that the user
    // need not wait for can start.
    void firstPainted();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();  // the first show: both calculations
    // The keystroke filter of every input field; true when the key is swallowed.
    bool Edit4KeyPress(QLineEdit *edit, QKeyEvent *event);
    // Enter presses a focused button as Space does; true when it did.
    bool buttonKeyPress(QPushButton *button, QKeyEvent *event);
    // A field that gets the focus from the keyboard or from its window
    // becoming active is ready to be typed over.
    void fieldFocusIn(QLineEdit *field, const QFocusEvent *event);
    // The context menu of an edit field: the standard items (an input's
    // without the shortcut hints the key filter does not honour there), then
    // «Копировать расчёт». From the pointer, the Menu key or Shift+F10.
    void showFieldContextMenu(QLineEdit *field, const QPoint &globalPos);
    form::Control controlOf(const QObject *object) const;
    bool isInputField(const QObject *object) const;
    QWidget *createControl(const form::ControlRow &row);
    QLineEdit *edit(form::Control field) const;
    ResultField *resultField(form::Control field) const;
    InputField *inputField(form::Control field) const;
    void loadPicture(const QImage &picture);

    SeparatorSource separatorSource_;
    char32_t separator_ = U'.';
    // The catalogue's lookup: a ring taken from the picker lends the ring
    // group its material.
    form::MainFormFlow flow_{*this, *this, &findRing};
    bool shown_ = false;
    bool painted_ = false;
    std::array<QWidget *, form::kControlSlots> widgets_{};
};

}  // namespace voltrane::qt
