#pragma once

#include <functional>

class QString;
class QWidget;

namespace voltrane::qt {

// Shows a failed calculation: a modal error box over parent with the
// application title as caption, the error icon and one OK button. The text
// is the form layer's box text, already with its final period and with a
// long field text shortened, so the box fits the screen.
void ReportError(QWidget *parent, const QString &boxText);

// Runs what a window does for an event of its own (a click, a change, the
// work posted after a paint) so that no exception leaves it for the event
// loop: one is shown in the error box over parent, in the words the flow
// gives a failed calculation (form::currentErrorBoxText).
void ReportingErrors(QWidget *parent, const std::function<void()> &action) noexcept;

}  // namespace voltrane::qt
