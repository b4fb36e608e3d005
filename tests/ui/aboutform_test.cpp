/*
 * Drives the about window with synthetic mouse, key, hover and accessibility events and checks
 * what a user would see or trigger. One test opens it through the main form's button: a handler
 * given to the modal catcher copies the window's state into records, then closes it, and most
 * comparisons run later on those copies. The other tests build the window directly and pass in the
 * function that receives the link's URL, so clicks can be counted from a list.
 */
#include "form/aboutform.h"
#include "identity/identity.h"
#include "ui/qt/aboutform.h"
#include "ui/qt/mainform.h"

#include "modalcatcher.h"

#include <QAccessible>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using voltrane::qt::TAboutForm;
using voltrane::qt::TMainForm;

class AboutFormTest : public QObject {
    Q_OBJECT

private slots:
    void opensModalOverTheMainWindowEveryTime();
    void hoverShowsTheLinkAndRestoresIt();
    void clickOpensTheConfiguredAddress();
};

void AboutFormTest::opensModalOverTheMainWindowEveryTime()
{
    ModalCatcher catcher;
    TMainForm form([] { return U','; });
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Holds plain copies, because the window no longer exists when the values are compared.
    struct Shown {
        QString memo, link;
        QSize size;
        bool allLinesShown = false, linkInside = false;
        QPoint centreOffset;
        bool visibleAfterEnter = false;
        bool fixed = false, noMinMax = false;
    };
    QList<Shown> shown;
    // Has to be set before the button is clicked. A failed check in here returns from the lambda
    // only, so that round adds no record and the count of two below fails as well.
    catcher.handle = [&](QWidget *w) {
        auto *about = qobject_cast<TAboutForm *>(w);
        if (!about)
            return;
        QVERIFY(about->isModal());
        Shown s;
        s.memo = about->findChild<QPlainTextEdit *>("MemoLicense")->toPlainText();
        s.link = about->findChild<QLabel *>("LblProgSite")->text();
        s.size = about->size();
        auto *memo = about->findChild<QPlainTextEdit *>("MemoLicense");
        // The expected text has two line breaks, so three lines: with a line spacing of 16 the
        // memo must be at least 48 high.
        s.allLinesShown = memo->height() >= 3 * memo->fontMetrics().lineSpacing();
        auto *link = about->findChild<QLabel *>("LblProgSite");
        // Being inside the window is not enough: a label narrower than its text would still be cut
        // off, so the width is checked too.
        s.linkInside = about->rect().contains(link->geometry()) &&
                       link->width() >= link->fontMetrics().horizontalAdvance(link->text());
        // Centres of (401, 299) and (400, 300) give (1, -1), within the tolerance of 2 pixels
        // checked below.
        s.centreOffset = about->geometry().center() - form.geometry().center();
        s.fixed = about->minimumSize() == about->maximumSize();
        s.noMinMax = !(about->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        // Keys go where the window's keyboard focus is: its first control.
        QWidget *focus = about->focusWidget();
        QCOMPARE(focus, about->findChild<QPlainTextEdit *>("MemoLicense"));
        QTest::keyClick(focus, Qt::Key_Return);
        // Read before Escape is sent, since it must show that Return alone leaves the window open.
        s.visibleAfterEnter = about->isVisible();
        shown.append(s);
        QTest::keyClick(focus, Qt::Key_Escape);
    };

    QPushButton *aboutButton = form.findChild<QPushButton *>("BtnAbout");
    // The second round shows that the window can be opened again after closing, with the same
    // text.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(aboutButton, Qt::LeftButton);
        QVERIFY(!QApplication::activeModalWidget());  // Escape closed it
        QCOMPARE(form.findChildren<TAboutForm *>().size(), 0);  // and it is gone
    }

    QCOMPARE(shown.size(), 2);
    QCOMPARE(catcher.seen.size(), 2);
    QVERIFY2(catcher.seen[0].closedByHandler && catcher.seen[1].closedByHandler, "Escape closes");
    using namespace voltrane::identity;
    // The match is exact, so the blanks before each line break count.
    QCOMPARE(shown[0].memo, QString::fromUtf8(kAppTitle) + QStringLiteral(" версия от \n") +
                                QString::fromUtf8(kReleaseDateShown) + QStringLiteral("    \n") +
                                QString::fromUtf8(kAuthorLine));
    QCOMPARE(shown[0].link, QStringLiteral("Сайт разработчика ") + QString::fromUtf8(kSiteDomain));
    QVERIFY(shown[0].size.width() >= 437 && shown[0].size.height() >= 112);
    QVERIFY(shown[0].allLinesShown);
    QVERIFY(shown[0].linkInside);
    QVERIFY(shown[0].visibleAfterEnter);
    QVERIFY(shown[0].fixed);
    QVERIFY(shown[0].noMinMax);
    QVERIFY2(qAbs(shown[0].centreOffset.x()) <= 2 && qAbs(shown[0].centreOffset.y()) <= 2,
             "centred over the main window");
    QCOMPARE(shown[1].memo, shown[0].memo);
    QCOMPARE(shown[1].link, shown[0].link);

    // The main window takes input again.
    QLineEdit *field = form.findChild<QLineEdit *>("Edit7");
    field->clear();
    QTest::keyClicks(field, "5");
    QCOMPARE(field->text(), QStringLiteral("5"));
}

void AboutFormTest::hoverShowsTheLinkAndRestoresIt()
{
    TAboutForm about(nullptr, [](const QUrl &) {});
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *link = about.findChild<QLabel *>("LblProgSite");
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
    // The attribute tells whether the label has a cursor of its own; the shape alone could be
    // inherited from the window.
    QVERIFY(!link->testAttribute(Qt::WA_SetCursor));

    // Repeated to show that leaving restores a state from which hovering works again.
    for (int round = 0; round < 2; ++round) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(link, &enter);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::blue));

        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        QVERIFY(!link->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(link->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(link->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
}

void AboutFormTest::clickOpensTheConfiguredAddress()
{
    // Declared before the window, so the list outlives the callback that refers to it.
    QList<QUrl> opened;
    TAboutForm about(nullptr, [&opened](const QUrl &url) { opened.append(url); });
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *link = about.findChild<QLabel *>("LblProgSite");

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.front().toString(), QString::fromUtf8(voltrane::identity::kSiteUrl));
    // Comparing with the constant would still pass if the constant itself changed to another
    // scheme.
    QCOMPARE(opened.front().scheme(), QStringLiteral("https"));

    QTest::mouseClick(link, Qt::RightButton);
    QCOMPARE(opened.size(), 1);

    // From the keyboard: Tab reaches the link, Space opens it.
    about.findChild<QPlainTextEdit *>("MemoLicense")->setFocus();
    // The application reports a focus widget only while one of its windows is active, so
    // activation comes before the Tab key.
    QApplication::setActiveWindow(&about);
    QVERIFY(QTest::qWaitForWindowActive(&about));
    // The memo must pass Tab on as a focus change; a plain text edit inserts it as a character by
    // default.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Space);
    QCOMPARE(opened.size(), 2);

    // A screen reader sees a link it can press.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Link);
    QCOMPARE(accessible->text(QAccessible::Name), link->text());
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // Pressing through accessibility must reach the same callback, taking the count from 2 to 3.
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(opened.size(), 3);

    // And the text above it is named, its lines its value.
    auto *memo = about.findChild<QPlainTextEdit *>("MemoLicense");
    QAccessibleInterface *text = QAccessible::queryAccessibleInterface(memo);
    QCOMPARE(text->text(QAccessible::Name), QString::fromUtf8(voltrane::form::kAboutMemoName));
    QCOMPARE(text->text(QAccessible::Value), memo->toPlainText());
}

QTEST_MAIN(AboutFormTest)
#include "aboutform_test.moc"
