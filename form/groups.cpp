/*
 * Scans the group table for the calculation a quantity or button belongs to, taking the first
 * matching row, and adapts both check functions to the one signature its rows hold.
 */
#include "form/groups.h"

namespace voltrane::form {

std::vector<Finding> checkConverterGroup(const DesignValues &values, const CheckContext &)
{
    return checkConverter(values);
}

std::vector<Finding> checkToroidGroup(const DesignValues &values, const CheckContext &context)
{
    return checkToroid(values, context.ring);
}

std::optional<Group> groupOf(Quantity quantity)
{
    for (const GroupRow &row : kGroups)
        if (row.inputs.contains(quantity) || row.results.contains(quantity))
            return row.group;
    return std::nullopt;
}

std::optional<Group> groupRunBy(Control button)
{
    for (const GroupRow &row : kGroups)
        if (row.button == button)
            return row.group;
    // Any control that is no row's button ends here.
    return std::nullopt;
}

}  // namespace voltrane::form
