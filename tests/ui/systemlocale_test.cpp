// Run under several locale environments (see CMakeLists.txt): the window
// takes its decimal separator from the numeric locale, as Qt reads it.
#include "ui/qt/mainform.h"

#include "modalcatcher.h"

#include <QLineEdit>
#include <QTest>

using voltrane::qt::TMainForm;

class SystemLocaleTest : public QObject {
    Q_OBJECT

private slots:
    void windowUsesTheNumericLocale()
    {
        const QString expected = qEnvironmentVariable("EXPECTED_SEPARATOR");
        QCOMPARE(expected.size(), 1);
        QCOMPARE(QString::fromUcs4(std::u32string(1, TMainForm::systemDecimalSeparator()).c_str()), expected);

        ModalCatcher catcher;
        TMainForm form;  // the default separator source
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::qWait(50);
        QCOMPARE(catcher.seen.size(), 0);
        QCOMPARE(form.findChild<QLineEdit *>("Edit3")->text(), "29" + expected + "5");
        QCOMPARE(form.findChild<QLineEdit *>("Edit5")->text(), "222" + expected + "222");
        QCOMPARE(form.findChild<QLineEdit *>("Edit17")->text(), "2" + expected + "570");
    }
};

QTEST_MAIN(SystemLocaleTest)
#include "systemlocale_test.moc"
