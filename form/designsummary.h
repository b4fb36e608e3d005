#pragma once

#include "form/mainformtable.h"
#include "form/resultview.h"

#include <functional>
#include <string>

// The design as plain text, for the clipboard: each group under its caption,
// its inputs as typed, then its results with their state and the design
// checks' lines, every line «label: value». Numbers are the fields' own
// texts, so they carry the decimal separator the window shows. Lines end in
// "\n"; a front-end whose clipboard wants another line end converts.
namespace voltrane::form {

// What a stale result and one the user typed over say after their text.
constexpr char kStaleMark[] = "(устарело)";
constexpr char kTypedOverMark[] = "(введено вручную)";
// What stands for an empty result.
constexpr char kNoResult[] = "—";

// A result field as the window holds it.
struct SummaryResult {
    std::u32string text;
    ResultState state = ResultState::Stale;
    ResultNotes notes;  // a current result's warnings and derived lines
};

std::u32string designSummary(const std::function<std::u32string(Control)> &inputText,
                             const std::function<SummaryResult(Control)> &result);

}  // namespace voltrane::form
