#include "mainform.h"

#include "modalcatcher.h"

#include <QAccessible>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QKeyEvent>
#include <QTest>

using voltrane::TMainForm;

namespace {

const QStringList kConverterOutputs = {"Edit5", "Edit6", "Edit10", "Edit13", "Edit11"};
const QStringList kToroidOutputs = {"Edit19", "Edit17"};

QLineEdit *edit(const QWidget &form, const QString &name)
{
    auto *e = form.findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no edit field %s", qPrintable(name));
    return e;
}

QPushButton *button(const QWidget &form, const char *name)
{
    return form.findChild<QPushButton *>(QString::fromLatin1(name));
}

QStringList texts(const QWidget &form, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << edit(form, n)->text();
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

class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    void showFillsAllOutputs_data();
    void showFillsAllOutputs();
    void showStopsAtConverterFailure();
    void showReportsToroidFailure();
    void keyFilter_data();
    void keyFilter();
    void keyFilterLeavesEditingKeysAndPasting();
    void tabOrderFollowsTheGroups();
    void failedStepLeavesEarlierResults_data();
    void failedStepLeavesEarlierResults();
    void localeChangeRereadsTheSeparator();
    void everyFieldIsNamedByItsLabel();
    void enterAndEscapePressNoButton();
    void labelsShowTheirWholeText();
    void staysLightUnderADarkTheme();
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
    QTest::newRow("point") << uint(U'.') << "29.5"
                           << QStringList{"222.222", "75.000", "6.900", "1.800", "0.500"}
                           << QStringList{"8.853", "2.570"};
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
    QCOMPARE(form.windowTitle(), QStringLiteral("Voltrane"));
    QCOMPARE(edit(form, "Edit3")->text(), d1Default);
    showAndSettle(form, catcher);

    QCOMPARE(catcher.seen.size(), 0);
    QCOMPARE(texts(form, kConverterOutputs), converter);
    QCOMPARE(texts(form, kToroidOutputs), toroid);
}

void MainFormTest::showStopsAtConverterFailure()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    edit(form, "Edit4")->setText(QString());
    showAndSettle(form, catcher);

    QCOMPARE(catcher.seen.size(), 1);
    const ModalCatcher::Seen &box = catcher.seen.front();
    QCOMPARE(box.title, QStringLiteral("Voltrane"));
    QCOMPARE(box.text, QStringLiteral("'' is not a valid floating point value."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.modal);
    QCOMPARE(texts(form, kConverterOutputs), QStringList(5, QString()));
    QCOMPARE(texts(form, kToroidOutputs), QStringList(2, QString()));  // not run
    QVERIFY(form.isVisible());
}

void MainFormTest::showReportsToroidFailure()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    edit(form, "Edit3")->setText("19");
    edit(form, "Edit12")->setText("29,5");
    showAndSettle(form, catcher);

    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(catcher.seen.front().text, QStringLiteral("Invalid floating point operation."));
    QCOMPARE(texts(form, kConverterOutputs),
             (QStringList{"222,222", "75,000", "6,900", "1,800", "0,500"}));
    QCOMPARE(texts(form, kToroidOutputs), QStringList(2, QString()));
}

void MainFormTest::keyFilter_data()
{
    QTest::addColumn<uint>("separator");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");

    QTest::newRow("point becomes comma") << uint(U',') << "1.5" << "1,5";
    QTest::newRow("comma stays comma") << uint(U',') << "1,5" << "1,5";
    QTest::newRow("comma becomes point") << uint(U'.') << "1,5" << "1.5";
    QTest::newRow("point stays point") << uint(U'.') << "1.5" << "1.5";
    QTest::newRow("to a non-ASCII separator") << uint(U'\u066B') << "1.5,2" << QString::fromUtf8("1\u066B5\u066B2");
    QTest::newRow("separators are not limited") << uint(U',') << ".,." << ",,,";
    QTest::newRow("minus and plus swallowed") << uint(U',') << "-4+" << "4";
    QTest::newRow("letters swallowed") << uint(U',') << "a1E2x" << "12";
    QTest::newRow("blanks swallowed") << uint(U',') << " 2 \t" << "2";
    QTest::newRow("non-ASCII swallowed") << uint(U',') << QString::fromUtf8("5мм٣") << "5";
}

void MainFormTest::keyFilter()
{
    QFETCH(uint, separator);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    ModalCatcher catcher;
    TMainForm form([separator] { return char32_t(separator); });
    showAndSettle(form, catcher);
    // Every input field has the filter; output fields have none.
    for (const char *name : {"Edit4", "Edit7", "Edit2", "Edit8", "Edit9", "Edit1",
                             "Edit3", "Edit12", "Edit14", "Edit15", "Edit16", "Edit18"}) {
        QLineEdit *field = edit(form, name);
        field->clear();
        type(field, typed);
        QCOMPARE(field->text(), expected);
    }
    QLineEdit *output = edit(form, "Edit5");
    output->clear();
    QTest::keyClicks(output, "-x");
    QCOMPARE(output->text(), QStringLiteral("-x"));
}

void MainFormTest::keyFilterLeavesEditingKeysAndPasting()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    QLineEdit *field = edit(form, "Edit7");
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
    edit(form, "Edit4")->setFocus();

    const QStringList expected = {
        "Edit4", "Edit7", "Edit2", "Edit8", "Edit9", "Edit1", "BtnCalcConverter",
        "Edit5", "Edit6", "Edit10", "Edit13", "Edit11",
        "Edit3", "Edit12", "Edit14", "Edit15", "BtnCalcToroid", "Edit16", "Edit17", "Edit18", "Edit19",
        "BtnAbout", "Edit4"};
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, expected);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("BtnAbout"));
}

void MainFormTest::failedStepLeavesEarlierResults_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("converter");  // L, C, Ipeak, Iripple, D after the click

    // Output fields hold typed "x" before the click.
    QTest::newRow("ripple zero") << "Edit1" << "0" << "Floating point division by zero."
                                 << QStringList{"222,222", "x", "6,900", "1,800", "0,500"};
    QTest::newRow("Vout equals Vin") << "Edit7" << "24" << "Invalid floating point operation."
                                     << QStringList{"0,000", "x", "6,900", "1,800", "1,000"};
    QTest::newRow("Vin zero") << "Edit4" << "0" << "Floating point division by zero."
                              << QStringList{"x", "x", "6,900", "1,800", "x"};
    QTest::newRow("bad text") << "Edit8" << "3,,0" << "'3,,0' is not a valid floating point value."
                              << QStringList{"x", "x", "x", "x", "x"};
    QTest::newRow("no failure") << "Edit7" << "5" << ""
                                << QStringList{"146,605", "75,000", "6,900", "1,800", "0,208"};
}

void MainFormTest::failedStepLeavesEarlierResults()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QStringList, converter);

    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    showAndSettle(form, catcher);
    for (const QString &name : kConverterOutputs)
        edit(form, name)->setText("x");
    const QStringList toroidBefore = texts(form, kToroidOutputs);
    edit(form, field)->setText(text);

    QTest::mouseClick(button(form, "BtnCalcConverter"), Qt::LeftButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());

    QCOMPARE(catcher.seen.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(catcher.seen.front().title, QStringLiteral("Voltrane"));
        QCOMPARE(catcher.seen.front().text, message);
    }
    QCOMPARE(texts(form, kConverterOutputs), converter);
    QCOMPARE(texts(form, kToroidOutputs), toroidBefore);
    QCOMPARE(edit(form, field)->text(), text);  // inputs are never changed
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

    edit(form, "Edit3")->setText("29.5");
    edit(form, "Edit14")->clear();
    QTest::keyClicks(edit(form, "Edit14"), "14,5");
    QCOMPARE(edit(form, "Edit14")->text(), QStringLiteral("14.5"));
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
        QCOMPARE(accessible->text(QAccessible::Name), label->text());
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
    QTest::keyClick(edit(form, "Edit5"), Qt::Key_Return);
    QTest::keyClick(edit(form, "Edit5"), Qt::Key_Escape);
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
    for (QWidget *w : widgets) {
        const QPalette &p = w->palette();
        QCOMPARE(p.color(QPalette::Window), QColor(Qt::white));
        QCOMPARE(p.color(QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(p.color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(p.color(QPalette::Text), QColor(Qt::black));
        QCOMPARE(p.color(QPalette::ButtonText), QColor(Qt::black));
    }
    QApplication::setPalette(original);
}

QTEST_MAIN(MainFormTest)
#include "mainform_test.moc"
