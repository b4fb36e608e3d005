#pragma once

#include "calc/calculation.h"
#include "calc/checks.h"
#include "calc/quantity.h"
#include "form/mainformtable.h"

#include <array>
#include <optional>
#include <vector>

// The window's calculations as data: one row per group, read by the flow's
// runs, by the edits that make a group's results stale, by the design as
// text and by the checks. A figure that needs another group's results (the
// ring's checks need the converter's design) gets them through the context
// the flow gives a group's checks.
namespace voltrane::form {

enum class Group { Converter, Toroid };

// What a group's checks are told besides the group's own values: what the
// flow knows of the other groups and of the ring's material.
struct CheckContext {
    RingContext ring;
};

// A group's calculation, as calc/calculation.h gives them.
using Calculation = void (*)(const FieldReader &in, char32_t separator, const ResultSink &out,
                             const ValueSink &values);
// A group's checks (calc/checks.h) with what the flow tells them.
using GroupChecks = std::vector<Finding> (*)(const DesignValues &values, const CheckContext &context);

std::vector<Finding> checkConverterGroup(const DesignValues &values, const CheckContext &context);
std::vector<Finding> checkToroidGroup(const DesignValues &values, const CheckContext &context);

struct GroupRow {
    Group group;
    QuantityList inputs;    // what its calculation reads, in the order it reads them
    QuantityList results;   // what it delivers, in the order it delivers them
    Calculation calculate;
    GroupChecks check;
    Control box;            // the group box its fields lie in, whose caption names it
    Control button;         // its «Рассчитать»
};

inline constexpr std::array<GroupRow, 2> kGroups{{
    {Group::Converter, listOf(kConverterInputs), listOf(kConverterResults), calcConverterWithValues,
     checkConverterGroup, Control::GrBoxConverterCalc, Control::BtnCalcConverter},
    {Group::Toroid, listOf(kToroidInputs), listOf(kToroidResults), calcToroidWithValues, checkToroidGroup,
     Control::GrBoxInductorCalc, Control::BtnCalcToroid},
}};

constexpr const GroupRow &groupRow(Group group) { return kGroups[static_cast<std::size_t>(group)]; }

// The group whose calculation reads or delivers a quantity (every quantity
// has one: the form layer's tests walk the table), and the group a
// «Рассчитать» button runs.
std::optional<Group> groupOf(Quantity quantity);
std::optional<Group> groupRunBy(Control button);

}  // namespace voltrane::form
