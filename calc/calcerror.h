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

    CalcError(Kind kind, std::string message, std::u32string fieldText = {})
        : kind_(kind), message_(std::move(message)), fieldText_(std::move(fieldText)) {}

    Kind kind() const noexcept { return kind_; }
    const std::string &message() const noexcept { return message_; }
    // For InvalidNumber, the field text the message quotes; else empty.
    const std::u32string &fieldText() const noexcept { return fieldText_; }
    const char *what() const noexcept override { return message_.c_str(); }

    static CalcError invalidNumber(const std::u32string &fieldText);
    // The message of invalidNumber() around any text: the window shows a
    // shortened field text in it where the whole one would not fit.
    static std::string invalidNumberMessage(const std::u32string &shownText);
    static CalcError divisionByZero();
    static CalcError invalidOperation();
    static CalcError overflow();

private:
    Kind kind_;
    std::string message_;
    std::u32string fieldText_;
};

}  // namespace voltrane
