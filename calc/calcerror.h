#pragma once

#include <stdexcept>
#include <string>

namespace voltrane {

// The failure of one calculation step. It carries the text the user sees
// (UTF-8, without the final period the error box adds). Nothing in the core
// catches it: the window shows it and waits for the next action.
class CalcError : public std::runtime_error {
public:
    enum class Kind {
        InvalidNumber,     // a field text the grammar rejects
        DivisionByZero,    // non-zero / 0, ln 0
        InvalidOperation,  // 0 / 0, sqrt of a negative, ln of a negative
        Overflow,          // a value beyond the double range when stored
    };

    CalcError(Kind kind, const std::string &message)
        : std::runtime_error(message), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

    static CalcError invalidNumber(const std::u32string &fieldText);
    static CalcError divisionByZero();
    static CalcError invalidOperation();
    static CalcError overflow();

private:
    Kind kind_;
};

// UTF-8 form of a text of Unicode code points; anything that is not a Unicode
// scalar value (a lone surrogate, a value past U+10FFFF) becomes U+FFFD.
std::string toUtf8(const std::u32string &text);

}  // namespace voltrane
