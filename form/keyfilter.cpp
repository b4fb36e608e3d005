/*
 * Sorts one typed character into a decision, keeping no state between keystrokes.
 */
#include "form/keyfilter.h"

namespace voltrane::form {

KeyDecision filterTypedCharacter(char32_t typed, char32_t separator)
{
    if ((typed >= U'0' && typed <= U'9') || typed == U'\b')
        return KeyDecision::Pass;
    // With a comma as separator, a typed comma passes and a typed point gives TypeSeparator.
    if (typed == U',' || typed == U'.')
        return typed == separator ? KeyDecision::Pass : KeyDecision::TypeSeparator;
    return KeyDecision::Swallow;
}

}  // namespace voltrane::form
