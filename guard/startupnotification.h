#pragma once

#include <QByteArray>
#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <string>

namespace voltrane::guard {

// Ends a launcher's startup notification on X11: sends the freedesktop.org
// "remove" message for startupId, so that the launcher's busy cursor and
// taskbar entry stop at once instead of at their timeout. A second copy that
// hands over never shows a window of its own, so the first copy completes its
// start for it. (Qt itself does this for the first window of a copy, with the
// id the copy was started with.) window: a window of ours on the screen.
// Does nothing on other platforms or for an empty id.
void completeStartupNotification(WId window, const QByteArray &startupId);

// The same from a start that handed over to a copy on another X display
// (or one that told none), which cannot complete it there: sent on the
// start's own display through a connection of its own, with a window of its
// own that no one sees. An X server that does not answer is left behind
// after timeout. Does nothing without X11 or for an empty id.
void completeStartupNotificationOn(const std::string &display, const QByteArray &startupId,
                                   std::chrono::milliseconds timeout);

// The "remove" message for startupId, quoted as the startup-notification
// protocol requires for values with spaces, quotes or backslashes.
QByteArray startupRemoveMessage(const QByteArray &startupId);

}  // namespace voltrane::guard
