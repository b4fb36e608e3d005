#pragma once

#include "calc/catalogue.h"
#include "calc/quantity.h"
#include "form/resultslot.h"

#include <functional>
#include <string>

// The design as plain text, for the clipboard: a first line with the
// program's name and version, so that a note or a post says what made it;
// then each group of the group table (groups.h) under its caption, its
// inputs as typed with the unit their field is in («Частота
// преобразования: 15 кГц», the quantity table's fieldUnitOf), then its
// results with their state and the design checks' lines, every line
// «label: value», in the order the window shows them (a field whose
// caption does not say what it is, μ's «u», by its accessible name). The
// results' labels name their units already. Numbers are the fields' own
// texts, so they carry the decimal separator the window shows. Lines end in
// "\n"; a front-end whose clipboard wants another line end converts.
namespace voltrane::form {

// What a stale result and one the user typed over say after their text.
constexpr char kStaleMark[] = "(устарело)";
constexpr char kTypedOverMark[] = "(введено вручную)";
// What stands for an empty result.
constexpr char kNoResult[] = "—";
// The first line, followed by a blank one: the program's name and version,
// «Voltrane 1.2.0» (identity/).
std::u32string summaryHeading();

// What the ring group's part says besides its fields: the catalogue ring it
// knows (a line after its inputs), and the carried design's losses and
// temperature rise in one line (resultnotes.h's carriedLosses) after its
// results, where the ring's current results have them.
struct RingSummary {
    const Ring *ring = nullptr;
    std::u32string losses;
};

// `inputText`: an input field's text as it stands; `result`: the flow's
// model of a result.
std::u32string designSummary(const std::function<std::u32string(Quantity input)> &inputText,
                             const std::function<const ResultSlot &(Quantity result)> &result,
                             const RingSummary &ring = {});

}  // namespace voltrane::form
