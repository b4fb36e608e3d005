#pragma once

class QString;
class QWidget;

namespace voltrane::qt {

// Shows a failed calculation: a modal error box over parent with the
// application title as caption, the error icon and one OK button. The text
// is the form layer's box text, already with its final period and with a
// long field text shortened, so the box fits the screen.
void ReportError(QWidget *parent, const QString &boxText);

}  // namespace voltrane::qt
