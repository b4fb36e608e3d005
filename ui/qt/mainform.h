#pragma once

#include "calculation.h"
#include "mainformcontrols.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace voltrane {

// The program's working window: the step-down converter on the left, the
// toroidal inductor with its core picture on the right, the About button.
//
// Flow: the constructor (FormCreate) builds the controls from the control
// table and writes the default texts, the fractional ones with the current
// decimal separator. The first show (FormShow) fills both result groups: the
// converter, then the inductor if the converter succeeded. Each Calculate
// button runs its calculation again. A calculation reads its six input
// fields; the core hands over each result as soon as it is computed, and the
// window writes it into its field. runCalculation() is the one place that
// catches a failed step and shows it with ReportError(); the fields keep
// whatever the calculation wrote before it failed.
class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Where the decimal separator comes from: the user's numeric locale by
    // default; asked at start and whenever Qt reports a locale change.
    using SeparatorSource = std::function<char32_t()>;

    explicit TMainForm(SeparatorSource separatorSource = systemDecimalSeparator,
                       QWidget *parent = nullptr);

    static char32_t systemDecimalSeparator();
    char32_t decimalSeparator() const { return separator_; }

    void BtnCalcConverterClick();
    void BtnCalcToroidClick();
    void BtnAboutClick();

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
    using GroupBoxWidget = QGroupBox;
    using LabelWidget = QLabel;
    using EditWidget = QLineEdit;
    using ButtonWidget = QPushButton;
    using PictureWidget = QLabel;

    enum class Report { Now, AfterShow };

    void FormShow();
    // The keystroke filter of the input fields; true when the key is swallowed.
    bool Edit4KeyPress(QLineEdit *edit, QKeyEvent *event);
    // The two calculations on the fields' texts; false when a step failed.
    bool runConverter(Report report);
    bool runToroid(Report report);
    // Runs one calculation, writing each result into its field. Returns false
    // when a step failed, after reporting it.
    bool runCalculation(const std::function<void(const ResultSink &)> &calculation, Report report);
    void writeResult(std::string_view field, const std::u32string &text);
    std::u32string fieldText(const QLineEdit *edit) const;
    void loadPicture();

    SeparatorSource separatorSource_;
    char32_t separator_ = U'.';
    bool shown_ = false;
    bool painted_ = false;
    QHash<QString, QLineEdit *> edits_;

#define VOLTRANE_DECLARE_CONTROL(kind, name, ...) kind##Widget *name = nullptr;
    VOLTRANE_MAIN_FORM_CONTROLS(VOLTRANE_DECLARE_CONTROL)
#undef VOLTRANE_DECLARE_CONTROL
};

}  // namespace voltrane
