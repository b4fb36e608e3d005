#pragma once

namespace voltrane::form {

// The keystroke filter of the input fields, as a decision on one typed
// character. Digits and Backspace pass; the comma and the point are both the
// decimal separator as typed, so whichever the user presses becomes the one
// the locale uses; everything else that types a character is swallowed
// (letters, blanks, signs, Enter, Escape, the control characters of Ctrl+C,
// Ctrl+V, Ctrl+X). Keys that type no character never reach the filter.
enum class KeyDecision {
    Pass,           // let the field take the character as typed
    Swallow,        // the field gets nothing
    TypeSeparator,  // the field gets the current decimal separator instead
};

KeyDecision filterTypedCharacter(char32_t typed, char32_t separator);

}  // namespace voltrane::form
