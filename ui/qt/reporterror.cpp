#include "reporterror.h"

#include "apptitle.h"

#include <QMessageBox>
#include <QString>

namespace voltrane {

QString errorBoxText(const QString &message)
{
    if (!message.isEmpty() && message.back().unicode() > u'.')
        return message + u'.';
    return message;
}

void ReportError(QWidget *parent, const QString &message)
{
    QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kAppTitle), errorBoxText(message),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);  // a field text is shown as typed, never as markup
    box.exec();
}

}  // namespace voltrane
