#include "ui/qt/mainform.h"

#include "form/designsummary.h"
#include "form/resultfit.h"
#include "form/resultnotes.h"
#include "form/resultview.h"
#include "identity/identity.h"

#include "modalcatcher.h"
#include "ui/qt/inputfield.h"
#include "ui/qt/lookandfeel.h"
#include "ui/qt/resultfield.h"

#include <QMenu>
#include <QScreen>
#include <QStyle>

#include <QAccessible>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleHints>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

using voltrane::Quantity;
using voltrane::qt::TMainForm;
namespace form = voltrane::form;

Q_DECLARE_METATYPE(Quantity)

namespace {

const QList<Quantity> kConverterOutputs = {Quantity::Inductance, Quantity::Capacitance, Quantity::Ipeak,
                                           Quantity::Iripple, Quantity::DutyCycle};
const QList<Quantity> kToroidOutputs = {Quantity::Turns, Quantity::FluxDensity};

QLineEdit *edit(const QWidget &form, const QString &name)
{
    auto *e = form.findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no edit field %s", qPrintable(name));
    return e;
}

// The field of a quantity, found by the object name the table gives it.
QLineEdit *field(const QWidget &form, Quantity quantity)
{
    return edit(form, QString::fromLatin1(form::controlName(form::fieldOf(quantity))));
}

// Types into a field as the user does after tabbing to it (Tab selects the
// whole text, so the keys replace it).
void retypeField(const QWidget &form, Quantity quantity, const char *text)
{
    field(form, quantity)->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(field(form, quantity), text);
}

// The control of the table with an object name.
form::Control controlNamed(const QString &name)
{
    for (const form::ControlRow &row : form::mainFormControls())
        if (name == QLatin1String(row.name))
            return row.id;
    qFatal("no control %s", qPrintable(name));
}

QPushButton *button(const QWidget &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

QStringList texts(const QWidget &form, const QList<Quantity> &quantities)
{
    QStringList out;
    for (const Quantity q : quantities)
        out << field(form, q)->text();
    return out;
}

// Types text key by key, as a keyboard with a layout for it would.
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(widget, &press);
            QApplication::sendEvent(widget, &release);
        }
    }
}

enum class Fit { Whole, Marked, Either };

// Where a field's text leaves ink, in device pixels: its first and last
// columns, and the first and last columns inside its frame.
struct FieldInk {
    int first = -1;
    int last = -1;
    int innerLeft = -1;
    int innerRight = -1;
};

// Grabs the field as drawn, then once more with its text in the background
// colour: the columns that differ are the text's ink. The inside of the
// frame is where the blank field's middle row turns the background colour.
FieldInk inkOf(QLineEdit *e, int fromColumn = 0)
{
    const QImage drawn = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPalette original = e->palette();
    QPalette blank = original;
    const QColor base = original.color(QPalette::Base);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const auto role : {QPalette::Text, QPalette::WindowText, QPalette::HighlightedText})
            blank.setColor(group, role, base);
    e->setPalette(blank);
    const QImage background = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    e->setPalette(original);

    FieldInk ink;
    for (int x = fromColumn; x < drawn.width(); ++x) {
        for (int y = 0; y < drawn.height(); ++y) {
            if (drawn.pixel(x, y) != background.pixel(x, y)) {
                if (ink.first < 0)
                    ink.first = x;
                ink.last = x;
                break;
            }
        }
    }
    const int middle = background.height() / 2;
    for (int x = 0; x < background.width() && ink.innerLeft < 0; ++x)
        if (QColor(background.pixel(x, middle)) == base)
            ink.innerLeft = x;
    for (int x = background.width() - 1; x >= 0 && ink.innerRight < 0; --x)
        if (QColor(background.pixel(x, middle)) == base)
            ink.innerRight = x;
    return ink;
}

// The width of a text's ink drawn in a font, in device pixels, drawn apart
// from any field.
int inkWidth(const QString &text, const QFont &font, qreal dpr)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 4 * metrics.height();
    QImage image(QSize(width, 3 * metrics.height()) * dpr, QImage::Format_RGB32);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(2 * metrics.height(), 2 * metrics.height()), text);
    }
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixel(x, y) != QColor(Qt::white).rgb()) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// The darkest value (HSV) among the pixels a field's text leaves: 0 for
// black ink, that of the grey for text drawn in the disabled colour.
int darkestInk(QLineEdit *e)
{
    const QImage drawn = e->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int darkest = 255;
    const QColor base = e->palette().color(QPalette::Base);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 4; x < drawn.width() - 4; ++x) {  // off the frame
            const QColor c(drawn.pixel(x, y));
            if (c != base && y > 3 && y < drawn.height() - 4)
                darkest = std::min(darkest, c.value());
        }
    }
    return darkest;
}

// The warning mark beside a result field, where the form layer puts it, in
// the field's parent's device-independent pixels.
form::WarningMark markBeside(QLineEdit *e)
{
    const QRect g = e->geometry();
    return form::warningMarkBeside(form::Rect{g.x(), g.y(), g.width(), g.height()}, voltrane::qt::kDesignDpi);
}

// Whether the warning mark is drawn beside a field, outside it, where the
// form layer puts it: its triangle in the system's text colour around an
// exclamation in its window colour, told apart from any glyph by samples on
// both sides of the stroke, on the stroke and the dot, and along the base,
// in the pixels of the field's parent as drawn.
bool markDrawn(QLineEdit *e)
{
    QWidget *parent = e->parentWidget();
    const QImage drawn = parent->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = parent->devicePixelRatioF();
    const QColor text = parent->palette().color(QPalette::WindowText);
    const QColor base = parent->palette().color(QPalette::Window);
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    // The colour at a point given in the parent's device-independent pixels.
    const auto at = [&](qreal x, qreal y) { return QColor(drawn.pixel(int(x * dpr), int(y * dpr))); };
    const auto isText = [&](qreal x, qreal y) { return distance(at(x, y), text) < distance(at(x, y), base) / 4; };
    const auto isBase = [&](qreal x, qreal y) { return distance(at(x, y), base) < distance(at(x, y), text) / 4; };

    const form::WarningMark m = markBeside(e);
    const qreal apexX = m.triangle[0].x, top = m.triangle[0].y, bottom = m.triangle[1].y;
    // The triangle's left and right edges at a height.
    const auto leftEdge = [&](qreal y) { return apexX - (apexX - m.triangle[2].x) * (y - top) / (bottom - top); };
    const auto rightEdge = [&](qreal y) { return apexX + (m.triangle[1].x - apexX) * (y - top) / (bottom - top); };
    const qreal strokeY = m.bar.top + m.bar.height / 2.0;
    const qreal baseY = bottom - 1.5;
    return isBase(m.bar.left + m.bar.width / 2.0, strokeY) &&
           isBase(m.dot.left + m.dot.width / 2.0, m.dot.top + m.dot.height / 2.0) &&
           isText((leftEdge(strokeY + 1) + m.bar.left) / 2, strokeY) &&
           isText((m.bar.right() + rightEdge(strokeY + 1)) / 2, strokeY) &&
           isText(leftEdge(baseY) + 2, baseY) && isText(rightEdge(baseY) - 2, baseY) && isText(apexX, top + 2.5);
}

// The widget that draws a result field's mark beside it.
QWidget *markOf(QLineEdit *e)
{
    auto *result = qobject_cast<voltrane::qt::ResultField *>(e);
    if (!result)
        qFatal("%s is no result field", qPrintable(e->objectName()));
    return result->warningMark();
}

// Hands a result field a view of its own, as the flow would for this text,
// state and notes.
void showAsComputed(TMainForm &form, Quantity quantity, const QString &text, const form::ResultNotes &notes)
{
    const form::Control f = form::fieldOf(quantity);
    form.showView(f, form::makeResultView({text.toStdU32String(), form::ResultState::Current, notes, {}},
                                          form::controlRow(f).align, form.resultMetrics(f)));
}

// The tooltip Qt shows, while it is up.
QWidget *shownToolTip()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QTipLabel") && w->isVisible())
            return w;
    return nullptr;
}

QRect onScreen(const QWidget *w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); }

QString describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether a tooltip (its frame geometry: all it covers) stands beside a
// field: right of it, or left of it where the screen has no room on the
// right; its top aligned with the field's (within the rounding of a
// fractional scale), unless the screen's bottom moved it up; on the screen.
bool besideField(const QRect &tip, const QWidget *field)
{
    const QRect f = onScreen(field);
    const QRect screen = field->screen()->availableGeometry();
    const bool right = tip.left() > f.right() && tip.left() <= f.right() + 12;
    // (A field past the screen's edge, as at some scales on the small test
    // screen, has it against the screen's edge.)
    const bool left = tip.right() < f.left() && (tip.right() >= f.left() - 12 || tip.right() == screen.right()) &&
                      f.right() + 12 + tip.width() > screen.right();
    const bool top = std::abs(tip.top() - f.top()) <= 2 || (tip.top() < f.top() && tip.bottom() == screen.bottom());
    return (right || left) && top && screen.contains(tip);
}

// Makes a window active as the window manager would on a click elsewhere.
void activate(QWidget &window)
{
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

// Shows the window as the program does and waits until any box the first
// showing raised has been caught.
void showAndSettle(TMainForm &form, ModalCatcher &catcher)
{
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::qWait(50);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    Q_UNUSED(catcher);
}

}  // namespace

namespace {

// Whether a field draws `text` as its view fits it, from its pixels: whole
// at the view's size, the largest that fits with the margin kept, or (when
// the view cuts it) its start and the mark at the smallest size. Empty when
// so, else what differs.
QString drawnFit(QLineEdit *e, const QString &text, const form::ResultFit &fit)
{
    const FieldInk ink = inkOf(e);
    if (ink.first < 0)
        return QStringLiteral("nothing drawn");
    const qreal dpr = e->devicePixelRatioF();
    const int margin = int(form::kResultInkMargin * dpr);
    const QString where = QStringLiteral("ink %1..%2 inside %3..%4 at %5 px")
                              .arg(ink.first).arg(ink.last).arg(ink.innerLeft).arg(ink.innerRight).arg(fit.pixelSize);
    if (ink.first - ink.innerLeft < margin || ink.innerRight - ink.last < margin)
        return where + QStringLiteral(": too near the frame");
    const int available = ink.innerRight - ink.innerLeft + 1 - 2 * margin;
    const int slack = int(std::ceil(2 * dpr));
    const int drawn = ink.last - ink.first + 1;
    QFont font = voltrane::qt::fontFor(form::kControlFont);
    font.setPixelSize(fit.pixelSize);
    const int wholeAt = inkWidth(text, font, dpr);
    if (fit.whole) {
        if (std::abs(drawn - wholeAt) > 1)
            return where + QStringLiteral(": drawn %1 px, the whole text is %2").arg(drawn).arg(wholeAt);
        if (fit.pixelSize < form::kControlFont.pixelSize) {
            QFont larger = font;
            larger.setPixelSize(fit.pixelSize + 1);
            if (inkWidth(text, larger, dpr) <= available - slack)
                return where + QStringLiteral(": it would fit larger");
        }
        return {};
    }
    if (fit.pixelSize != form::kMinResultPixelSize || wholeAt <= available - slack)
        return where + QStringLiteral(": cut, though it fits");
    const QString start = QString::fromStdU32String(fit.shown);
    if (!start.endsWith(QStringLiteral("…")) || !text.startsWith(start.chopped(1)))
        return where + QStringLiteral(": not its start and the mark: ") + start;
    if (std::abs(drawn - inkWidth(start, font, dpr)) > 1)
        return where + QStringLiteral(": drawn %1 px, «%2» is %3").arg(drawn).arg(start).arg(inkWidth(start, font, dpr));
    return {};
}

voltrane::qt::InputField *inputOf(QLineEdit *e)
{
    auto *input = qobject_cast<voltrane::qt::InputField *>(e);
    if (!input)
        qFatal("%s is no input field", qPrintable(e->objectName()));
    return input;
}

// Whether the notes mark is drawn beside a field where the form layer puts
// it: its circle's outline in the system's text colour on all four sides,
// the window's colour inside it either side of the «i», and the «i»'s dot
// and stroke in the text colour, in the pixels of the field's parent.
bool notesMarkDrawn(QLineEdit *e)
{
    QWidget *parent = e->parentWidget();
    const QImage drawn = parent->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal dpr = parent->devicePixelRatioF();
    const QColor text = parent->palette().color(QPalette::WindowText);
    const QColor base = parent->palette().color(QPalette::Window);
    const auto distance = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const auto at = [&](qreal x, qreal y) { return QColor(drawn.pixel(int(x * dpr), int(y * dpr))); };
    const auto isText = [&](qreal x, qreal y) { return distance(at(x, y), text) < distance(at(x, y), base) / 3; };
    const auto isBase = [&](qreal x, qreal y) { return distance(at(x, y), base) < distance(at(x, y), text) / 3; };
    const QRect g = e->geometry();
    const form::NotesMark m = form::notesMarkBeside(form::Rect{g.x(), g.y(), g.width(), g.height()}, voltrane::qt::kDesignDpi);
    const qreal l = m.bounds.left, t = m.bounds.top, size = m.bounds.width, half = m.stroke / 2.0;
    const qreal cx = l + size / 2, cy = t + size / 2;
    return isText(l + half, cy) && isText(l + size - half, cy) && isText(cx, t + half) && isText(cx, t + size - half) &&
           isBase(l + size * 0.3, cy) && isBase(l + size * 0.7, cy) &&
           isText(m.stem.left + m.stem.width / 2.0, m.stem.top + m.stem.height / 2.0) &&
           isText(m.dot.left + m.dot.width / 2.0, m.dot.top + m.dot.height / 2.0);
}

QWidget *notesMarkOf(QLineEdit *e)
{
    auto *result = qobject_cast<voltrane::qt::ResultField *>(e);
    if (!result)
        qFatal("%s is no result field", qPrintable(e->objectName()));
    return result->notesMark();
}

// The window shown, active, the converter carried into the ring.
void showAndCarryOver(TMainForm &form, ModalCatcher &catcher)
{
    showAndSettle(form, catcher);
    activate(form);
    QPushButton *carry = button(form, "BtnCarryOver");
    QVERIFY(carry->isEnabled());
    QTest::mouseClick(carry, Qt::LeftButton);
    QCOMPARE(field(form, Quantity::WantedInductance)->text(), QStringLiteral("222,222"));
    form.setFocus();
    QApplication::processEvents();
}

}  // namespace

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void showFillsAllOutputs_data();
    void showFillsAllOutputs();
    void widgetsFollowTheTable();
    void showStopsAtConverterFailure();
    void typingGoesThroughTheFilter();
    void keyFilterLeavesEditingKeysAndPasting();
    void tabOrderFollowsTheGroups();
    void clickRunsTheCalculation();
    void carryOverFillsTheRingAndCalculatesIt();
    void carryOverIsDisabledWhileTheConverterDoesNotHold_data();
    void carryOverIsDisabledWhileTheConverterDoesNotHold();
    void localeChangeRereadsTheSeparator();
    void everyFieldIsNamedByItsLabel();
    void enterAndEscapePressNoButton();
    void labelsShowTheirWholeText();
    void resultsAreShownWhole_data();
    void resultsAreShownWhole();
    void errorBoxFitsTheScreen();
    void staysLightUnderADarkTheme();
    void qtTextsAreRussian();
    void typingAfterTheStartReplacesTheValue();
    void focusFromKeyboardOrWindowSelectsAll();
    void enterPressesAFocusedButton_data();
    void enterPressesAFocusedButton();
    void inputMenuShowsNoShortcutHints();
    void everyFieldsMenuCopiesTheDesign();
    void ctrlShiftCCopiesTheDesignAnywhere();
    void staleResultsAreMarked();
    void resultDescriptionFollowsItsText();
    void warningsAreMarkedAndTold();
    void warningMarkUsesTheSystemColours();
    void keyboardFocusShowsTheNotes();
    void typedOverKeepsItsInkUntilTheFocusLeaves();
    void inputsTellTheirUnit();
    void inputsAreShownWhole_data();
    void inputsAreShownWhole();
    void carriedInputsStayWholeAfterTabPassesThrough();
    void sameTextIsNoEdit();
    void shiftF10OpensTheFieldsMenu();
    void carryOverSaysWhatAndWhyNot_data();
    void carryOverSaysWhatAndWhyNot();
    void focusNotesCoverNoOtherFieldOfTheGroup();
    void notesAreMarkedBesideTheirResult();
    void everyElementIsNamedAndMarksBelongToTheirField();
    void designSummaryOpensWithTheProgramAndGivesUnits();
    void windowKeepsItsDesignedMinimumSize();
};

void MainFormTest::showFillsAllOutputs_data()
{
    QTest::addColumn<uint>("separator");
    QTest::addColumn<QString>("d1Default");
    QTest::addColumn<QStringList>("converter");  // L, C, Ipeak, Iripple, D
    QTest::addColumn<QStringList>("toroid");     // N, B

    QTest::newRow("comma") << uint(U',') << "29,5"
                           << QStringList{"222,222", "75,000", "6,900", "1,800", "0,500"}
                           << QStringList{"8,853", "2,570"};
    QTest::newRow("arabic") << uint(U'\u066B') << QString::fromUtf8("29\u066B5")
                            << QString::fromUtf8("222\u066B222|75\u066B000|6\u066B900|1\u066B800|0\u066B500").split('|')
                            << QString::fromUtf8("8\u066B853|2\u066B570").split('|');
}

void MainFormTest::showFillsAllOutputs()
{
    QFETCH(uint, separator);
    QFETCH(QString, d1Default);
    QFETCH(QStringList, converter);
    QFETCH(QStringList, toroid);

    ModalCatcher catcher;
    TMainForm form([separator] { return char32_t(separator); });
    QCOMPARE(form.windowTitle(), QString::fromUtf8(voltrane::identity::kAppTitle));
    QCOMPARE(field(form, Quantity::OuterDiameter)->text(), d1Default);
    showAndSettle(form, catcher);

    QCOMPARE(catcher.seen.size(), 0);
    QCOMPARE(texts(form, kConverterOutputs), converter);
    QCOMPARE(texts(form, kToroidOutputs), toroid);
}

void MainFormTest::showStopsAtConverterFailure()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    field(form, Quantity::VinMax)->setText(QString());
    showAndSettle(form, catcher);

    QCOMPARE(catcher.seen.size(), 1);
    const ModalCatcher::Seen &box = catcher.seen.front();
    QCOMPARE(box.title, QString::fromUtf8(voltrane::identity::kAppTitle));
    QCOMPARE(box.text, QStringLiteral("'' is not a valid floating point value."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    QCOMPARE(texts(form, kConverterOutputs), QStringList(5, QString()));
    QCOMPARE(texts(form, kToroidOutputs), QStringList(2, QString()));  // not run
    QVERIFY(form.isVisible());
}

void MainFormTest::widgetsFollowTheTable()
{
    TMainForm form([] { return U','; });
    for (const form::ControlRow &row : form::mainFormControls()) {
        QWidget *w = form.findChild<QWidget *>(QString::fromLatin1(row.name));
        QVERIFY2(w, row.name);
        QCOMPARE(w, form.control(row.id));
        QCOMPARE(w->parentWidget(), form.control(row.parent));
        QCOMPARE(w->pos(), QPoint(row.rect.left, row.rect.top));
        if (row.kind != form::ControlKind::Label)  // labels may grow to their text
            QCOMPARE(w->size(), QSize(row.rect.width, row.rect.height));
        switch (row.kind) {
        case form::ControlKind::Edit:
            QVERIFY(qobject_cast<QLineEdit *>(w));
            QCOMPARE(qobject_cast<QLineEdit *>(w)->text(), QString::fromStdU32String(form::defaultText(row.id, U',')));
            QCOMPARE(qobject_cast<QLineEdit *>(w)->alignment() & Qt::AlignHorizontal_Mask,
                     row.align == form::Align::Center ? Qt::AlignHCenter : Qt::AlignLeft);
            break;
        case form::ControlKind::Button:
            QCOMPARE(qobject_cast<QPushButton *>(w)->text(), QString::fromUtf8(row.text));
            break;
        case form::ControlKind::GroupBox:
            QCOMPARE(qobject_cast<QGroupBox *>(w)->title(), QString::fromUtf8(row.text));
            break;
        default:
            break;
        }
    }
    // The two Calculate buttons are told apart by what they calculate.
    const QString converter = button(form, "BtnCalcConverter")->accessibleDescription();
    const QString toroid = button(form, "BtnCalcToroid")->accessibleDescription();
    QVERIFY(!converter.isEmpty() && !toroid.isEmpty() && converter != toroid);
}

void MainFormTest::typingGoesThroughTheFilter()
{
    // The filter's decisions are the form layer's; here: every input field
    // has it, with the window's separator, and result fields have none.
    ModalCatcher catcher;
    TMainForm form([] { return U'\u066B'; });
    showAndSettle(form, catcher);
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit)
            continue;
        QLineEdit *field = edit(form, row.name);
        field->clear();
        type(field, QString::fromUtf8("1.5,2-x мм"));
        QCOMPARE(field->text(), form::isInputField(row.id) ? QString::fromUtf8("1\u066B5\u066B2")
                                                            : QString::fromUtf8("1.5,2-x мм"));
    }
}

void MainFormTest::keyFilterLeavesEditingKeysAndPasting()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    QLineEdit *field = ::field(form, Quantity::Vout);
    field->setText("123");

    // Enter and Escape are swallowed, and press no button.
    QSignalSpy converterClicks(button(form, "BtnCalcConverter"), &QPushButton::clicked);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Enter);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QStringLiteral("123"));
    QCOMPARE(converterClicks.count(), 0);

    // Keys that type no character keep working.
    field->setCursorPosition(3);
    QTest::keyClick(field, Qt::Key_Backspace);
    QCOMPARE(field->text(), QStringLiteral("12"));
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    QCOMPARE(field->text(), QStringLiteral("2"));
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClicks(field, "7");
    QCOMPARE(field->text(), QStringLiteral("72"));

    // The control characters of Ctrl+C, Ctrl+V and Ctrl+X are swallowed too.
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText("99");
    field->selectAll();
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboard->text(), QStringLiteral("99"));
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("72"));
    field->setCursorPosition(2);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("72"));

    // Text that arrives other than by typing is not filtered.
    clipboard->setText("-4 мм");
    field->paste();
    QCOMPARE(field->text(), QStringLiteral("72-4 мм"));
}

void MainFormTest::tabOrderFollowsTheGroups()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));

    // The order is the form layer's (checked there); here: Qt's Tab visits
    // exactly it, round the window and back to the first stop.
    QStringList expected;
    for (const form::Control c : form::tabOrder())
        expected << QString::fromLatin1(form::controlName(c));
    QCOMPARE(expected.size(), 24);  // every field and button
    form.findChild<QWidget *>(expected.front())->setFocus();
    expected << expected.front();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), expected.at(expected.size() - 2));
}

void MainFormTest::clickRunsTheCalculation()
{
    // Which step fails with which message is the form layer's and the core's
    // business; here: a click reaches the flow, its box appears over the
    // window, and the fields show what the flow wrote.
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    for (const Quantity q : kConverterOutputs)
        field(form, q)->setText("x");
    field(form, Quantity::Ripple)->setText("0");

    QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(catcher.seen.front().title, QString::fromUtf8(voltrane::identity::kAppTitle));
    QCOMPARE(catcher.seen.front().text, QStringLiteral("Floating point division by zero."));
    QCOMPARE(texts(form, kConverterOutputs), (QStringList{"222,222", "x", "6,900", "1,800", "0,500"}));

    field(form, Quantity::Ripple)->setText("200");
    QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(texts(form, kConverterOutputs), (QStringList{"222,222", "75,000", "6,900", "1,800", "0,500"}));
}

void MainFormTest::carryOverFillsTheRingAndCalculatesIt()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QPushButton *carry = button(form, "BtnCarryOver");
    QVERIFY(carry);
    QCOMPARE(carry->text(), QString::fromUtf8(form::controlRow(form::Control::BtnCarryOver).text));
    QCOMPARE(carry->font(), button(form, "BtnAbout")->font());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(carry);  // owned by Qt
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), carry->text());
    QVERIFY(carry->isEnabled());
    // Enabled, it says what it carries where.
    QCOMPARE(carry->toolTip(), QString::fromUtf8("Перенести в расчет индуктивности L\u00A0=\u00A0222,222\u00A0мкГн и "
                                                 "Ipeak\u00A0=\u00A06,900\u00A0А (в поля «L, мкГн» и «I, А») и "
                                                 "рассчитать кольцо"));

    QTest::mouseClick(carry, Qt::LeftButton);
    QVERIFY(catcher.seen.isEmpty());
    QCOMPARE(field(form, Quantity::WantedInductance)->text(), QStringLiteral("222,222"));
    QCOMPARE(field(form, Quantity::Current)->text(), QStringLiteral("6,900"));
    QCOMPARE(texts(form, kToroidOutputs), (QStringList{"8,898", "2,228"}));
    for (const Quantity q : kToroidOutputs)
        QVERIFY(!field(form, q)->toolTip().contains(QString::fromUtf8(form::kStaleNote)));
    QVERIFY2(carry->isEnabled(), "the ring's calculation leaves the button as it is");
}

void MainFormTest::carryOverIsDisabledWhileTheConverterDoesNotHold_data()
{
    QTest::addColumn<Quantity>("typedInto");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("calculate");  // «Рассчитать» of the converter after typing
    QTest::addColumn<QString>("says");    // the tooltip's first line; empty: any reason

    QTest::newRow("Vout above Vin, calculated") << Quantity::Vout << "30" << true << QString();
    QTest::newRow("L typed over") << Quantity::Inductance << "100" << false
                                  << QString::fromUtf8("Результат L введен вручную");
    QTest::newRow("Ipeak typed over") << Quantity::Ipeak << "7" << false
                                      << QString::fromUtf8("Результат Ipeak введен вручную");
    QTest::newRow("an input changed") << Quantity::IoutMax << "7" << false
                                      << QString::fromUtf8("Результаты L и Ipeak не пересчитаны для текущих данных");
}

void MainFormTest::carryOverIsDisabledWhileTheConverterDoesNotHold()
{
    QFETCH(Quantity, typedInto);
    QFETCH(QString, typed);
    QFETCH(bool, calculate);
    QFETCH(QString, says);

    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QPushButton *carry = button(form, "BtnCarryOver");
    QVERIFY(carry->isEnabled());
    retypeField(form, typedInto, qPrintable(typed));
    if (calculate)
        QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
    QVERIFY(!carry->isEnabled());
    // Why, then what helps, each on a line; shown on hover although disabled.
    const QStringList lines = carry->toolTip().split(QLatin1Char('\n'));
    QVERIFY2(lines.size() >= 2 && lines.front().startsWith(QString::fromUtf8("Результат")), qPrintable(carry->toolTip()));
    if (!says.isEmpty())
        QCOMPARE(lines.front(), says);
    QVERIFY(carry->accessibleDescription().endsWith(carry->toolTip()));
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), carry->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(carry, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), carry->toolTip());
    QToolTip::hideText();
    // Clicked anyway (by the program, say), it carries nothing.
    carry->click();
    QCOMPARE(field(form, Quantity::WantedInductance)->text(), QStringLiteral("220"));

    // The converter calculated for the defaults again: enabled, saying what it carries.
    retypeField(form, Quantity::Vout, "12");
    retypeField(form, Quantity::IoutMax, "6");
    QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
    QVERIFY(carry->isEnabled());
    QVERIFY(carry->toolTip().startsWith(QString::fromUtf8("Перенести в расчет индуктивности L")));
}

void MainFormTest::localeChangeRereadsTheSeparator()
{
    char32_t separator = U',';
    ModalCatcher catcher;
    TMainForm form([&separator] { return separator; });
    showAndSettle(form, catcher);

    separator = U'.';
    QEvent change(QEvent::LocaleChange);
    QApplication::sendEvent(&form, &change);
    QCOMPARE(form.decimalSeparator(), U'.');

    field(form, Quantity::OuterDiameter)->setText("29.5");
    field(form, Quantity::CoreHeight)->clear();
    QTest::keyClicks(field(form, Quantity::CoreHeight), "14,5");
    QCOMPARE(field(form, Quantity::CoreHeight)->text(), QStringLiteral("14.5"));
    QTest::mouseClick(button(form, "BtnCalcToroid"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(catcher.seen.size(), 0);
    QCOMPARE(texts(form, kToroidOutputs), (QStringList{"8.853", "2.570"}));
}

void MainFormTest::everyFieldIsNamedByItsLabel()
{
    TMainForm form([] { return U','; });
    const QList<QLineEdit *> edits = form.findChildren<QLineEdit *>();
    QCOMPARE(edits.size(), 19);
    for (QLineEdit *e : edits) {
        auto *label = form.findChild<QLabel *>("Label" + e->objectName().mid(4));
        QVERIFY2(label, qPrintable(e->objectName()));
        QCOMPARE(label->buddy(), e);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(e);
        QVERIFY(accessible);
        // By its label, unless its caption does not say what it is (μ's «u»).
        const char *own = form::accessibleName(controlNamed(e->objectName()));
        QCOMPARE(accessible->text(QAccessible::Name), *own ? QString::fromUtf8(own) : label->text());
        QVERIFY(e->focusPolicy() & Qt::TabFocus);
    }
    auto *picture = form.findChild<QLabel *>("ImgInductor");
    QVERIFY(!picture->pixmap().isNull());
    QVERIFY(picture->pixmap().hasAlphaChannel());
    QVERIFY(!picture->accessibleDescription().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(picture);
    QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
}

void MainFormTest::enterAndEscapePressNoButton()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    for (const char *name : {"BtnCalcConverter", "BtnCalcToroid", "BtnAbout"}) {
        QPushButton *b = button(form, name);
        QVERIFY(!b->isDefault());
        QVERIFY(!b->autoDefault());
    }
    // In an output field (no filter there), Enter and Escape reach the window.
    QSignalSpy clicks(button(form, "BtnAbout"), &QPushButton::clicked);
    QTest::keyClick(field(form, Quantity::Inductance), Qt::Key_Return);
    QTest::keyClick(field(form, Quantity::Inductance), Qt::Key_Escape);
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(catcher.seen.size(), 0);
}

void MainFormTest::labelsShowTheirWholeText()
{
    // Whatever font stands in for Verdana, no caption is clipped and no
    // label runs into the field beside it.
    TMainForm form([] { return U','; });
    for (QLabel *label : form.findChildren<QLabel *>()) {
        if (label->text().isEmpty())
            continue;
        const int needed = label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(label->contentsRect().width() >= needed, qPrintable(label->objectName()));
        QLineEdit *field = qobject_cast<QLineEdit *>(label->buddy());
        QVERIFY(field);
        const bool sameRow = label->geometry().top() < field->geometry().bottom() &&
                             field->geometry().top() < label->geometry().bottom();
        if (sameRow && field->x() > label->x())
            QVERIFY2(label->geometry().right() < field->geometry().left(), qPrintable(label->objectName()));
    }
    for (QAbstractButton *b : form.findChildren<QAbstractButton *>())
        QVERIFY2(b->width() >= b->fontMetrics().horizontalAdvance(b->text()) + 8, qPrintable(b->objectName()));
    for (QGroupBox *g : form.findChildren<QGroupBox *>())
        QVERIFY(g->width() >= g->fontMetrics().horizontalAdvance(g->title()) + 8);
}

void MainFormTest::resultsAreShownWhole_data()
{
    QTest::addColumn<Quantity>("quantity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");  // Fit: whether it must be whole or marked, or either
    QTest::addColumn<bool>("warned");   // drawn with the warning mark beside the field

    // The converter's fields are 70 px wide, the toroid's 60 px. Short texts
    // fit whole and the longest cannot fit at the smallest size whatever the
    // font; between them, the font in use decides, and the checks hold
    // either way.
    for (const Quantity q : kConverterOutputs + kToroidOutputs) {
        const QString name = QString::fromLatin1(form::controlName(form::fieldOf(q)));
        const auto row = [&](const char *text, Fit expected) {
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, QString::fromUtf8(text))))
                << q << QString::fromUtf8(text) << int(expected) << false;
            // The mark is beside the field: the number keeps the whole field.
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 warned").arg(name, QString::fromUtf8(text))))
                << q << QString::fromUtf8(text) << int(expected) << true;
        };
        row("222,222", Fit::Whole);
        row("0,333", Fit::Whole);
        row("2,570", Fit::Whole);  // the default B, warned as the window opens
        row("-277,778", Fit::Either);
        row("5333,333", Fit::Either);
        row("625000,000", Fit::Either);
        row("-1234317,811", Fit::Marked);
        row("-8888888,889", Fit::Marked);
        row("3,333E+18", Fit::Either);
        row("-9,999E+99", Fit::Either);
        row("-1,798E+308", Fit::Either);
        row("32126960210496332,000", Fit::Marked);
        row("-999999999999999999,999", Fit::Marked);
    }
}

void MainFormTest::resultsAreShownWhole()
{
    // Everything here is measured on the field's own pixels and on text
    // drawn apart from it, not with the window's measuring code.
    QFETCH(Quantity, quantity);
    QFETCH(QString, text);
    QFETCH(int, expected);
    QFETCH(bool, warned);

    TMainForm form([] { return U','; });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLineEdit *e = field(form, quantity);
    // Notes as the flow would tell them with this text (those of the first
    // calculation belong to its results).
    const form::ResultNotes notes = warned ? form::ResultNotes{{U"Внимание: проверка"}, {}} : form::ResultNotes{};
    showAsComputed(form, quantity, text, notes);
    QCOMPARE(markDrawn(e), warned);
    QVERIFY(!markOf(e)->geometry().intersects(e->geometry()));

    QCOMPARE(e->text(), text);
    QCOMPARE(e->toolTip(), warned ? text + QStringLiteral("\nВнимание: проверка") : text);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(e);
    QCOMPARE(accessible->text(QAccessible::Value), text);

    const int size = e->font().pixelSize();
    QVERIFY2(size >= form::kMinResultPixelSize && size <= form::kControlFont.pixelSize, qPrintable(QString::number(size)));
    const qreal dpr = e->devicePixelRatioF();
    // Warned or not, the text has the whole field, its ink the only ink in it.
    const FieldInk ink = inkOf(e);
    QVERIFY2(ink.first >= 0, "nothing drawn");
    // At least two pixels (at 96 dpi) between the ink and the frame.
    const int margin = int(form::kResultInkMargin * dpr);
    const int leftEdge = ink.innerLeft;
    const QString where = QStringLiteral("ink %1..%2 inside %3..%4 at %5 px")
                              .arg(ink.first).arg(ink.last).arg(leftEdge).arg(ink.innerRight).arg(size);
    QVERIFY2(ink.first - leftEdge >= margin && ink.innerRight - ink.last >= margin, qPrintable(where));

    // The room for ink, and what the window may keep of it in rounding.
    const int available = ink.innerRight - leftEdge + 1 - 2 * margin;
    const int slack = int(std::ceil(2 * dpr));
    const int drawn = ink.last - ink.first + 1;
    const int wholeAt = inkWidth(text, e->font(), dpr);
    if (std::abs(drawn - wholeAt) <= 1) {
        QVERIFY2(expected != int(Fit::Marked), qPrintable(where));
        // The largest size it fits at.
        if (size < form::kControlFont.pixelSize) {
            QFont larger = e->font();
            larger.setPixelSize(size + 1);
            QVERIFY2(inkWidth(text, larger, dpr) > available - slack, qPrintable(where));
        }
    } else {
        QVERIFY2(expected != int(Fit::Whole), qPrintable(where));
        // Too wide even at the smallest size: its start, then the mark.
        QCOMPARE(size, form::kMinResultPixelSize);
        QVERIFY2(wholeAt > available - slack, qPrintable(where));
        int longest = 0;
        for (int k = 1; k < text.size(); ++k)
            if (inkWidth(text.left(k) + QStringLiteral("…"), e->font(), dpr) <= available)
                longest = k;
        QVERIFY2(longest > 0, qPrintable(where));
        const auto drawnIs = [&](int k) {
            return k > 0 && std::abs(drawn - inkWidth(text.left(k) + QStringLiteral("…"), e->font(), dpr)) <= 1;
        };
        QVERIFY2(drawnIs(longest) || drawnIs(longest - 1), qPrintable(where + QStringLiteral(", %1 characters fit").arg(longest)));
    }

    // A copy takes the whole text, however it is shown: by the keys, and
    // by select all and copy.
    QApplication::clipboard()->clear();
    e->setFocus(Qt::TabFocusReason);
    QTest::keyClick(e, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), text);
    QApplication::clipboard()->clear();
    e->selectAll();
    e->copy();
    QCOMPARE(QApplication::clipboard()->text(), text);
}

void MainFormTest::errorBoxFitsTheScreen()
{
    ModalCatcher catcher;
    QRect boxGeometry;
    bool okVisible = false;
    catcher.handle = [&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        QVERIFY(box);
        boxGeometry = box->frameGeometry();
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        okVisible = ok && ok->isVisible() &&
                    box->screen()->availableGeometry().contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()));
        ok->click();
    };
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    field(form, Quantity::VinMax)->setText(QString(32000, u'9') + u'x');
    QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QCOMPARE(catcher.seen.size(), 1);
    QVERIFY(catcher.seen.front().text.contains(QStringLiteral("…")));
    QVERIFY(catcher.seen.front().text.endsWith(QStringLiteral("9x' is not a valid floating point value.")));
    QVERIFY(form.screen()->availableGeometry().contains(boxGeometry));
    QVERIFY(okVisible);
}

void MainFormTest::staysLightUnderADarkTheme()
{
    const QPalette original = QApplication::palette();
    QPalette dark(QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::ButtonText, QColor(0xF0, 0xF0, 0xF0));
    QApplication::setPalette(dark);

    TMainForm form([] { return U','; });
    // The theme may change while the program runs, too.
    QApplication::setPalette(dark);
    QApplication::processEvents();
    QList<QWidget *> widgets = form.findChildren<QWidget *>();
    widgets << &form;

    // Boxes and menus are windows of their own: the application's palette,
    // set at start over whatever the theme gave, keeps them light as well.
    voltrane::qt::applyApplicationLook(*qApp);
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(voltrane::identity::kAppTitle), "text", QMessageBox::Ok);
    std::unique_ptr<QMenu> menu(field(form, Quantity::VinMax)->createStandardContextMenu());
    widgets << &box << menu.get();

    for (QWidget *w : widgets) {
        // A disabled control (the carry-over button before a calculation)
        // draws from the palette's disabled group: its active colours are
        // what it takes when enabled.
        const QPalette &palette = w->palette();
        const QPalette::ColorGroup group = w->isEnabled() ? palette.currentColorGroup() : QPalette::Active;
        const auto p = [&] { QPalette shown = palette; shown.setCurrentColorGroup(group); return shown; }();
        QCOMPARE(p.color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(p.color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
        // Results not yet calculated are drawn stale: the light palette's
        // disabled text, grey on white.
        const QColor text = p.color(QPalette::Text);
        if (w->toolTip().contains(QString::fromUtf8(form::kStaleNote)))
            QCOMPARE(text, voltrane::qt::lightPalette().color(QPalette::Disabled, QPalette::Text));
        else
            QCOMPARE(text, QColor(Qt::black));
        QCOMPARE(p.color(QPalette::ButtonText), QColor(Qt::black));
    }
    QApplication::setPalette(original);
}

void MainFormTest::qtTextsAreRussian()
{
    // Whatever the locale (the test runs in C), Qt's own texts are Russian.
    QVERIFY2(voltrane::qt::applyApplicationLook(*qApp), "Qt's Russian translations are not installed");
    TMainForm form([] { return U','; });
    std::unique_ptr<QMenu> menu(field(form, Quantity::VinMax)->createStandardContextMenu());
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    QVERIFY(texts.size() >= 5);
    for (const QString &t : texts) {
        QVERIFY2(std::any_of(t.begin(), t.end(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; }),
                 qPrintable(t));
    }
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(voltrane::identity::kAppTitle), "text", QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("OK"));  // the same word in Russian
    QMessageBox question(QMessageBox::Question, QString::fromUtf8(voltrane::identity::kAppTitle), "text", QMessageBox::Cancel);
    QVERIFY(question.button(QMessageBox::Cancel)->text().contains(QStringLiteral("Отмена")));
}

void MainFormTest::typingAfterTheStartReplacesTheValue()
{
    // The user's first keys after the start: «36» into Vin, six Tabs to the
    // converter's Calculate button, Enter.
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QCOMPARE(QApplication::focusWidget(), field(form, Quantity::VinMax));

    QTest::keyClicks(QApplication::focusWidget(), "36");
    QCOMPARE(field(form, Quantity::VinMax)->text(), QStringLiteral("36"));
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button(form, "BtnCalcConverter"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    QCOMPARE(field(form, Quantity::DutyCycle)->text(), QStringLiteral("0,333"));
    QCOMPARE(catcher.seen.size(), 0);
}

void MainFormTest::focusFromKeyboardOrWindowSelectsAll()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QLineEdit *vin = field(form, Quantity::VinMax);
    QLineEdit *vout = field(form, Quantity::Vout);
    QLineEdit *inductance = field(form, Quantity::Inductance);
    QCOMPARE(vin->selectedText(), vin->text());

    // A click places the caret where it points, selecting nothing.
    QTest::mouseClick(vout, Qt::LeftButton, {}, QPoint(4, vout->height() / 2));
    QCOMPARE(QApplication::focusWidget(), vout);
    QVERIFY(!vout->hasSelectedText());

    // Back from another window: the field with the focus is selected whole.
    QWidget other;
    other.resize(100, 100);
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    activate(other);
    activate(form);
    QCOMPARE(QApplication::focusWidget(), vout);
    QCOMPARE(vout->selectedText(), vout->text());

    // From the keyboard, into an input or a result field.
    vout->deselect();
    QTest::keyClick(vout, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), vin);
    QCOMPARE(vin->selectedText(), vin->text());
    inductance->setFocus(Qt::TabFocusReason);
    QCOMPARE(inductance->selectedText(), inductance->text());
    QVERIFY(!inductance->text().isEmpty());
}

void MainFormTest::enterPressesAFocusedButton_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("clicks");

    for (const char *name : {"BtnCalcConverter", "BtnCalcToroid", "BtnCarryOver", "BtnAbout"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 Return").arg(name))) << name << int(Qt::Key_Return) << 0 << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 keypad Enter").arg(name)))
            << name << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 Space").arg(name))) << name << int(Qt::Key_Space) << 0 << 1;
        QTest::newRow(qPrintable(QStringLiteral("%1 Escape").arg(name))) << name << int(Qt::Key_Escape) << 0 << 0;
        QTest::newRow(qPrintable(QStringLiteral("%1 Ctrl+Return").arg(name)))
            << name << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0;
    }
}

void MainFormTest::enterPressesAFocusedButton()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, clicks);

    ModalCatcher catcher;  // the About window, closed as it opens
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QPushButton *b = button(form, qPrintable(name));
    b->setFocus(Qt::TabFocusReason);
    QSignalSpy clicked(b, &QPushButton::clicked);
    QTest::keyClick(b, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(clicked.count(), clicks);
    // The About button opened its window each time it was pressed.
    QCOMPARE(catcher.seen.size(), name == QLatin1String("BtnAbout") ? clicks : 0);
}

void MainFormTest::inputMenuShowsNoShortcutHints()
{
    // The input fields' key filter swallows Ctrl+Z, X, C, V and A, so their
    // menu must not offer those keys; the items themselves work.
    QGuiApplication::styleHints()->setShowShortcutsInContextMenus(true);
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);

    const auto openMenu = [](QLineEdit *e) {
        e->setFocus(Qt::MouseFocusReason);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(e, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            qFatal("no context menu");
        return menu;
    };
    const auto itemTexts = [](const QMenu *menu) {
        QStringList out;
        for (const QAction *a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    };
    // A result field keeps the standard menu, with its hints: those keys work there.
    QMenu *resultMenu = openMenu(field(form, Quantity::Inductance));
    const QStringList standard = itemTexts(resultMenu);
    QVERIFY2(standard.filter(QStringLiteral("\t")).size() >= 5, qPrintable(standard.join(" | ")));
    resultMenu->close();
    // The items by their place in the standard menu, found by the hint each has there.
    const auto place = [&standard](QKeySequence::StandardKey key) {
        const QString hint = QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
        const auto found = std::find_if(standard.begin(), standard.end(), [&](const QString &t) { return t.endsWith(hint); });
        if (found == standard.end())
            qFatal("no item with the hint %s", qPrintable(hint));
        return int(found - standard.begin());
    };
    const auto item = [](const QMenu *menu, int place) {
        QList<QAction *> items = menu->actions();
        items.removeIf([](const QAction *a) { return a->isSeparator(); });
        return items.at(place);
    };
    const int selectAll = place(QKeySequence::SelectAll);
    const int copy = place(QKeySequence::Copy);
    const int paste = place(QKeySequence::Paste);

    for (const form::ControlRow &row : form::mainFormControls()) {
        if (!form::isInputField(row.id))
            continue;
        QLineEdit *e = edit(form, row.name);
        QMenu *menu = openMenu(e);
        QStringList withoutHints;
        for (const QString &t : standard)
            withoutHints << t.section(QLatin1Char('\t'), 0, 0);
        QCOMPARE(itemTexts(menu), withoutHints);
        for (const QAction *a : menu->actions())
            QVERIFY2(a->shortcut().isEmpty() || !a->isShortcutVisibleInContextMenu(), row.name);

        // Select all, Copy and Paste from the menu, each opened afresh as
        // the user would (the menu enables what applies when it opens).
        const QString text = e->text();
        const auto choose = [&](int place) {
            QMenu *menu = openMenu(e);
            QAction *action = item(menu, place);
            QVERIFY(action->isEnabled());
            action->trigger();
            menu->close();
        };
        menu->close();
        choose(selectAll);
        QCOMPARE(e->selectedText(), text);
        QApplication::clipboard()->clear();
        choose(copy);
        QCOMPARE(QApplication::clipboard()->text(), text);
        e->setCursorPosition(e->text().size());
        choose(paste);
        QCOMPARE(e->text(), text + text);
    }
}

void MainFormTest::everyFieldsMenuCopiesTheDesign()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    retypeField(form, Quantity::CoreHeight, "10");  // the ring's results no longer hold
    const QString item = QString::fromUtf8("Копировать расчёт");
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit)
            continue;
        QLineEdit *e = edit(form, row.name);
        e->setFocus(Qt::MouseFocusReason);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), e->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(e, &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY2(menu, row.name);
        QAction *copy = menu->actions().isEmpty() ? nullptr : menu->actions().back();
        QVERIFY2(copy && copy->text() == item, row.name);
        QVERIFY(menu->actions().size() > 5);  // the standard items first
        QApplication::clipboard()->clear();
        copy->trigger();
        menu->close();
        const QString design = QApplication::clipboard()->text();
        QVERIFY2(design.startsWith(QString::fromStdU32String(form::summaryHeading()) +
                                   QString::fromUtf8("\n\nРасчет преобразователя\nМаксимальное входное напряжение: 24 В\n")),
                 qPrintable(design));
        // Each of L's notes, as its tooltip tells them (after the text), indented below it.
        QStringList notes = field(form, Quantity::Inductance)->toolTip().split(QLatin1Char('\n'));
        notes.removeFirst();
        QVERIFY(!notes.isEmpty());
        QVERIFY2(design.contains(QString::fromUtf8("\nИндуктивность дросселя - L, мкГн: 222,222\n  ") +
                                 notes.join(QStringLiteral("\n  ")) + QLatin1Char('\n')),
                 qPrintable(design));
        QVERIFY2(design.contains(QString::fromUtf8("\n\nРасчет индуктивности\nD1, мм: 29,5\nD2, мм: 19\nh, мм: 10\n")),
                 qPrintable(design));
        QVERIFY2(design.contains(QString::fromUtf8("\nN: 8,853 (устарело)\nB, Тл: 2,570 (устарело)\n")), qPrintable(design));
        QCOMPARE(edit(form, row.name)->text(), e->text());
    }
}

void MainFormTest::ctrlShiftCCopiesTheDesignAnywhere()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    for (const char *name : {"Edit4", "Edit5", "BtnCalcToroid", "BtnCarryOver"}) {
        QWidget *w = form.findChild<QWidget *>(QString::fromLatin1(name));
        w->setFocus(Qt::TabFocusReason);
        const QString before = field(form, Quantity::VinMax)->text();
        QApplication::clipboard()->clear();
        QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QString design = QApplication::clipboard()->text();
        QVERIFY2(design.startsWith(QString::fromStdU32String(form::summaryHeading()) +
                                   QString::fromUtf8("\n\nРасчет преобразователя\n")),
                 name);
        QVERIFY2(design.contains(QString::fromUtf8("\nN: 8,853\n  ")), qPrintable(design));
        QCOMPARE(field(form, Quantity::VinMax)->text(), before);
    }
}

void MainFormTest::staleResultsAreMarked()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    const QColor disabled = field(form, Quantity::Inductance)->palette().color(QPalette::Disabled, QPalette::Text);
    QVERIFY(disabled.value() > 64);  // a grey that tells itself from black

    struct Step {
        const char *what;
        std::function<void()> act;
        QList<Quantity> stale;
    };
    const QList<Step> steps = {
        {"defaults", [] {}, {}},
        {"Vin edited", [&] { retypeField(form, Quantity::VinMax, "36"); }, kConverterOutputs},
        {"converter calculated", [&] { button(form, "BtnCalcConverter")->click(); }, {}},
        {"Vin 0 calculated",
         [&] {
             retypeField(form, Quantity::VinMax, "0");
             button(form, "BtnCalcConverter")->click();
         },
         {Quantity::Inductance, Quantity::Capacitance, Quantity::DutyCycle}},
        {"D1 edited", [&] { retypeField(form, Quantity::OuterDiameter, "30"); },
         {Quantity::Inductance, Quantity::Capacitance, Quantity::DutyCycle, Quantity::Turns, Quantity::FluxDensity}},
        {"toroid calculated", [&] { button(form, "BtnCalcToroid")->click(); },
         {Quantity::Inductance, Quantity::Capacitance, Quantity::DutyCycle}},
        {"Vin 24 calculated",
         [&] {
             retypeField(form, Quantity::VinMax, "24");
             button(form, "BtnCalcConverter")->click();
         },
         {}},
    };
    const QString note = QString::fromUtf8(form::kStaleNote);
    for (const Step &step : steps) {
        step.act();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QApplication::processEvents();
        form.setFocus();  // off the fields, so each draws as a result
        for (const Quantity q : kConverterOutputs + kToroidOutputs) {
            QLineEdit *e = field(form, q);
            const bool stale = step.stale.contains(q);
            const QString where = QStringLiteral("%1: %2").arg(step.what, e->objectName());
            QVERIFY2(!e->text().isEmpty(), qPrintable(where));
            // The whole text first; the stale note instead of any notes.
            QCOMPARE(e->toolTip().section(QLatin1Char('\n'), 0, 0), e->text());
            if (stale)
                QCOMPARE(e->toolTip(), e->text() + "\n" + note);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(e);
            QCOMPARE(accessible->text(QAccessible::Description).contains(note), stale);
            if (stale) {
                QCOMPARE(accessible->text(QAccessible::Description), note);
                QVERIFY2(!markDrawn(e), qPrintable(where));
            }
            const int darkest = darkestInk(e);
            if (stale)
                QVERIFY2(std::abs(darkest - disabled.value()) <= 8, qPrintable(where + ": " + QString::number(darkest)));
            else
                QVERIFY2(darkest <= 16, qPrintable(where + ": " + QString::number(darkest)));
        }
    }
    QCOMPARE(catcher.seen.size(), 1);  // Vin 0
    QCOMPARE(field(form, Quantity::DutyCycle)->text(), QStringLiteral("0,500"));
}

void MainFormTest::resultDescriptionFollowsItsText()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QLineEdit *inductance = field(form, Quantity::Inductance);
    QVERIFY(inductance->toolTip().startsWith(QStringLiteral("222,222\n")));
    const QString note = QString::fromUtf8(form::kTypedOverNote);

    // Typed over by the user: the tooltip and the value say what it shows,
    // and that it is the user's number, not a computed result.
    inductance->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(inductance, "abc");
    QCOMPARE(inductance->text(), QStringLiteral("abc"));
    QCOMPARE(inductance->toolTip(), QStringLiteral("abc\n") + note);
    QCOMPARE(QAccessible::queryAccessibleInterface(inductance)->text(QAccessible::Value), QStringLiteral("abc"));

    // Long enough to be cut, typed or pasted: the tooltip still has it whole.
    const QString longText = QStringLiteral("-1234567890,123456");
    inductance->selectAll();
    QApplication::clipboard()->setText(longText);
    QTest::keyClick(inductance, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(inductance->text(), longText);
    QCOMPARE(inductance->toolTip(), longText + "\n" + note);
    form.setFocus();
    QCOMPARE(inductance->font().pixelSize(), form::kMinResultPixelSize);
}

void MainFormTest::warningsAreMarkedAndTold()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    const auto calculate = [&](const char *name) { button(form, name)->click(); };
    const QString warning = QString::fromUtf8(form::kWarningPrefix);
    const QString note = QString::fromUtf8(form::kStaleNote);
    const QString typedNote = QString::fromUtf8(form::kTypedOverNote);

    struct Step {
        const char *what;
        std::function<void()> act;
        QList<Quantity> warned;
        QList<Quantity> stale;
        QList<Quantity> typedOver = {};
    };
    const QList<Step> steps = {
        {"defaults: B alone", [] {}, {Quantity::FluxDensity}, {}},
        {"Vout 30: every converter result too",
         [&] {
             retypeField(form, Quantity::Vout, "30");
             calculate("BtnCalcConverter");
         },
         kConverterOutputs + QList<Quantity>{Quantity::FluxDensity}, {}},
        {"B typed over", [&] { retypeField(form, Quantity::FluxDensity, "1"); },
         kConverterOutputs, {}, {Quantity::FluxDensity}},
        {"N typed over, B calculated again",
         [&] {
             retypeField(form, Quantity::Turns, "9");
             calculate("BtnCalcToroid");
         },
         kConverterOutputs + QList<Quantity>{Quantity::FluxDensity}, {}},
        {"Vin edited", [&] { retypeField(form, Quantity::VinMax, "36"); }, {Quantity::FluxDensity}, kConverterOutputs},
        {"I 0,5: B 0,161 T", [&] {
             retypeField(form, Quantity::Current, "0,5");
             calculate("BtnCalcToroid");
         },
         {}, kConverterOutputs},
    };
    for (const Step &step : steps) {
        step.act();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        form.setFocus();  // off the fields, so each draws as a result
        QApplication::processEvents();
        for (const Quantity q : kConverterOutputs + kToroidOutputs) {
            QLineEdit *e = field(form, q);
            const bool warned = step.warned.contains(q);
            const bool stale = step.stale.contains(q);
            const QString where = QStringLiteral("%1: %2").arg(step.what, e->objectName());
            // What assistive technology reads (for a field without a
            // description of its own, Qt gives its tooltip instead).
            const QString description = e->accessibleDescription();
            QCOMPARE(QAccessible::queryAccessibleInterface(e)->text(QAccessible::Description),
                     description.isEmpty() ? e->toolTip() : description);
            const QStringList lines = description.split(QLatin1Char('\n'));
            QCOMPARE(markDrawn(e), warned);
            QCOMPARE(markOf(e)->isVisible(), warned);
            {
                // Beside the field, outside it, between its label's text
                // (as drawn, at this scale) and it, centred on its height:
                // where it goes for every result, Ipeak's narrowest gap too.
                const QRect mark = markOf(e)->geometry();
                auto *label = qobject_cast<QLabel *>(form.control(form::labelOf(form::fieldOf(q))));
                const int textRight = label->geometry().left() + label->contentsRect().left() +
                                      label->fontMetrics().horizontalAdvance(label->text());
                QVERIFY2(!mark.intersects(e->geometry()) && mark.right() < e->geometry().left(), qPrintable(where));
                QVERIFY2(mark.left() > textRight, qPrintable(where + QStringLiteral(": the label's text ends at %1, "
                                                                                   "the mark begins at %2")
                                                                    .arg(textRight).arg(mark.left())));
                QVERIFY2(std::abs(mark.center().y() - e->geometry().center().y()) <= 1, qPrintable(where));
            }
            const bool warningLine =
                std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(warning); });
            QVERIFY2(warningLine == warned, qPrintable(where + ": " + description));
            // The tooltip: the whole text, then the same lines.
            QCOMPARE(e->toolTip(), description.isEmpty() ? e->text() : e->text() + "\n" + description);
            QCOMPARE(description == note, stale);
            QCOMPARE(description == typedNote, step.typedOver.contains(q));
        }
    }
    QCOMPARE(catcher.seen.size(), 0);
    QCOMPARE(field(form, Quantity::FluxDensity)->text(), QStringLiteral("0,161"));
}

void MainFormTest::warningMarkUsesTheSystemColours()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    QLineEdit *b = field(form, Quantity::FluxDensity);
    QVERIFY(markDrawn(b));
    // A high-contrast scheme: light text on black. The mark follows the
    // system's colours where it lies, so it is still there and readable.
    QWidget *group = b->parentWidget();
    QPalette contrast = group->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        contrast.setColor(group, QPalette::Window, Qt::black);
        contrast.setColor(group, QPalette::WindowText, Qt::yellow);
    }
    group->setPalette(contrast);
    QVERIFY(markDrawn(b));
    const form::WarningMark m = markBeside(b);
    const QImage drawn = group->grab().toImage();
    const qreal dpr = group->devicePixelRatioF();
    const QPoint inTriangle(int((m.triangle[2].x + 2.5) * dpr), int((m.bounds.bottom() - 1.5) * dpr));
    QCOMPARE(QColor(drawn.pixel(inTriangle)), QColor(Qt::yellow));

    // A long tooltip line wraps: shown as rich text, the property stays
    // plain. Hovering the mark shows the field's tooltip as hovering the
    // field does.
    for (QWidget *hovered : {static_cast<QWidget *>(b), markOf(b)}) {
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), hovered->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(hovered, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY2(QToolTip::text().count(QStringLiteral("<p ")) == b->toolTip().count(QLatin1Char('\n')) + 1,
                 qPrintable(QToolTip::text()));
        QVERIFY(QToolTip::text().contains(b->text()));
        QVERIFY(!b->toolTip().contains(QStringLiteral("<p ")));
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

void MainFormTest::keyboardFocusShowsTheNotes()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QLineEdit *b = field(form, Quantity::FluxDensity);
    QLineEdit *ipeak = field(form, Quantity::Ipeak);
    QVERIFY(!QToolTip::isVisible());
    // name | how it goes | the tooltip after it
    const QString firstWarning = b->toolTip().section(QLatin1Char('\n'), 1, 1).toHtmlEscaped();
    QVERIFY(firstWarning.startsWith(QString::fromUtf8(form::kWarningPrefix)));
    struct Step {
        const char *what;
        std::function<void()> act;
        bool shown;
    };
    const QList<Step> steps = {
        {"Tab to B: its notes", [&] { b->setFocus(Qt::TabFocusReason); }, true},
        {"Escape hides them", [&] { QTest::keyClick(b, Qt::Key_Escape); }, false},
        {"back to B", [&] { ipeak->setFocus(Qt::TabFocusReason); b->setFocus(Qt::BacktabFocusReason); }, true},
        {"the next key hides them", [&] { QTest::keyClick(b, Qt::Key_End); }, false},
        {"again", [&] { ipeak->setFocus(Qt::TabFocusReason); b->setFocus(Qt::TabFocusReason); }, true},
        {"the focus leaving hides them", [&] { ipeak->setFocus(Qt::TabFocusReason); }, false},
        {"Ipeak has nothing to tell", [&] { ipeak->setFocus(Qt::TabFocusReason); }, false},
        {"a click into B: the pointer is there to hover",
         [&] { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); }, false},
    };
    for (const Step &step : steps) {
        step.act();
        if (step.shown) {
            QTRY_VERIFY2(QToolTip::isVisible(), step.what);
            QVERIFY2(QToolTip::text().contains(firstWarning), qPrintable(QToolTip::text()));
            // Beside the field: right of it, top aligned (left of it where
            // the screen has no room on the right).
            QWidget *tip = shownToolTip();
            QVERIFY2(tip, step.what);
            QVERIFY2(besideField(tip->frameGeometry(), b), qPrintable(QStringLiteral("%1: the tooltip at %2, the field at %3")
                                                                .arg(step.what, describe(tip->frameGeometry()),
                                                                     describe(onScreen(b)))));
        } else {
            QTRY_VERIFY2(!QToolTip::isVisible(), step.what);
        }
    }
    // A screen reader hears the same notes as the field's description.
    QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description),
             b->toolTip().section(QLatin1Char('\n'), 1));
}

// The window, counting the views the flow hands it.
class CountingViews : public TMainForm {
public:
    using TMainForm::TMainForm;
    void showView(form::Control field, const form::ResultView &view) override
    {
        ++views;
        TMainForm::showView(field, view);
    }
    int views = 0;
};

void MainFormTest::typedOverKeepsItsInkUntilTheFocusLeaves()
{
    ModalCatcher catcher;
    CountingViews form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    const QColor disabled = form.palette().color(QPalette::Disabled, QPalette::Text);
    QLineEdit *b = field(form, Quantity::FluxDensity);
    retypeField(form, Quantity::FluxDensity, "12");
    QCOMPARE(b->text(), QStringLiteral("12"));
    // While typed: the ordinary ink, not the look of a disabled field.
    QVERIFY2(darkestInk(b) <= 16, qPrintable(QString::number(darkestInk(b))));
    QVERIFY(!markDrawn(b));
    const QString note = QString::fromUtf8(form::kTypedOverNote);
    QCOMPARE(b->toolTip(), QStringLiteral("12\n") + note);
    QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Description), note);
    // Grey once the focus has left it, still the user's: the field's own
    // doing, from the view it has (no view is handed for a focus change).
    const int views = form.views;
    field(form, Quantity::Turns)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QVERIFY2(std::abs(darkestInk(b) - disabled.value()) <= 8, qPrintable(QString::number(darkestInk(b))));
    QCOMPARE(b->text(), QStringLiteral("12"));
    QCOMPARE(b->toolTip(), QStringLiteral("12\n") + note);
    // And the ordinary ink again when it comes back (a click: nothing selected).
    b->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QVERIFY2(darkestInk(b) <= 16, qPrintable(QString::number(darkestInk(b))));
    field(form, Quantity::Turns)->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    QCOMPARE(form.views, views);
    // Calculated again: current, black, warned.
    button(form, "BtnCalcToroid")->click();
    QCOMPARE(b->text(), QStringLiteral("2,570"));
    QVERIFY2(darkestInk(b) <= 16, qPrintable(QString::number(darkestInk(b))));
    QVERIFY(markDrawn(b));
}

void MainFormTest::inputsTellTheirUnit()
{
    TMainForm form([] { return U','; });
    QSet<QString> hints;
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit)
            continue;
        QLineEdit *e = edit(form, row.name);
        const QString hint = QString::fromUtf8(form::inputHint(row.id));
        if (!form::isInputField(row.id)) {
            QVERIFY(hint.isEmpty());
            continue;
        }
        QVERIFY2(!hint.isEmpty(), row.name);
        QCOMPARE(e->toolTip(), hint);
        QCOMPARE(QAccessible::queryAccessibleInterface(e)->text(QAccessible::Description), hint);
        hints << hint;
    }
    QCOMPARE(hints.size(), 12);  // each its own
    // The two the captions leave out.
    QVERIFY(field(form, Quantity::Frequency)->toolTip().contains(QStringLiteral("кГц")));
    QVERIFY(field(form, Quantity::Ripple)->toolTip().contains(QStringLiteral("мВ")));
}

void MainFormTest::inputsAreShownWhole_data()
{
    QTest::addColumn<Quantity>("quantity");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("whole");  // whether it fits at the smallest size, whatever the font in use

    // The ring's fields are 60 px wide, the converter's 70 px; the picker and
    // the carry-over write numbers like these.
    for (const Quantity q : {Quantity::WantedInductance, Quantity::Current, Quantity::Permeability, Quantity::VinMax}) {
        const QString name = QString::fromLatin1(form::controlName(form::fieldOf(q)));
        for (const char *text : {"222,222", "6,900", "35,656", "5333,333"})
            QTest::newRow(qPrintable(name + " " + text)) << q << QString::fromUtf8(text) << true;
        QTest::newRow(qPrintable(name + " cut")) << q << QStringLiteral("-1234567,890123456") << false;
    }
}

void MainFormTest::inputsAreShownWhole()
{
    QFETCH(Quantity, quantity);
    QFETCH(QString, text);
    QFETCH(bool, whole);

    TMainForm form([] { return U','; });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QLineEdit *e = field(form, quantity);
    e->setText(text);  // as the carry-over or a paste writes it
    form.setFocus();
    QApplication::processEvents();
    QVERIFY(!e->hasFocus());
    const form::InputView &view = inputOf(e)->view();
    QCOMPARE(view.text, text.toStdU32String());
    QCOMPARE(view.fit.whole, whole);
    const QString drawn = drawnFit(e, text, view.fit);
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
    // The whole text in the tooltip and the description where it is cut;
    // the unit and range in both always.
    const QString hint = QString::fromUtf8(form::inputHint(form::fieldOf(quantity)));
    QCOMPARE(e->toolTip(), whole ? hint : text + "\n" + hint);
    QCOMPARE(QAccessible::queryAccessibleInterface(e)->text(QAccessible::Description), e->toolTip());
    QCOMPARE(QAccessible::queryAccessibleInterface(e)->text(QAccessible::Value), text);
}

void MainFormTest::carriedInputsStayWholeAfterTabPassesThrough()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndCarryOver(form, catcher);
    QLineEdit *l = field(form, Quantity::WantedInductance);
    QLineEdit *i = field(form, Quantity::Current);
    const auto bothWhole = [&](const char *when) {
        for (const auto &[e, text] : {std::pair<QLineEdit *, QString>{l, QStringLiteral("222,222")},
                                      {i, QStringLiteral("6,900")}}) {
            QCOMPARE(e->text(), text);
            QVERIFY2(!e->hasFocus(), when);
            const form::InputView &view = inputOf(e)->view();
            QVERIFY2(view.fit.whole, when);
            const QString drawn = drawnFit(e, text, view.fit);
            QVERIFY2(drawn.isEmpty(), qPrintable(QStringLiteral("%1, %2: %3").arg(when, e->objectName(), drawn)));
        }
    };
    bothWhole("carried");
    // Tab through L: focused it is the edit (the end of a long text in
    // view); left, it starts from the first digit again.
    l->setFocus(Qt::TabFocusReason);
    QCOMPARE(l->selectedText(), l->text());
    QTest::keyClick(l, Qt::Key_End);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button(form, "BtnCalcToroid"));
    QCOMPARE(l->cursorPosition(), 0);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), i);
    QTest::keyClick(i, Qt::Key_Tab);
    QCOMPARE(i->cursorPosition(), 0);
    form.setFocus();
    QApplication::processEvents();
    bothWhole("after Tab passed through them");
    QVERIFY(catcher.seen.isEmpty());
}

void MainFormTest::sameTextIsNoEdit()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QPushButton *carry = button(form, "BtnCarryOver");
    const QString stale = QString::fromUtf8(form::kStaleNote), typed = QString::fromUtf8(form::kTypedOverNote);
    for (const Quantity q : {Quantity::Inductance, Quantity::VinMax, Quantity::FluxDensity}) {
        QLineEdit *e = field(form, q);
        const QString text = e->text();
        QSignalSpy changes(e, &QLineEdit::textChanged);
        e->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);  // select all
        QTest::keyClick(e, Qt::Key_Z, Qt::ControlModifier);  // an undo with nothing to undo
        // The same text pasted over the whole (the input's filter takes no Ctrl+V: the menu's paste).
        QApplication::clipboard()->setText(text);
        e->selectAll();
        e->paste();
        QCOMPARE(e->text(), text);
        QVERIFY2(changes.count() > 0, "the paste is told as a change, and the flow finds the same text");
        form.setFocus();
        QApplication::processEvents();
        for (const Quantity r : kConverterOutputs + kToroidOutputs) {
            const QString tip = field(form, r)->toolTip();
            QVERIFY2(!tip.contains(stale) && !tip.contains(typed),
                     qPrintable(e->objectName() + ": " + field(form, r)->objectName() + ": " + tip));
        }
        QVERIFY2(carry->isEnabled(), qPrintable(e->objectName()));
        QVERIFY2(markDrawn(field(form, Quantity::FluxDensity)), qPrintable(e->objectName()));
    }
    // A real edit still is one.
    retypeField(form, Quantity::VinMax, "36");
    QVERIFY(field(form, Quantity::Inductance)->toolTip().contains(stale));
    QVERIFY(!carry->isEnabled());
}

void MainFormTest::shiftF10OpensTheFieldsMenu()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    for (const Quantity q : {Quantity::VinMax, Quantity::Turns}) {
        QLineEdit *e = field(form, q);
        e->setFocus(Qt::TabFocusReason);
        const QString text = e->text();
        QTest::keyClick(e, Qt::Key_F10, Qt::ShiftModifier);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY2(menu, qPrintable(e->objectName()));
        QCOMPARE(menu->actions().back()->text(), QString::fromUtf8(form::kCopyDesign.caption));
        // Where the keyboard is: at the field.
        QVERIFY2(menu->geometry().intersects(onScreen(e).adjusted(-40, -40, 40, 40)) ||
                     !e->screen()->geometry().contains(onScreen(e).center()),
                 qPrintable(describe(menu->geometry()) + " for " + describe(onScreen(e))));
        menu->close();
        QCOMPARE(e->text(), text);
    }
    // F10 alone opens nothing.
    field(form, Quantity::VinMax)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field(form, Quantity::VinMax), Qt::Key_F10);
    QVERIFY(!QApplication::activePopupWidget());
}

void MainFormTest::carryOverSaysWhatAndWhyNot_data()
{
    QTest::addColumn<QStringList>("steps");  // field=text to type, or «calculate»
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<int>("boxes");

    const QString calculate = QString::fromUtf8(form::kCarryOverCalculate);
    const QString change = QString::fromUtf8(form::kCarryOverChangeInputs);
    QTest::newRow("enabled") << QStringList{} << true
                             << QString::fromUtf8("Перенести в расчет индуктивности L\u00A0=\u00A0222,222\u00A0мкГн и "
                                                  "Ipeak\u00A0=\u00A06,900\u00A0А (в поля «L, мкГн» и «I, А») и "
                                                  "рассчитать кольцо")
                             << 0;
    QTest::newRow("out of date") << QStringList{"Edit4=36"} << false
                                 << QString::fromUtf8("Результаты L и Ipeak не пересчитаны для текущих данных\n") +
                                        calculate
                                 << 0;
    QTest::newRow("an input that is no number") << QStringList{"Edit4=", "calculate"} << false
                                                << QString::fromUtf8("Результаты L и Ipeak не пересчитаны для текущих "
                                                                     "данных\nВ поле «Максимальное входное "
                                                                     "напряжение» не число\n") + change
                                                << 1;
    QTest::newRow("Vout not below Vin") << QStringList{"Edit7=30", "calculate"} << false
                                        << QString::fromUtf8("Результаты L и Ipeak недействительны: преобразователь с "
                                                             "такими данными не работает\nВыходное напряжение не "
                                                             "меньше максимального входного: понижающий "
                                                             "преобразователь так не работает\n") + change
                                        << 0;
    QTest::newRow("an input not above zero") << QStringList{"Edit9=0", "calculate"} << false
                                             << QString::fromUtf8("Результат L не пересчитан для текущих данных\n"
                                                                  "Должно быть больше нуля: «Частота "
                                                                  "преобразования»\n") + change
                                             << 1;
    QTest::newRow("L typed over") << QStringList{"Edit5=1"} << false
                                  << QString::fromUtf8("Результат L введен вручную\n") + calculate << 0;
}

void MainFormTest::carryOverSaysWhatAndWhyNot()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    QFETCH(QString, toolTip);
    QFETCH(int, boxes);

    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    for (const QString &step : steps) {
        if (step == QLatin1String("calculate")) {
            QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
            QTRY_VERIFY(!QApplication::activeModalWidget());
            continue;
        }
        QLineEdit *e = edit(form, step.section(QLatin1Char('='), 0, 0));
        e->setFocus(Qt::TabFocusReason);
        QTest::keyClick(e, Qt::Key_Backspace);  // the selected text goes
        QTest::keyClicks(e, qPrintable(step.section(QLatin1Char('='), 1)));
    }
    QCOMPARE(catcher.seen.size(), boxes);
    QPushButton *carry = button(form, "BtnCarryOver");
    QCOMPARE(carry->isEnabled(), enabled);
    QCOMPARE(carry->toolTip(), toolTip);
    QCOMPARE(QAccessible::queryAccessibleInterface(carry)->text(QAccessible::Description),
             QString::fromUtf8(form::accessibleDescription(form::Control::BtnCarryOver)) +
                 (enabled ? QString() : QLatin1Char('\n') + toolTip));
    // Shown on hover, enabled or not.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), carry->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(carry, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), toolTip);
    QToolTip::hideText();
}

void MainFormTest::focusNotesCoverNoOtherFieldOfTheGroup()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndCarryOver(form, catcher);
    int shown = 0;
    for (const form::ControlRow &row : form::mainFormControls()) {
        if (row.kind != form::ControlKind::Edit)
            continue;
        QLineEdit *e = edit(form, row.name);
        const bool tells = form::isInputField(row.id) || !e->accessibleDescription().isEmpty();
        QVERIFY2(tells, row.name);  // after the carry-over every field has something to tell
        e->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY2(shownToolTip(), row.name);
        const QRect tip = shownToolTip()->frameGeometry();
        ++shown;
        QVERIFY2(besideField(tip, e), qPrintable(QStringLiteral("%1: the tooltip at %2, the field at %3")
                                                      .arg(row.name, describe(tip), describe(onScreen(e)))));
        for (const form::ControlRow &other : form::mainFormControls()) {
            if (other.kind != form::ControlKind::Edit || other.parent != row.parent || other.id == row.id)
                continue;
            QVERIFY2(!tip.intersects(onScreen(edit(form, other.name))),
                     qPrintable(QStringLiteral("%1's tooltip at %2 over %3 at %4")
                                    .arg(row.name, describe(tip), other.name, describe(onScreen(edit(form, other.name))))));
        }
        // It goes with the next key, whatever it is (Escape too).
        QTest::keyClick(e, Qt::Key_Escape);
        QTRY_VERIFY2(!QToolTip::isVisible(), row.name);
    }
    QCOMPARE(shown, 19);
    // An input's hint is told on the keyboard focus only: a click leaves it to the hover.
    QLineEdit *vin = field(form, Quantity::VinMax);
    QTest::mouseClick(vin, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
}

void MainFormTest::notesAreMarkedBesideTheirResult()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndCarryOver(form, catcher);
    QLineEdit *n = field(form, Quantity::Turns);
    QLineEdit *b = field(form, Quantity::FluxDensity);
    // N: notes, no warning; B: warned, its own mark only.
    QVERIFY(!n->accessibleDescription().isEmpty());
    QVERIFY(!n->accessibleDescription().contains(QString::fromUtf8(form::kWarningPrefix)));
    QVERIFY(notesMarkDrawn(n));
    QVERIFY(!markDrawn(n));
    QVERIFY(notesMarkOf(n)->isVisible() && !markOf(n)->isVisible());
    QVERIFY(markDrawn(b));
    QVERIFY(!notesMarkDrawn(b));
    QVERIFY(markOf(b)->isVisible() && !notesMarkOf(b)->isVisible());
    QVERIFY(!notesMarkOf(n)->geometry().intersects(n->geometry()));
    QCOMPARE(notesMarkOf(n)->geometry().right(), markOf(n)->geometry().right());
    // Stale: neither.
    retypeField(form, Quantity::CoreHeight, "10");
    form.setFocus();
    QApplication::processEvents();
    QVERIFY(!notesMarkDrawn(n) && !markDrawn(n) && !notesMarkOf(n)->isVisible());
    button(form, "BtnCalcToroid")->click();
    QApplication::processEvents();
    QVERIFY(notesMarkDrawn(n));

    // Hovering the mark shows N's tooltip, beside N.
    QWidget *mark = notesMarkOf(n);
    QHelpEvent help(QEvent::ToolTip, QPoint(3, 3), mark->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(mark, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(n->text().toHtmlEscaped()), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(n->toolTip().section(QLatin1Char('\n'), 1, 1).toHtmlEscaped()));
    QVERIFY2(besideField(shownToolTip()->frameGeometry(), n), qPrintable(describe(shownToolTip()->frameGeometry())));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());

    // A high-contrast scheme: light text on black; the mark follows it.
    QWidget *group = n->parentWidget();
    QPalette contrast = group->palette();
    for (const auto g : {QPalette::Active, QPalette::Inactive}) {
        contrast.setColor(g, QPalette::Window, Qt::black);
        contrast.setColor(g, QPalette::WindowText, Qt::yellow);
    }
    group->setPalette(contrast);
    QVERIFY(notesMarkDrawn(n));
}

void MainFormTest::everyElementIsNamedAndMarksBelongToTheirField()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndCarryOver(form, catcher);
    // The μ field says what it is; its caption stays as designed.
    QLineEdit *mu = field(form, Quantity::Permeability);
    QCOMPARE(QAccessible::queryAccessibleInterface(mu)->text(QAccessible::Name),
             QString::fromUtf8("μ — относительная магнитная проницаемость"));
    QCOMPARE(form.findChild<QLabel *>("Label18")->text(), QStringLiteral("u"));
    // No anonymous element: everything assistive technology is shown has a name.
    for (QWidget *w : form.findChildren<QWidget *>()) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(),
                 qPrintable(w->objectName() + " (" + w->metaObject()->className() + ")"));
    }
    // Each mark is its field's: a label of it, named for the sign, described by the field's notes.
    for (const Quantity q : kConverterOutputs + kToroidOutputs) {
        QLineEdit *e = field(form, q);
        for (QWidget *mark : {markOf(e), notesMarkOf(e)}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(mark);
            QCOMPARE(a->text(QAccessible::Name),
                     QString::fromUtf8(mark == markOf(e) ? form::kWarningMarkName : form::kNotesMarkName));
            QCOMPARE(a->text(QAccessible::Description), e->accessibleDescription());
            const auto labelled = a->relations(QAccessible::Labelled);
            QVERIFY2(std::any_of(labelled.begin(), labelled.end(),
                                 [&](const auto &r) { return r.first->object() == e; }),
                     qPrintable(mark->objectName()));
        }
        // The field is named by its label still, not by a mark.
        QCOMPARE(QAccessible::queryAccessibleInterface(e)->text(QAccessible::Name),
                 qobject_cast<QLabel *>(form.control(form::labelOf(form::fieldOf(q))))->text());
    }
}

void MainFormTest::designSummaryOpensWithTheProgramAndGivesUnits()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    activate(form);
    QApplication::clipboard()->clear();
    QTest::keyClick(field(form, Quantity::VinMax), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), QString::fromUtf8(voltrane::identity::kAppTitle) + QLatin1Char(' ') +
                                 QString::fromUtf8(voltrane::identity::kVersion));
    QCOMPARE(lines.value(1), QString());
    for (const char *line : {"Максимальное входное напряжение: 24 В", "Частота преобразования: 15 кГц",
                             "Пульсации напряжения на выходе: 200 мВ", "LIR (20-50 % от Iout_max) %: 30",
                             "D1, мм: 29,5", "μ — относительная магнитная проницаемость: 2200",
                             "L, мкГн: 220", "I, А: 8"})
        QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
}

void MainFormTest::windowKeepsItsDesignedMinimumSize()
{
    TMainForm form([] { return U','; });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize designed(form::kMainClientSize.width, form::kMainClientSize.height);
    QCOMPARE(form.size(), designed);
    QCOMPARE(form.minimumSize(), designed);
    form.resize(300, 200);
    QCOMPARE(form.size(), designed);
    // Larger is allowed; the controls keep their designed places.
    form.resize(designed + QSize(100, 60));
    QCOMPARE(form.size(), designed + QSize(100, 60));
    const form::Rect about = form::controlRow(form::Control::BtnAbout).rect;
    QCOMPARE(form.control(form::Control::BtnAbout)->geometry(), voltrane::qt::qtRect(about));
}

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
