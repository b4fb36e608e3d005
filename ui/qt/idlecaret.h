#pragma once

#include <QObject>
#include <QTimer>

// An idle window costs nothing: the text cursor stops blinking after
// kIdleCaretMs without a key press or a click, and blinks again from the
// next one (the convention of GTK's desktops; Windows stops its caret on its
// own). A blinking caret wakes the program twice a second for as long as the
// window has the focus.
namespace voltrane::qt {

inline constexpr int kIdleCaretMs = 10000;

class IdleCaret : public QObject {
    Q_OBJECT
public:
    // Watches the whole application's input from now on; idleMs: the wait
    // before the caret stops.
    explicit IdleCaret(int idleMs = kIdleCaretMs, QObject *parent = nullptr);
    ~IdleCaret() override;

    bool isBlinking() const { return !stopped_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();

    QTimer idle_;
    int flashTime_;  // the desktop's blink period, put back at the next input
    bool stopped_ = false;
};

}  // namespace voltrane::qt
