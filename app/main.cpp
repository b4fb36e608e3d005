#include "apptitle.h"
#include "mainform.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(voltrane::kAppTitle));

    voltrane::TMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
