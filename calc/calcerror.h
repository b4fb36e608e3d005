#pragma once

#include <exception>
#include <string>
#include <utility>

namespace voltrane {

// The failure of one calculation step. It carries the text the user sees
// (UTF-8, without the final period the error box adds). Nothing in the core
// catches it: the window shows it and waits for the next action.
//
// message() is the whole text; what() stops at the first U+0000, which a
// pasted field text may hold.
class CalcError : public std::exception {
public:
    enum class Kind {
        InvalidNumber,     // a field text the grammar rejects
        DivisionByZero,    // non-zero / 0, ln 0
        InvalidOperation,  // 0 / 0, sqrt of a negative, ln of a negative
        Overflow,          // a value beyond the double range when stored
    };

    CalcError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

    Kind kind() const noexcept { return kind_; }
    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

    static CalcError invalidNumber(const std::u32string &fieldText);
    static CalcError divisionByZero();
    static CalcError invalidOperation();
    static CalcError overflow();

private:
    Kind kind_;
    std::string message_;
};

// UTF-8 form of a text of Unicode code points; anything that is not a Unicode
// scalar value (a lone surrogate, a value past U+10FFFF) becomes U+FFFD.
std::string toUtf8(const std::u32string &text);

}  // namespace voltrane
