/*
 * Builds the errors the calculation steps throw, each pairing a kind with its fixed message; only
 * an invalid number also keeps the field text.
 */
#include "calc/calcerror.h"

#include "calc/text.h"

namespace voltrane {

std::string CalcError::invalidNumberMessage(const std::u32string &shownText)
{
    return "'" + toUtf8(shownText) + "' is not a valid floating point value";
}

CalcError CalcError::invalidNumber(const std::u32string &fieldText)
{
    // The text is passed twice: quoted in the message, and raw for fieldText().
    return {Kind::InvalidNumber, invalidNumberMessage(fieldText), fieldText};
}

CalcError CalcError::divisionByZero()
{
    return {Kind::DivisionByZero, "Floating point division by zero"};
}

CalcError CalcError::invalidOperation()
{
    return {Kind::InvalidOperation, "Invalid floating point operation"};
}

CalcError CalcError::overflow()
{
    return {Kind::Overflow, "Floating point overflow"};
}

}  // namespace voltrane
