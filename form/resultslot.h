#pragma once

#include "form/resultnotes.h"

#include <optional>
#include <string>

// What the form layer knows of one result: the one model of it, kept by the
// flow (flow.h). Its field's view (resultview.h), the design as text
// (designsummary.h) and the carry-over's rule (carryover.h) are read from it.
namespace voltrane::form {

enum class ResultState {
    Current,    // computed from the group's inputs as they stand
    Stale,      // computed, but an input changed since (or never computed)
    TypedOver,  // the user typed into it after it was computed
};

struct ResultSlot {
    // A current result's text as the calculation wrote it (in the separator
    // it was written with); any other's what its field holds (the user's
    // own text once typed over).
    std::u32string text;
    ResultState state = ResultState::Stale;
    ResultNotes notes;            // the checks' notes of a current result; empty otherwise
    std::optional<double> value;  // a current result's exact value, in SI units; none otherwise
};

}  // namespace voltrane::form
