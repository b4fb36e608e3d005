#pragma once

class QWindow;

namespace voltrane::guard {

// Ends the program when another X11 client destroys its window (an
// XDestroyWindow from outside, which Qt does not notice): the copy would
// otherwise go on holding the single-copy marker with nothing on the screen,
// and every later start would hand over to it and show nothing. It ends as
// if the window had been closed. Does nothing on other platforms.
void endWhenWindowDestroyed(QWindow *window);

}  // namespace voltrane::guard
