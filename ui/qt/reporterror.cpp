#include "ui/qt/reporterror.h"

#include "identity/identity.h"

#include <QMessageBox>
#include <QString>

namespace voltrane::qt {

void ReportError(QWidget *parent, const QString &boxText)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(identity::kAppTitle), boxText, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a field text is shown as typed, never as markup
    box.exec();
}

}  // namespace voltrane::qt
