#include "idlecaret.h"

#include <QApplication>
#include <QEvent>

namespace voltrane::qt {

IdleCaret::IdleCaret(int idleMs, QObject *parent) : QObject(parent), flashTime_(QApplication::cursorFlashTime())
{
    // One shot, restarted by input: once it has fired nothing of ours runs
    // until the user does something.
    idle_.setSingleShot(true);
    idle_.setInterval(idleMs);
    connect(&idle_, &QTimer::timeout, this, &IdleCaret::stop);
    qApp->installEventFilter(this);
    idle_.start();
}

IdleCaret::~IdleCaret()
{
    if (stopped_)
        QApplication::setCursorFlashTime(flashTime_);
}

bool IdleCaret::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        if (stopped_) {
            stopped_ = false;
            // The edit fields follow the style hint at once.
            QApplication::setCursorFlashTime(flashTime_);
        }
        idle_.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void IdleCaret::stop()
{
    stopped_ = true;
    // 0: a steady caret, shown.
    QApplication::setCursorFlashTime(0);
}

}  // namespace voltrane::qt
