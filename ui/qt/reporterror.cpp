#include "reporterror.h"

#include "apptitle.h"

#include <QMessageBox>
#include <QString>

namespace voltrane {

void ReportError(QWidget *parent, const QString &boxText)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kAppTitle), boxText, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a field text is shown as typed, never as markup
    box.exec();
}

}  // namespace voltrane
