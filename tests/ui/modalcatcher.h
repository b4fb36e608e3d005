#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Watches for modal windows while a test runs: each one that appears is
// recorded and handed to `handle`, which by default closes it. Set up before
// the action that opens the window, so that no test can hang on a box.
class ModalCatcher : public QObject {
public:
    struct Seen {
        QString className;
        QString title;
        QString text;  // a message box's text
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool modal = false;
        bool closedByHandler = false;
    };

    std::function<void(QWidget *)> handle = [](QWidget *w) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        else
            w->close();
    };
    QList<Seen> seen;

    ModalCatcher()
    {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start();
    }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || w == last_ || !w->isVisible())
            return;
        last_ = w;
        Seen s;
        s.className = QString::fromLatin1(w->metaObject()->className());
        s.title = w->windowTitle();
        s.modal = w->isModal();
        if (auto *box = qobject_cast<QMessageBox *>(w)) {
            s.text = box->text();
            s.icon = box->icon();
            s.buttons = box->standardButtons();
        }
        seen.append(s);
        handle(w);
        // Whatever the handler did or failed to do, the window goes, so a
        // failing check cannot leave the test waiting on it.
        seen.last().closedByHandler = !w->isVisible();
        if (w->isVisible())
            w->close();
    }

    QTimer timer_;
    QPointer<QWidget> last_;
};
