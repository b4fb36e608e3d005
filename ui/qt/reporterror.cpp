#include "ui/qt/reporterror.h"

#include "form/flow.h"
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

void ReportingErrors(QWidget *parent, const std::function<void()> &action) noexcept
{
    try {
        action();
    } catch (...) {
        try {
            ReportError(parent, QString::fromStdU32String(form::currentErrorBoxText()));
        } catch (...) {
            // Out of memory for the box itself: the window goes on as it stands.
        }
    }
}

}  // namespace voltrane::qt
