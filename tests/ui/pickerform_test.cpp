/*
 * Drives the ring picker dialog with real clicks and keys over a shown main window, and compares
 * what its widgets show with what the form layer's tables and functions give for the same request.
 * Most tests build a window, let it settle and hand a lambda to withPicker, which opens the modal
 * picker from its button and runs the lambda inside the picker's event loop. The picker is gone
 * once that call returns, so facts needed later are copied to locals and checked afterwards. Two
 * tests build the picker directly and show it without blocking, to watch its first paint and its
 * destruction. After the picker closes, the checks turn to the main window's fields and its flow.
 */
#include "ui/qt/curvewidget.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/mainform.h"
#include "ui/qt/pickerform.h"

#include "form/flow.h"
#include "form/picker.h"
#include "form/pickerformtable.h"
#include "form/resultview.h"
#include "form/ringcurve.h"
#include "identity/identity.h"

#include "modalcatcher.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

using voltrane::Quantity;
using voltrane::qt::CurveWidget;
using voltrane::qt::RingList;
using voltrane::qt::TMainForm;
using voltrane::qt::TPickerForm;
namespace form = voltrane::form;
using form::PickerColumn;
using form::PickerControl;

namespace {

// The form layer gives texts as UTF-32 or as UTF-8; these two overloads bring both to QString, so
// that comparisons and widget texts share one type.
QString qt(const std::u32string &text) { return QString::fromStdU32String(text); }
QString qt(const char *utf8) { return QString::fromUtf8(utf8); }

// Finds the edit by the object name the form tables give for the quantity. QVERIFY expands to a
// plain return and cannot stand in a function that returns a value, so a missing field ends the
// program through qFatal and callers may dereference the result.
QLineEdit *field(const QWidget &window, Quantity quantity)
{
    auto *e = window.findChild<QLineEdit *>(qt(form::controlName(form::fieldOf(quantity))));
    if (!e)
        qFatal("no field for a quantity");
    return e;
}

// Gives null when the window has no push button of that name, unlike field and control, so a test
// that wants an ordinary failure checks the result first.
QPushButton *button(const QWidget &window, const char *name)
{
    return window.findChild<QPushButton *>(QString::fromLatin1(name));
}

// Finds a picker control by its table name. findChild also filters by type, so naming a wrong
// Widget fails just as a missing control does; with the default QWidget any control matches, which
// is enough for geometry and enabled state.
template <typename Widget = QWidget>
Widget *control(const TPickerForm &picker, PickerControl c)
{
    auto *w = picker.findChild<Widget *>(QString::fromLatin1(form::pickerControlName(c)));
    if (!w)
        qFatal("no picker control %s", form::pickerControlName(c));
    return w;
}

RingList *list(const TPickerForm &picker) { return control<RingList>(picker, PickerControl::LvPickerRings); }

// Every input and result of the window, to tell that nothing changed.
QStringList allFields(const QWidget &window)
{
    QStringList out;
    // The order is that of the table, so two snapshots of the same window can be compared element
    // by element.
    for (const form::ControlRow &row : form::mainFormControls())
        if (row.kind == form::ControlKind::Edit)
            out << window.findChild<QLineEdit *>(QString::fromLatin1(row.name))->text();
    return out;
}

// Outer diameter, inner diameter, height, permeability: expected lists must be written in this
// order.
QStringList ringInputs(const QWidget &window)
{
    return {field(window, Quantity::OuterDiameter)->text(), field(window, Quantity::InnerDiameter)->text(),
            field(window, Quantity::CoreHeight)->text(), field(window, Quantity::Permeability)->text()};
}

// Key clicks and QApplication::focusWidget() depend on the active window, and activateWindow() is
// just a request to the window system; hence the explicit setting and the wait. A failure here
// returns from this helper alone: the test is marked failed but its caller goes on.
void activate(QWidget &window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// The main window shown with its first calculations done and active.
void showAndSettle(TMainForm &window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A modal box still open would swallow the clicks that follow, so events are processed until
    // none is left.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    activate(window);
}

// Clicks the picker's button and runs `work` on the picker once it is shown
// modally; whatever `work` leaves open, the catcher closes. Returns whether
// a picker was shown.
bool withPicker(TMainForm &window, ModalCatcher &catcher, const std::function<void(TPickerForm &)> &work)
{
    bool shown = false;
    // Called by the catcher while the click below is still waiting on the modal window, so the
    // captured locals are alive.
    catcher.handle = [&](QWidget *w) {
        auto *picker = qobject_cast<TPickerForm *>(w);
        // Any other modal window is closed without failing the test: withPicker then returns false
        // and the caller learns from catcher.seen what came instead.
        if (!picker) {
            w->close();
            return;
        }
        // Set before the waits and before `work`, so true means that a picker came up, not that
        // `work` reached its end. A QVERIFY that fails inside `work` returns from that lambda
        // only; the code after withPicker still runs, with the test already marked failed.
        shown = true;
        activate(*picker);
        // The rings, judged by the window itself after its first paint.
        QTRY_VERIFY(picker->judged());
        work(*picker);
    };
    // Does not return until the modal window has closed, with the handler run in between. After it
    // `shown` is final, and so is whatever `work` stored for its caller.
    QTest::mouseClick(button(window, "BtnPickRing"), Qt::LeftButton);
    return shown;
}

// Answers the next message box that opens while an action of a test runs
// (the catcher's own poll is busy with the picker meanwhile).
class BoxAnswer : public QObject {
public:
    // Polls every 10 ms for a visible modal message box. It must be created before the action that
    // opens the box, because that action blocks until the box is closed; the timer is a member, so
    // the polling ends with the object.
    explicit BoxAnswer(std::function<void(QMessageBox &)> answer) : answer_(std::move(answer))
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || box == last_)
                return;
            // Remembered before answer_ runs, so that a tick arriving from an event loop inside
            // the answer, or while the box is still closing, does not answer the same box twice.
            last_ = box;
            ++answered;
            answer_(*box);
            // A box the answer left open is rejected, since otherwise the blocked action would not
            // return and the test would hang.
            if (box->isVisible())
                box->reject();
        });
        timer_.start();
    }
    // Lets a test check how many boxes came: one for each attempt to take a failing ring, for
    // instance.
    int answered = 0;

private:
    std::function<void(QMessageBox &)> answer_;
    QTimer timer_;
    // Becomes null when the box is destroyed, so a later box that happens to get the same address
    // still counts as a new one.
    QPointer<QMessageBox> last_;
};

// The list as the view shows it: the texts of one column, row by row.
QStringList columnTexts(const TPickerForm &picker, PickerColumn column)
{
    const QAbstractItemModel *model = list(picker)->model();
    QStringList out;
    // The model's column number is the PickerColumn value itself, which is why the enum is cast
    // without a lookup.
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, static_cast<int>(column)).data().toString();
    return out;
}

// The counterpart of columnTexts, read from the picker's own rows instead of the view's model.
// Comparing the two shows that the view follows the picker's filter, ranking and sort.
QStringList pickerTexts(const form::RingPicker &picker, PickerColumn column)
{
    QStringList out;
    for (std::size_t r = 0; r < picker.rowCount(); ++r)
        out << qt(picker.row(r).cell(column).text);
    return out;
}

// 222,222 мкГн at 6,9 А, not carried.
form::PickerRequest typedDesign()
{
    // In henries and amperes, the units a request is in. The fields not set here stay as the
    // struct makes them, with no design carried.
    form::PickerRequest request;
    request.inductance = 222.222e-6;
    request.current = 6.9;
    return request;
}

// Asks the picker rather than the view. No selection gives -1, so a check for row 0 or for a row
// above 0 also fails when nothing is selected.
int selectedRow(const TPickerForm &picker)
{
    const std::optional<std::size_t> s = picker.picker().selected();
    return s ? static_cast<int>(*s) : -1;
}

}  // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared, a
// slot with a `_data` twin once for each data row. They share no state: each builds its own main
// window, and its own catcher where it opens the picker from the button, so a new test may stand
// anywhere in the list.
class PickerFormTest : public QObject {
    Q_OBJECT

private slots:
    void opensOverTheMainWindowForTheCarriedDesign();
    void judgesTheRingsJustAfterItsFirstPaint();
    void filterAndTakeFillTheRingAndCalculateIt_data();
    void filterAndTakeFillTheRingAndCalculateIt();
    void leavingChangesNothing_data();
    void leavingChangesNothing();
    void tabVisitsTheTablesOrder();
    void resizesFromItsDesignNeverBelow();
    void columnsShowTheirTextsWhole();
    void keysMoveTakeAndSort();
    void aRingThatDoesNotWorkAsksFirst();
    void listAndCurveTellAssistiveTechnology();
    void curveIsDrawnWhereItsLayoutSays();
    void requestsThatCannotBeJudged();
    void aCurrentNoAxisHoldsShowsEveryRingInWords();
    void tornDownWithItsListInUse();
};

// Opens the picker from the button, checks inside it what needs live widgets, copies the rest out
// and leaves with Escape. The checks after withPicker then compare the request, size, position and
// list with what the main window and the form tables give.
void PickerFormTest::opensOverTheMainWindowForTheCarriedDesign()
{
    ModalCatcher catcher;
    // The window takes its decimal separator from this function. A comma is fixed here, and the
    // picker's request must carry the same one.
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QPushButton *pick = button(window, "BtnPickRing");
    QVERIFY(pick);
    QCOMPARE(pick->text(), qt(form::controlRow(form::Control::BtnPickRing).text));
    QCOMPARE(pick->font(), button(window, "BtnCalcToroid")->font());
    // Strictly less: the caption must fit the button with at least a pixel to spare.
    QVERIFY(pick->fontMetrics().horizontalAdvance(pick->text()) < pick->width());
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);
    // Taken after the carry-over, so that whatever that click changes in the fields is not counted
    // against the picker.
    const QStringList before = allFields(window);

    std::optional<form::PickerRequest> request;
    QSize size, minimum;
    QPoint centreOffset;
    QStringList partNumbers, expectedPartNumbers;
    QString status, expectedStatus;
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        QVERIFY(picker.isModal());
        QCOMPARE(picker.windowTitle(), qt(form::kPickerCaption));
        QCOMPARE(picker.parentWidget(), &window);
        // A copy, because the picker does not outlive the click that opened it.
        request = picker.picker().request();
        size = picker.size();
        minimum = picker.minimumSize();
        // Centres are whole pixels, so sizes that differ by an odd number can leave them one pixel
        // apart; the tolerance in x below allows just that.
        centreOffset = picker.geometry().center() - window.geometry().center();
        partNumbers = columnTexts(picker, PickerColumn::PartNumber);
        expectedPartNumbers = pickerTexts(picker.picker(), PickerColumn::PartNumber);
        status = control<QLabel>(picker, PickerControl::LblPickerStatus)->accessibleName();
        expectedStatus = qt(picker.picker().statusText());
        // Shown whole (on two lines if it must), clear of the list and the buttons.
        auto *statusLabel = control<QLabel>(picker, PickerControl::LblPickerStatus);
        QCOMPARE(statusLabel->text(), expectedStatus);
        if (statusLabel->wordWrap())
            QVERIFY(statusLabel->heightForWidth(statusLabel->width()) <= statusLabel->height());
        else
            QVERIFY(statusLabel->fontMetrics().horizontalAdvance(expectedStatus) <= statusLabel->width());
        QVERIFY(picker.rect().contains(statusLabel->geometry()));
        QVERIFY(!statusLabel->geometry().intersects(list(picker)->geometry()));
        QVERIFY(!statusLabel->geometry().intersects(control(picker, PickerControl::BtnPickerTake)->geometry()));
        // The list's first row is selected, its curve drawn.
        QCOMPARE(selectedRow(picker), 0);
        QVERIFY(list(picker)->selectionModel()->isRowSelected(0, QModelIndex()));
        QVERIFY(!picker.findChild<CurveWidget *>()->curve().empty);
        QTest::keyClick(picker.focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(shown);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(window.findChildren<TPickerForm *>().size(), 0);  // gone once closed

    // Opened for the ring group's L and I, with the converter's design carried.
    QVERIFY(request.has_value());
    // The inductance passes through a text in µH on its way to henries, so the last bits may
    // differ. The bound of 1e-12 H is a millionth of a µH, far below the last digit of 222,222.
    QVERIFY(std::fabs(request->inductance - 222.222e-6) < 1e-12);
    QVERIFY(std::fabs(request->current - 6.9) < 1e-12);
    QVERIFY(request->carried.has_value());
    QCOMPARE(request->carried->frequency, 15000.0);
    QCOMPARE(request->separator, U',');
    // At its design size, which is also its smallest, centred on the window.
    const form::Size designed = form::pickerClientSize(voltrane::qt::kDesignDpi);
    QCOMPARE(size, QSize(designed.width, designed.height));
    QCOMPARE(minimum, QSize(form::kPickerMinClientSize.width, form::kPickerMinClientSize.height));
    // (A picker taller than its owner is kept clear of the screen's top, by
    // a frame's width at most.)
    QVERIFY2(std::abs(centreOffset.x()) <= 1 && std::abs(centreOffset.y()) <= 4,
             qPrintable(QStringLiteral("centred on the main window, off by %1, %2")
                            .arg(centreOffset.x())
                            .arg(centreOffset.y())));
    // The view shows the picker's list as it ranks it; the working rings only.
    QCOMPARE(partNumbers, expectedPartNumbers);
    QVERIFY(!partNumbers.isEmpty());
    // Pins the ranking itself for this design; the comparison of the two lists above would hold
    // for any order they shared.
    QCOMPARE(partNumbers.front(), QStringLiteral("0059586A2"));
    QCOMPARE(status, expectedStatus);
    // Opening the picker and leaving it with Escape has changed no field.
    QCOMPARE(allFields(window), before);
}

// Builds the picker directly and shows it without a modal loop, so its state before the first
// paint can be looked at; no catcher is needed. Both pickers are locals made after their parent
// window, so each is destroyed first and leaves the window's child list by itself.
void PickerFormTest::judgesTheRingsJustAfterItsFirstPaint()
{
    TMainForm window([] { return U','; });
    showAndSettle(window);
    const form::PickerRequest request = typedDesign();
    const auto unjudged = [](TPickerForm &picker) {
        // Its controls, and nothing in the list, the status line or the
        // curve, nothing to take.
        QVERIFY(!picker.judged());
        // The lambda must not call picker.picker(): that accessor judges the rings on demand, as
        // the second block shows, and would end the very state being checked.
        QCOMPARE(list(picker)->model()->rowCount(), 0);
        QVERIFY(list(picker)->emptyText().isEmpty());
        QCOMPARE(control<QLabel>(picker, PickerControl::LblPickerStatus)->text(), QString());
        const form::RingCurve &curve = picker.findChild<CurveWidget *>()->curve();
        // Neither a curve nor a reason for its absence: before the judging there is nothing to
        // explain yet.
        QVERIFY(curve.empty && curve.emptyText.empty());
        QVERIFY(!control(picker, PickerControl::BtnPickerTake)->isEnabled());
    };
    const auto judged = [](TPickerForm &picker) {
        // Asked first, because the picker.picker() calls on the next lines would bring the judging
        // about themselves and hide that it had not happened.
        QVERIFY(picker.judged());
        QVERIFY(picker.picker().rowCount() > 0);
        QCOMPARE(list(picker)->model()->rowCount(), static_cast<int>(picker.picker().rowCount()));
        QCOMPARE(list(picker)->currentIndex().row(), 0);
        QCOMPARE(control<QLabel>(picker, PickerControl::LblPickerStatus)->accessibleName(),
                 qt(picker.picker().statusText()));
        QVERIFY(!picker.findChild<CurveWidget *>()->curve().empty);
        QVERIFY(control(picker, PickerControl::BtnPickerTake)->isEnabled());
    };
    {
        // Shown: first painted so, then the rings judged by themselves.
        TPickerForm picker(request, &window);
        unjudged(picker);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        // Processes events without touching picker.picker(), so the judging can come only from the
        // picker's own work after its paint.
        QTRY_VERIFY(picker.judged());
        judged(picker);
        picker.close();
    }
    {
        // Asked for before any paint: judged there and then.
        TPickerForm picker(request, &window);
        unjudged(picker);
        // This call does the judging, with no show and no event loop in between; the list, status
        // line, curve and button must all be up to date as soon as it returns.
        QVERIFY(picker.picker().rowCount() > 0);
        judged(picker);
    }
}

// The numbers are the cases of the switch in the test that follows; a new row here needs a case
// there.
void PickerFormTest::filterAndTakeFillTheRingAndCalculateIt_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("«Выбрать»") << 0;
    QTest::newRow("Enter in the filter") << 1;
    QTest::newRow("double-click on the row") << 2;
}

// Three ways to take the same ring must end alike, so the way is chosen inside the picker and all
// checks after it are shared.
void PickerFormTest::filterAndTakeFillTheRingAndCalculateIt()
{
    QFETCH(int, way);
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);

    QStringList listed;
    QString details;
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        QLineEdit *filter = control<QLineEdit>(picker, PickerControl::EdtPickerFilter);
        QCOMPARE(picker.focusWidget(), filter);  // the first stop
        // Sent one key at a time, so the list is filtered anew as the text grows, as when a user
        // types.
        QTest::keyClicks(filter, "0077083A7");
        // Read without a wait: the list has to follow the filter synchronously.
        listed = columnTexts(picker, PickerColumn::PartNumber);
        QCOMPARE(selectedRow(picker), 0);
        details = control<QPlainTextEdit>(picker, PickerControl::TxtPickerDetails)->toPlainText();
        // Dereferenced below; the check that row 0 is selected has already returned if there were
        // no row. The expected details are built from this row and the picker's own request.
        const form::PickerRow *row = picker.picker().selectedRow();
        // (A plain text edit gives its no-break spaces back as spaces.)
        QCOMPARE(details, qt(form::pickerDetails(row, form::ringCurve(*row, picker.picker().request()),
                                                 picker.picker().request()))
                              .replace(QChar(0xA0), QLatin1Char(' ')));
        switch (way) {
        case 0:
            QTest::mouseClick(control<QPushButton>(picker, PickerControl::BtnPickerTake), Qt::LeftButton);
            break;
        case 1:
            QTest::keyClick(filter, Qt::Key_Return);
            break;
        case 2: {
            // As the window system gives it: a click, then the second press
            // as a double-click.
            RingList *rings = list(picker);
            // visualRect gives viewport coordinates, so the clicks go to the viewport and not to
            // the list widget, whose origin also counts the header. Column 1 shows that a cell
            // other than the first works too.
            const QPoint at = rings->visualRect(rings->model()->index(0, 1)).center();
            QTest::mouseClick(rings->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            // A single click must select without taking.
            QVERIFY(picker.isVisible());
            QTest::mouseDClick(rings->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            break;
        }
        }
        // Checked at once: each way closes the picker before its click or key press returns.
        QVERIFY(!picker.isVisible());
    });
    QVERIFY(shown);
    // The full part number leaves exactly one row.
    QCOMPARE(listed, QStringList{"0077083A7"});
    QVERIFY2(details.contains(QStringLiteral("0077083A7")), qPrintable(details));
    QVERIFY(!QApplication::activeModalWidget());
    // The bare core's size and μi, in the window's separator; the ring's
    // calculation ran: its results are current, and no box came.
    QCOMPARE(ringInputs(window), (QStringList{"39,88", "24,13", "14,48", "60"}));
    // Compares pointers: the flow must hold the very entry that findRing gives, not just equal
    // sizes.
    QCOMPARE(window.flow().ringMaterial(), voltrane::findRing("0077083A7"));
    QCOMPARE(catcher.seen.size(), 1);  // the picker only
    // A result that is there but out of date would carry the stale note in its tooltip, so both
    // the text and the tooltip are looked at.
    for (const Quantity q : {Quantity::Turns, Quantity::FluxDensity}) {
        QVERIFY(!field(window, q)->text().isEmpty());
        QVERIFY(!field(window, q)->toolTip().contains(qt(form::kStaleNote)));
    }
    // N's notes are those of the ring taken, with its material: the turns
    // its permeability left at I asks for (a no-break space before each unit).
    const QString notes = field(window, Quantity::Turns)->accessibleDescription();
    for (const QString &words : {QStringLiteral("58 витков"), QStringLiteral("76,0\u00a0%"), QStringLiteral("223,1\u00a0мкГн")})
        QVERIFY2(notes.contains(words), qPrintable(words + " in: " + notes));
}

// The numbers are the cases of the switch in the test that follows.
void PickerFormTest::leavingChangesNothing_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("Escape") << 0;
    QTest::newRow("close button") << 1;
    QTest::newRow("«Отмена»") << 2;
    QTest::newRow("Enter on «Отмена»") << 3;
}

// Makes a choice first, so there is something to discard, then leaves in one of four ways and
// checks that neither the fields nor the flow took anything from it.
void PickerFormTest::leavingChangesNothing()
{
    QFETCH(int, way);
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);
    const QStringList before = allFields(window);

    bool rejected = false;
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        // QDialog turns a close of the visible window into a reject, so all four ways must arrive
        // at this signal. The flag lives in the test and outlasts the picker.
        connect(&picker, &QDialog::rejected, [&] { rejected = true; });
        // A choice made and a row moved to first: leaving takes none of it.
        control<QCheckBox>(picker, PickerControl::ChkPickerShowAll)->setChecked(true);
        // Moves off the row selected at the start; the check below makes sure that the choice to
        // be discarded really exists.
        QTest::keyClick(list(picker), Qt::Key_End);
        QVERIFY(selectedRow(picker) > 0);
        auto *cancel = control<QPushButton>(picker, PickerControl::BtnPickerCancel);
        switch (way) {
        case 0:
            QTest::keyClick(list(picker), Qt::Key_Escape);
            break;
        case 1:
            picker.close();
            break;
        case 2:
            QTest::mouseClick(cancel, Qt::LeftButton);
            break;
        case 3:
            // Return in the filter or in the list takes the ring. With the focus on this button it
            // must press the button instead, hence the focus first.
            cancel->setFocus(Qt::TabFocusReason);
            QTest::keyClick(cancel, Qt::Key_Return);
            break;
        }
        QVERIFY(!picker.isVisible());
    });
    QVERIFY(shown);
    QVERIFY(rejected);
    QCOMPARE(catcher.seen.size(), 1);
    QVERIFY(catcher.seen.front().closedByHandler);
    QCOMPARE(allFields(window), before);
    // No ring was recorded as the material either, which the field texts alone would not tell.
    QCOMPARE(window.flow().ringMaterial(), nullptr);
}

// Walks the picker with Tab from its first stop and compares the object names passed with the
// order in the form table.
void PickerFormTest::tabVisitsTheTablesOrder()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QStringList expected;
    for (const PickerControl c : form::pickerTabOrder())
        expected << QString::fromLatin1(form::pickerControlName(c));
    // Pins the number of stops, so that a table that lost some entries cannot pass by agreeing
    // with itself.
    QCOMPARE(expected.size(), 6);
    QStringList visited, back;
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        QCOMPARE(QApplication::focusWidget()->objectName(), expected.front());
        visited << QApplication::focusWidget()->objectName();
        // One step for each stop after the starting one recorded above: with 6 stops, 7 names, the
        // last being the first stop again. This shows that the order wraps round and holds no stop
        // outside the table.
        for (int i = 0; i < expected.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        // The focus is back on the first stop, so one step backwards must wrap to the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        back << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        Q_UNUSED(picker);
    });
    QVERIFY(shown);
    QCOMPARE(visited, expected + QStringList{expected.front()});
    QCOMPARE(back, QStringList{expected.back()});
}

void PickerFormTest::resizesFromItsDesignNeverBelow()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        const QSize smallest(form::kPickerMinClientSize.width, form::kPickerMinClientSize.height);
        QVERIFY(!(picker.windowFlags() & Qt::MSWindowsFixedSizeDialogHint));
        // QWIDGETSIZE_MAX is Qt's value for no maximum, so the picker may grow freely.
        QCOMPARE(picker.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        // Less than the minimum both ways; Qt holds the resize at the minimum size, which also
        // gives the known starting point for the growth below.
        picker.resize(500, 300);
        QCOMPARE(picker.size(), smallest);

        // Grown: every control where its anchors put it; the list takes the
        // growth, the buttons keep to the bottom right corner.
        const QRect listBefore = list(picker)->geometry();
        auto *take = control<QPushButton>(picker, PickerControl::BtnPickerTake);
        // The distance from the window's bottom right corner to the button's top left; it stays
        // the same under resizing exactly when the button is anchored to that corner.
        const QPoint takeFromCorner = QPoint(picker.width(), picker.height()) - take->geometry().topLeft();
        picker.resize(smallest + QSize(240, 160));
        QCOMPARE(picker.size(), smallest + QSize(240, 160));
        for (const form::PickerControlRow &row : form::pickerFormControls()) {
            // The expected place is worked out by the form layer for the new client size, so the
            // comparison covers the widget layout of each control in the table.
            const QRect expected = voltrane::qt::qtRect(
                form::pickerControlRect(row.id, form::Size{picker.width(), picker.height()}, voltrane::qt::kDesignDpi));
            const QRect actual = control(picker, row.id)->geometry();
            if (row.kind == form::PickerControlKind::Label) {  // labels may grow to their text
                QCOMPARE(actual.topLeft(), expected.topLeft());
                QVERIFY(actual.width() >= expected.width());
            } else {
                QCOMPARE(actual, expected);
            }
        }
        // The list takes all of the growth, 240 across and 160 down, not a share of it.
        QCOMPARE(list(picker)->size(), listBefore.size() + QSize(240, 160));
        QCOMPARE(QPoint(picker.width(), picker.height()) - take->geometry().topLeft(), takeFromCorner);
        QTest::keyClick(picker.focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(shown);
}

// Measures each cell of the full list in the list's own font and checks that its column is wide
// enough.
void PickerFormTest::columnsShowTheirTextsWhole()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        // With all rings shown, the rows that fail and their reasons are measured as well; the row
        // count below must equal the number of rings judged.
        control<QCheckBox>(picker, PickerControl::ChkPickerShowAll)->setChecked(true);
        RingList *rings = list(picker);
        QCOMPARE(rings->model()->rowCount(), static_cast<int>(picker.picker().judged().size()));
        const QFontMetrics metrics(rings->font());
        for (int c = 0; c < rings->model()->columnCount(); ++c) {
            const int width = rings->header()->sectionSize(c);
            // The width in the column table is a lower bound: a column may be wider where its
            // header or its texts need it.
            QVERIFY(width >= form::pickerColumn(static_cast<PickerColumn>(c)).width);
            QVERIFY(width >= rings->header()->sectionSizeHint(c));
            for (int r = 0; r < rings->model()->rowCount(); ++r) {
                const QString text = rings->model()->index(r, c).data().toString();
                // The text and the cell's margins on both sides.
                QVERIFY2(metrics.horizontalAdvance(text) + 8 <= width, qPrintable(text));
            }
        }
        QTest::keyClick(picker.focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(shown);
}

// Follows one selection through the filter's keys, the list's keys, the header and the context
// menu, then takes a ring with Enter. The steps depend on one another: each starts from the row or
// the sort the one before it left.
void PickerFormTest::keysMoveTakeAndSort()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);

    QString takenPart;
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        control<QCheckBox>(picker, PickerControl::ChkPickerShowAll)->setChecked(true);
        RingList *rings = list(picker);
        const int rows = rings->model()->rowCount();
        // Enough rows for a page to be a real step: Page Down must pass row 1, and Page Up come
        // back to row 0.
        QVERIFY(rows > 30);
        // The filter's arrows and pages move in the list as well.
        QLineEdit *filter = control<QLineEdit>(picker, PickerControl::EdtPickerFilter);
        QTest::keyClick(filter, Qt::Key_Down);
        QCOMPARE(selectedRow(picker), 1);
        // The selection moved in the list while the focus stayed in the filter, so typing can go
        // on.
        QCOMPARE(picker.focusWidget(), filter);
        rings->setFocus(Qt::TabFocusReason);
        QTest::keyClick(rings, Qt::Key_Down);
        QCOMPARE(selectedRow(picker), 2);
        QTest::keyClick(rings, Qt::Key_Up);
        QCOMPARE(selectedRow(picker), 1);
        QTest::keyClick(rings, Qt::Key_End);
        QCOMPARE(selectedRow(picker), rows - 1);
        QTest::keyClick(rings, Qt::Key_Home);
        QCOMPARE(selectedRow(picker), 0);
        QTest::keyClick(rings, Qt::Key_PageDown);
        const int page = selectedRow(picker);
        QVERIFY(page > 1);
        QTest::keyClick(rings, Qt::Key_PageUp);
        QCOMPARE(selectedRow(picker), 0);
        // The view's selection is the picker's, and its current cell the
        // row's first, which reads the whole row.
        QTest::keyClick(rings, Qt::Key_Down);
        QCOMPARE(rings->currentIndex().row(), 1);
        QCOMPARE(rings->currentIndex().column(), 0);
        QVERIFY(rings->selectionModel()->isRowSelected(1, QModelIndex()));

        // A header click sorts by its column, a second one the other way.
        const int turns = static_cast<int>(PickerColumn::Turns);
        QHeaderView *header = rings->header();
        // The column may lie outside the visible part, where a click could not reach it. The
        // viewport position is asked for after the scroll because it changes with it.
        rings->horizontalScrollBar()->setValue(header->sectionPosition(turns));
        const QPoint atTurns(header->sectionViewportPosition(turns) + header->sectionSize(turns) / 2,
                             header->height() / 2);
        // Makes sure that the point really hits the Turns section before clicks there are judged.
        QCOMPARE(header->logicalIndexAt(atTurns), turns);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, atTurns);
        // The second member is the descending flag, false after the first click and true after the
        // second. The extra parentheses keep the macro from splitting its arguments at the comma
        // within the braces.
        QCOMPARE(picker.picker().sort(), (form::PickerSort{PickerColumn::Turns, false}));
        QCOMPARE(header->sortIndicatorSection(), turns);
        QCOMPARE(columnTexts(picker, PickerColumn::PartNumber), pickerTexts(picker.picker(), PickerColumn::PartNumber));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, atTurns);
        QCOMPARE(picker.picker().sort(), (form::PickerSort{PickerColumn::Turns, true}));
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);

        // From the keyboard: the list's context menu (the menu key, Shift+F10).
        QString items;
        const auto sortFromMenu = [&](const QString &item) {
            items.clear();
            // The menu blocks the call that opens it, so what is to happen in it is scheduled
            // beforehand and runs from the menu's own event loop. The captures by reference hold
            // because sendEvent below does not return before the menu has closed.
            QTimer::singleShot(50, [&] {
                auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction *a : menu->actions()) {
                    items += a->text() + QLatin1Char('|');
                    // Matched by its beginning, since the item of the sort in force has an arrow
                    // after its text.
                    if (a->text().startsWith(item))
                        menu->setActiveAction(a);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            // The event is sent straight to the list with the keyboard as its reason, so the test
            // does not depend on how the platform turns a key into a context menu.
            QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), rings->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(rings, &menuKey);
            QVERIFY(!QApplication::activePopupWidget());
        };
        sortFromMenu(QStringLiteral("Сортировать по «Обозначение»"));
        // The items were gathered before one was chosen, so the arrow still marks the sort in
        // force then: by turns, descending.
        QVERIFY2(items.contains(QStringLiteral("Сортировать по «Витков» ▼")), qPrintable(items));
        QCOMPARE(picker.picker().sort(), (form::PickerSort{PickerColumn::PartNumber, false}));
        QCOMPARE(header->sortIndicatorSection(), static_cast<int>(PickerColumn::PartNumber));
        QStringList sorted = columnTexts(picker, PickerColumn::PartNumber);
        QCOMPARE(sorted, pickerTexts(picker.picker(), PickerColumn::PartNumber));
        QVERIFY(std::is_sorted(sorted.begin(), sorted.end()));
        sortFromMenu(QStringLiteral("Исходный порядок"));
        // A default PickerSort stands for the picker's own ranking; the header shows it as section
        // -1, Qt's value for no sorted column.
        QCOMPARE(picker.picker().sort(), form::PickerSort{});
        QCOMPARE(header->sortIndicatorSection(), -1);

        // Enter takes the selected row (the first: it works).
        QTest::keyClick(rings, Qt::Key_Home);
        // A ring that does not work would bring up a question here, and nothing in this test
        // answers one.
        QVERIFY(picker.picker().selectedRow()->works);
        // Copied while the picker is there; the row and its ring are looked up again by part
        // number afterwards.
        takenPart = qt(picker.picker().selectedRow()->ring->partNumber);
        QTest::keyClick(rings, Qt::Key_Return);
        QVERIFY(!picker.isVisible());
    });
    QVERIFY(shown);
    QCOMPARE(catcher.seen.size(), 1);
    const voltrane::Ring *ring = voltrane::findRing(takenPart.toUtf8().constData());
    QVERIFY(ring);
    // The ring's text has a decimal point and the field shows the window's comma, so the text is
    // converted before comparing.
    QCOMPARE(field(window, Quantity::OuterDiameter)->text(), qt(ring->d1Text).replace('.', ','));
}

// Finds a ring that was judged not to work, tries to take it twice in the same picker, refusing
// first and agreeing next, and checks the question asked and what reached the window.
void PickerFormTest::aRingThatDoesNotWorkAsksFirst()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);
    const QStringList before = allFields(window);

    struct Asked {
        QString title, text, expected;
        QStringList buttons;
    };
    QList<Asked> asked;
    std::function<void(QMessageBox &)> answer;
    QString part;
    bool stillOpen = false;
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        const form::PickerRow *failing = nullptr;
        // Rings without bare dimensions are passed over: the end of the test compares a size field
        // with the ring's own size text.
        for (const form::PickerRow &row : picker.picker().judged())
            if (!row.works && row.design.problem != voltrane::RingProblem::NoBareDimensions) {
                failing = &row;
                break;
            }
        QVERIFY(failing);
        part = qt(failing->ring->partNumber);
        // The list starts with the working rings alone, so this one must be let in before the
        // filter can find it.
        control<QCheckBox>(picker, PickerControl::ChkPickerShowAll)->setChecked(true);
        QTest::keyClicks(control<QLineEdit>(picker, PickerControl::EdtPickerFilter), part);
        // The same pointer, not an equal row: showing all and filtering choose among the judged
        // rows without replacing them.
        QCOMPARE(picker.picker().selectedRow(), failing);
        const QString expected = qt(form::takeConfirmation(*failing));
        QVERIFY(!expected.isEmpty());
        // Presses Enter in the list and answers the question with the button captioned `press`.
        // The answerer lives for this one attempt, so its count starts at zero each time.
        const auto take = [&](const char *press) {
            BoxAnswer answerer([&](QMessageBox &box) {
                Asked a{box.windowTitle(), box.text(), expected, {}};
                for (QAbstractButton *b : box.buttons())
                    a.buttons << b->text();
                asked << a;
                // The button is found by its caption because the order of a message box's buttons
                // differs between platforms.
                for (QAbstractButton *b : box.buttons())
                    if (b->text() == qt(press))
                        b->click();
            });
            QTest::keyClick(list(picker), Qt::Key_Return);
            QCOMPARE(answerer.answered, 1);
        };
        // Refused first: the picker must stay open with the same row selected, or the second
        // attempt would have nothing to take.
        take(form::kTakeConfirmationNo);
        stillOpen = picker.isVisible();
        take(form::kTakeConfirmationYes);
        QVERIFY(!picker.isVisible());
    });
    QVERIFY(shown);
    QVERIFY2(stillOpen, "«Отмена» in the box goes back to the picker");
    QCOMPARE(asked.size(), 2);
    // Both boxes are checked in the same way, as a refusal must not change what is asked the next
    // time.
    for (const Asked &a : asked) {
        QCOMPARE(a.title, qt(form::kTakeConfirmationCaption));
        QCOMPARE(a.text, a.expected);
        QCOMPARE(a.buttons.size(), 2);
        QVERIFY(a.buttons.contains(qt(form::kTakeConfirmationYes)));
        QVERIFY(a.buttons.contains(qt(form::kTakeConfirmationNo)));
    }
    const voltrane::Ring *ring = voltrane::findRing(part.toUtf8().constData());
    QVERIFY(ring);
    QCOMPARE(field(window, Quantity::InnerDiameter)->text(), qt(ring->d2Text).replace('.', ','));
    QCOMPARE(window.flow().ringMaterial(), ring);
    QVERIFY(allFields(window) != before);
}

// Reads the widgets through QAccessible, as a screen reader does, and compares names,
// descriptions, relations and the list's cells with the form layer's texts.
void PickerFormTest::listAndCurveTellAssistiveTechnology()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);
    QAccessibleInterface *pickButton = QAccessible::queryAccessibleInterface(button(window, "BtnPickRing"));
    QVERIFY(pickButton);
    QCOMPARE(pickButton->text(QAccessible::Name), qt(form::controlRow(form::Control::BtnPickRing).text));
    QCOMPARE(pickButton->text(QAccessible::Description), qt(form::accessibleDescription(form::Control::BtnPickRing)));

    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        // Every control as its table names and describes it.
        for (const form::PickerControlRow &row : form::pickerFormControls()) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control(picker, row.id));
            QVERIFY2(a, row.name);
            if (row.kind == form::PickerControlKind::Choice)
                ;  // on Linux a combo box's name is its current item; its label names it by relation
            else if (*form::pickerAccessibleName(row.id))
                QCOMPARE(a->text(QAccessible::Name), qt(form::pickerAccessibleName(row.id)));
            else if (row.kind == form::PickerControlKind::Button || row.kind == form::PickerControlKind::CheckBox)
                QCOMPARE(a->text(QAccessible::Name), qt(row.text));
            // Compared by its beginning, which leaves room for words a control adds after the
            // description in the table. An empty entry means that there is nothing to check.
            if (*form::pickerAccessibleDescription(row.id))
                QVERIFY2(a->text(QAccessible::Description).startsWith(qt(form::pickerAccessibleDescription(row.id))),
                         row.name);
        }
        // The filter and the choice are labelled by their labels too.
        for (const auto &[label, named] : {std::pair{PickerControl::LblPickerFilter, PickerControl::EdtPickerFilter},
                                           std::pair{PickerControl::LblPickerKind, PickerControl::CmbPickerKind}}) {
            // The buddy is Qt's link between a label and its control; the relation below is the
            // same link as assistive technology sees it, and both must be there.
            QCOMPARE(control<QLabel>(picker, label)->buddy(), control(picker, named));
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control(picker, named));
            bool labelled = false;
            for (const auto &relation : a->relations(QAccessible::Label))
                labelled = labelled || relation.first->object() == control(picker, label);
            QVERIFY2(labelled, form::pickerControlName(named));
        }

        // Each row's focused cell reads the row, every cell with its header.
        QAccessibleInterface *rings = QAccessible::queryAccessibleInterface(list(picker));
        QVERIFY(rings && rings->tableInterface());
        QAccessibleTableInterface *table = rings->tableInterface();
        QCOMPARE(table->columnCount(), static_cast<int>(form::kPickerColumnCount));
        QCOMPARE(table->rowCount(), static_cast<int>(picker.picker().rowCount()));
        // The first cell reads the whole row because it is the one that has the focus when the
        // selection moves; the reason's cell, by contrast, reads its own text alone.
        for (int r = 0; r < table->rowCount(); ++r) {
            const form::PickerRow &row = picker.picker().row(static_cast<std::size_t>(r));
            QAccessibleInterface *first = table->cellAt(r, 0);
            QVERIFY(first);
            QCOMPARE(first->text(QAccessible::Name), qt(row.accessibleText));
            QVERIFY(first->text(QAccessible::Name).contains(QStringLiteral("Обозначение: ") + qt(row.ring->partNumber)));
            QCOMPARE(table->cellAt(r, static_cast<int>(PickerColumn::Reason))->text(QAccessible::Name),
                     qt(row.cell(PickerColumn::Reason).text));
        }
        QVERIFY(rings->text(QAccessible::Description).contains(QStringLiteral("Shift+F10")));

        // The curve: a chart whose description is its text alternative, for
        // the row selected now.
        auto *curve = picker.findChild<CurveWidget *>();
        QAccessibleInterface *chart = QAccessible::queryAccessibleInterface(curve);
        QCOMPARE(chart->role(), QAccessible::Chart);
        // A function and not a stored text, so that it is worked out again for whichever row is
        // selected when it is called.
        const auto alternative = [&] {
            return qt(form::ringCurve(*picker.picker().selectedRow(), picker.picker().request()).textAlternative);
        };
        QVERIFY(!alternative().isEmpty());
        QCOMPARE(chart->text(QAccessible::Description), alternative());
        list(picker)->setFocus(Qt::TabFocusReason);
        // Moves to another row; the chart's description has to follow without a wait.
        QTest::keyClick(list(picker), Qt::Key_Down);
        QCOMPARE(chart->text(QAccessible::Description), alternative());
        // The status line is read whole, even where it is cut on screen.
        QCOMPARE(QAccessible::queryAccessibleInterface(control(picker, PickerControl::LblPickerStatus))
                     ->text(QAccessible::Name),
                 qt(picker.picker().statusText()));
        QTest::keyClick(picker.focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(shown);
}

// Grabs the curve widget as an image and looks at pixels where its layout says that lines, axes
// and marks are, then checks the texts by their measured boxes. Fonts differ between machines, so
// no image is compared as a whole.
void PickerFormTest::curveIsDrawnWhereItsLayoutSays()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    QTest::mouseClick(button(window, "BtnCarryOver"), Qt::LeftButton);
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        auto *curve = picker.findChild<CurveWidget *>();
        QCOMPARE(curve->size(), QSize(260, 180));
        const form::CurveLayout laid = curve->layout();
        QVERIFY(!laid.emptyText);
        QVERIFY(laid.line.size() > 1);
        const qreal dpr = curve->devicePixelRatioF();
        const QImage image = curve->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // Layout points are in logical pixels and the image is in device pixels, so the middle of
        // the logical pixel is sampled. For x = 10 that is column 10 at a ratio of 1, column 15 at
        // 1.5 and column 21 at 2.
        const auto pixel = [&](int x, int y) { return QColor(image.pixel(int(x * dpr + dpr / 2), int(y * dpr + dpr / 2))); };
        const QColor line = curve->palette().color(QPalette::Highlight);
        const QColor base = curve->palette().color(QPalette::Base);
        // Adds the differences of the three channels, which leaves room for smoothed edges: 19 in
        // each makes 57 and passes, 20 in each makes 60 and does not.
        const auto near = [](const QColor &a, const QColor &b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
        };
        // On the curve's points, away from the marks' dots: its colour.
        int points = 0, onLine = 0;
        for (const form::PixelPoint &p : laid.line) {
            // A mark's dot is painted in another colour, so points within 5 pixels of one both
            // ways are not counted.
            const bool underMark = std::any_of(laid.marks.begin(), laid.marks.end(), [&](const auto &m) {
                return std::abs(m.at.x - p.x) <= 5 && std::abs(m.at.y - p.y) <= 5;
            });
            if (underMark)
                continue;
            ++points;
            onLine += near(pixel(p.x, p.y), line) ? 1 : 0;
        }
        QVERIFY(points > 20);
        // Nine points in ten, in whole numbers: of 21 points, 19 pass (190 against 189) and 18 do
        // not.
        QVERIFY2(onLine * 10 >= points * 9, qPrintable(QStringLiteral("%1 of %2").arg(onLine).arg(points)));
        // The corner may have the background or some other colour, a frame's for instance, but not
        // the curve's.
        QVERIFY(near(pixel(0, 0), base) || !near(pixel(0, 0), line));
        // The axes on the plot's left and bottom edges, in the text colour.
        const QColor text = curve->palette().color(QPalette::Text);
        QVERIFY(near(pixel(laid.plot.left, laid.plot.top + laid.plot.height / 2), text));
        // The bottom axis may fall on the plot's last row of pixels or on the one just below it;
        // either is accepted.
        QVERIFY(near(pixel(laid.plot.left + laid.plot.width / 3, laid.plot.top + laid.plot.height - 1), text) ||
                near(pixel(laid.plot.left + laid.plot.width / 3, laid.plot.top + laid.plot.height), text));

        // Each mark a dot in the text colour; its label, the wanted L's and
        // every other text inside the curve's area as the font measures
        // them, none over another.
        for (const form::CurveLayout::Mark &mark : laid.marks)
            QVERIFY(near(pixel(mark.at.x, mark.at.y), text));
        const QFontMetrics metrics = curve->fontMetrics();
        // The area a text takes up, from its top left corner with the width and height of the
        // widget's own font.
        const auto box = [&](const form::PlacedText &placed) {
            return QRect(placed.at.x, placed.at.y, metrics.horizontalAdvance(qt(placed.text)), metrics.height());
        };
        std::vector<QRect> boxes{box(laid.wantedLabel), box(laid.currentTitle), box(laid.inductanceTitle)};
        for (const form::CurveLayout::Mark &mark : laid.marks)
            boxes.push_back(box(mark.label));
        for (const auto *ticks : {&laid.currentTicks, &laid.inductanceTicks})
            for (const form::PixelTick &tick : *ticks)
                boxes.push_back(box(tick.label));
        // Each pair of boxes is compared once. QRect::intersects needs a shared pixel, so boxes
        // that merely touch are allowed.
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            QVERIFY(curve->rect().contains(boxes[i]));
            for (std::size_t j = 0; j < i; ++j)
                QVERIFY(!boxes[i].intersects(boxes[j]));
        }

        // No row: the curve says why, in dark ink on the background, on
        // lines as wide as the area holds.
        control<QLineEdit>(picker, PickerControl::EdtPickerFilter)->setText(QStringLiteral("такого кольца нет"));
        QVERIFY(curve->curve().empty);
        QVERIFY(curve->layout().emptyText.has_value());
        // At least two lines, so that breaking the text to the width is tested as well.
        QVERIFY(curve->layout().emptyLines.size() >= 2);
        for (const form::PlacedText &line : curve->layout().emptyLines)
            QVERIFY(curve->rect().contains(box(line)));
        const QImage empty = curve->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int dark = 0;
        // Counts dark pixels over the whole image: enough to tell that text was drawn without
        // depending on the font's shapes.
        for (int y = 0; y < empty.height(); ++y)
            for (int x = 0; x < empty.width(); ++x)
                dark += QColor(empty.pixel(x, y)).value() < 100 ? 1 : 0;
        QVERIFY(dark > 20);
        QVERIFY(!control<QPushButton>(picker, PickerControl::BtnPickerTake)->isEnabled());
        QTest::keyClick(picker.focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(shown);
}

// Two inputs that cannot lead to a list: a zero, which parses, so the picker opens and explains
// itself, and a text that does not parse, which stops at an error box before any picker.
void PickerFormTest::requestsThatCannotBeJudged()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);

    // L zero: the picker opens with an empty list that says why.
    field(window, Quantity::WantedInductance)->setText(QStringLiteral("0"));
    QString emptyText, listSays, status;
    bool takeEnabled = true;
    bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        QCOMPARE(list(picker)->model()->rowCount(), 0);
        emptyText = qt(picker.picker().emptyText());
        listSays = list(picker)->emptyText();
        status = control<QLabel>(picker, PickerControl::LblPickerStatus)->accessibleName();
        takeEnabled = control<QPushButton>(picker, PickerControl::BtnPickerTake)->isEnabled();
        // With no row selected Enter must do nothing; the picker stays open until Escape.
        QTest::keyClick(list(picker), Qt::Key_Return);  // takes nothing
        QVERIFY(picker.isVisible());
        QTest::keyClick(picker.focusWidget(), Qt::Key_Escape);
    });
    QVERIFY(shown);
    QVERIFY(!emptyText.isEmpty());
    QCOMPARE(listSays, emptyText);
    QCOMPARE(status, emptyText);
    QVERIFY(!takeEnabled);

    // A text that does not parse: the calculation's error box, no picker.
    field(window, Quantity::WantedInductance)->setText(QStringLiteral("2,2,0"));
    // The picker opened above is already recorded, and the count below is about the second attempt
    // alone.
    catcher.seen.clear();
    // The work is empty because no picker should come; the handler in withPicker closes the
    // message box, and the catcher's record of it is read next.
    shown = withPicker(window, catcher, [](TPickerForm &) {});
    QVERIFY(!shown);
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(catcher.seen.front().className, QStringLiteral("QMessageBox"));
    QCOMPARE(catcher.seen.front().title, qt(voltrane::identity::kAppTitle));
    QCOMPARE(catcher.seen.front().text, QStringLiteral("'2,2,0' is not a valid floating point value."));
}

// I «1e-323»: every ferrite's B is too small for a double and no axis holds
// 1,5·I; each row selected says so in its curve, and nothing fails (no
// error box, no end of the program).
void PickerFormTest::aCurrentNoAxisHoldsShowsEveryRingInWords()
{
    ModalCatcher catcher;
    TMainForm window([] { return U','; });
    showAndSettle(window);
    // Stored as twice the smallest double above zero, about 4,94e-324. It therefore parses as a
    // positive current, yet dividing it by as little as 5 already gives zero.
    field(window, Quantity::Current)->setText(QStringLiteral("1e-323"));
    int rows = 0, selected = 0;
    QStringList said, boxes;
    // No box is expected. If one came, it would be noted and closed here instead of blocking the
    // walk through the rows, and the empty list at the end would fail with its text.
    BoxAnswer answer([&](QMessageBox &box) { boxes << box.text(); });
    const bool shown = withPicker(window, catcher, [&](TPickerForm &picker) {
        control<QCheckBox>(picker, PickerControl::ChkPickerShowAll)->setChecked(true);
        control<QComboBox>(picker, PickerControl::CmbPickerKind)->setCurrentIndex(1);  // ferrite
        rows = list(picker)->model()->rowCount();
        list(picker)->setFocus();
        // Row 0 is already selected, so the first pass sends no key; after k presses of Down the
        // current row must be k. Matches are counted and compared with the number of rows at the
        // end.
        for (int k = 0; k < rows; ++k) {
            if (k > 0)
                QTest::keyClick(list(picker), Qt::Key_Down);
            selected += list(picker)->currentIndex().row() == k;
            // Collected here and checked after the picker has closed, so a wrong text does not cut
            // the walk short.
            said << control<CurveWidget>(picker, PickerControl::PbPickerCurve)->accessibleDescription();
        }
        QTest::keyClick(list(picker), Qt::Key_Escape);
    });
    QVERIFY(shown);
    // Guards against an empty or short list, for which the loop would prove little.
    QVERIFY(rows > 100);
    QCOMPARE(selected, rows);
    for (const QString &words : said)
        QVERIFY2(words.contains(QStringLiteral("I или L не отложить на осях графика")), qPrintable(words));
    QCOMPARE(boxes, QStringList());
    QCOMPARE(catcher.seen.size(), 1);  // the picker alone
}

// The window goes while its list is in use: a row selected and read by
// assistive technology, the kind chosen, every ring listed. Its children go
// after its own members: the list lets go of the rings before they go, and
// nothing the children still signal reaches the window (the sanitizers'
// build traps a use after free).
void PickerFormTest::tornDownWithItsListInUse()
{
    TMainForm window([] { return U','; });
    showAndSettle(window);
    // On the heap, since the deletion itself is what is tested and must come at a chosen moment,
    // with the picker still open and the main window alive.
    auto *picker = new TPickerForm(typedDesign(), &window);
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QTRY_VERIFY(picker->judged());
    control<QCheckBox>(*picker, PickerControl::ChkPickerShowAll)->setChecked(true);
    control<QComboBox>(*picker, PickerControl::CmbPickerKind)->setCurrentIndex(2);  // powder
    list(*picker)->setFocus();
    // The steps bring the current row to 2, the row whose cell is read through accessibility
    // below.
    QTest::keyClick(list(*picker), Qt::Key_Down);
    QTest::keyClick(list(*picker), Qt::Key_Down);
    QCOMPARE(list(*picker)->currentIndex().row(), 2);
    // What a screen reader asks of the row, so that its cells' interfaces exist.
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(list(*picker));
    QVERIFY(table && table->tableInterface());
    QAccessibleInterface *cell = table->tableInterface()->cellAt(2, 0);
    QVERIFY(cell);
    QVERIFY(cell->text(QAccessible::Name).contains(QStringLiteral("Обозначение: ")));
    // The picker is deleted while shown, focused and selected, without being closed first. The
    // interfaces fetched above belong to its list and must not be used after this line.
    delete picker;
    // The picker has also left its parent's child list, so the window will not delete it a second
    // time.
    QCOMPARE(window.findChildren<TPickerForm *>().size(), 0);
    QVERIFY(window.isVisible());
}

// Supplies main with a QApplication and runs the slots. The moc output is included below because a
// class with Q_OBJECT defined in a source file needs its meta-object code in the same translation
// unit.
QTEST_MAIN(PickerFormTest)
#include "pickerform_test.moc"
