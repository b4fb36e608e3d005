#pragma once

#include "calc/checks.h"
#include "calc/quantity.h"

#include <algorithm>
#include <string>
#include <vector>

// A result's notes: the design checks' findings in words. What a field
// draws and says of them (the mark, its tooltip and description) is the
// result view's (resultview.h).
namespace voltrane::form {

// What begins each warning line.
constexpr char kWarningPrefix[] = "Внимание: ";

// One result's notes, whole lines of text.
struct ResultNotes {
    std::vector<std::u32string> warnings;  // each beginning with kWarningPrefix
    std::vector<std::u32string> derived;   // derived values, one per line
    // A warning says the design cannot work as entered (an input not above
    // zero that the result is computed from; an output not below the input):
    // the result has no derived values and is not carried over.
    bool invalid = false;
    // The findings that make it invalid (OutputNotBelowInput, and a
    // NonPositiveInput per input), for words that say which.
    std::vector<Finding> invalidating{};

    bool warned() const { return !warnings.empty(); }
    bool empty() const { return warnings.empty() && derived.empty(); }
    bool operator==(const ResultNotes &other) const
    {
        return warnings == other.warnings && derived == other.derived && invalid == other.invalid &&
               invalidating.size() == other.invalidating.size() &&
               std::equal(invalidating.begin(), invalidating.end(), other.invalidating.begin(),
                          [](const Finding &a, const Finding &b) {
                              return a.result == b.result && a.check == b.check && a.input == b.input;
                          });
    }
    bool operator!=(const ResultNotes &other) const { return !(*this == other); }
};

// The words for one result's findings (the others' are ignored), numbers
// with the given decimal separator: four significant digits with an SI prefix
// on the unit («2,500 нФ», «929,7 А/м»), units in Russian.
ResultNotes notesFor(Quantity result, const std::vector<Finding> &findings, char32_t separator);

// The ring's losses and temperature rise with the carried design's current,
// in one line for the design as text: «Потери с током преобразователя: в
// меди 1,697 Вт, в сердечнике 30,8 мВт; перегрев 19,6 К». Empty unless the
// ring's findings size its wire by the carried IL,rms.
std::u32string carriedLosses(const std::vector<Finding> &findings, char32_t separator);

}  // namespace voltrane::form
