#pragma once

class QString;
class QWidget;

namespace voltrane {

// The text an error box shows: the message with a final "." added when its
// last character's code is above that of "." (a message already ending in
// "." gets nothing added).
QString errorBoxText(const QString &message);

// Shows a failed calculation: a modal error box over parent with the
// application title as caption and one OK button.
void ReportError(QWidget *parent, const QString &message);

}  // namespace voltrane
