// The text cursor of a focused field stops blinking after the idle wait and
// blinks again from the next key press or click: an idle window gets no
// timer events at all.
#include "ui/qt/idlecaret.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using voltrane::qt::IdleCaret;

namespace {

// Counts the timer events the application delivers, to any object.
class TimerCounter : public QObject {
public:
    TimerCounter() { qApp->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Timer)
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Timer events over ms milliseconds of leaving the window alone.
int timerEventsWhileIdle(int ms)
{
    TimerCounter counter;
    QTest::qWait(ms);
    return counter.count;
}

}  // namespace

class IdleCaretTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void caret_stopsAfterTheWait_andTheIdleWindowGetsNoTimerEvents();
    void caret_blinksAgainFromTheNextInput_data();
    void caret_blinksAgainFromTheNextInput();

private:
    QWidget *window_ = nullptr;
    QLineEdit *field_ = nullptr;
};

constexpr int kWaitMs = 300;
constexpr int kLongWaitMs = 1600;

void IdleCaretTest::init()
{
    QApplication::setCursorFlashTime(1000);
    window_ = new QWidget;
    auto *layout = new QVBoxLayout(window_);
    field_ = new QLineEdit(QStringLiteral("24"), window_);
    layout->addWidget(field_);
    layout->addWidget(new QLineEdit(window_));
    window_->show();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_));
    field_->setFocus();
    QTRY_VERIFY(field_->hasFocus());
}

void IdleCaretTest::cleanup()
{
    delete window_;
    window_ = nullptr;
}

void IdleCaretTest::caret_stopsAfterTheWait_andTheIdleWindowGetsNoTimerEvents()
{
    // The field's blink is the only timer running: it shows while the caret
    // blinks, so that no event in the end means the blink stopped.
    QVERIFY(timerEventsWhileIdle(1200) >= 2);
    IdleCaret caret(kWaitMs);
    QVERIFY(caret.isBlinking());
    QTRY_VERIFY_WITH_TIMEOUT(!caret.isBlinking(), 5000);
    QCOMPARE(QApplication::cursorFlashTime(), 0);
    QCOMPARE(timerEventsWhileIdle(1500), 0);
}

void IdleCaretTest::caret_blinksAgainFromTheNextInput_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("key press") << true;
    QTest::newRow("click") << false;
}

void IdleCaretTest::caret_blinksAgainFromTheNextInput()
{
    QFETCH(bool, byKey);
    // Longer than the look at the blink below.
    IdleCaret caret(kLongWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!caret.isBlinking(), 5000);
    if (byKey)
        QTest::keyClick(field_, Qt::Key_End);
    else
        QTest::mouseClick(field_, Qt::LeftButton);
    QVERIFY(caret.isBlinking());
    QCOMPARE(QApplication::cursorFlashTime(), 1000);
    QVERIFY(timerEventsWhileIdle(1200) >= 2);
    // and stops again after the next wait
    QTRY_VERIFY_WITH_TIMEOUT(!caret.isBlinking(), 5000);
    QCOMPARE(timerEventsWhileIdle(1500), 0);
}

QTEST_MAIN(IdleCaretTest)
#include "idlecaret_test.moc"
