/*
 * Expands the picker's two X-macro tables into constant rows and answers lookups on them: a
 * control's row and name, the tab order, its rectangle in a resized window, and its accessibility
 * texts. Because the enums and the rows are expanded from the same macros, an enumerator's number
 * is its row's index, and lookups of controls and columns rest on that. Geometry is kept at 96 dpi
 * and scaled on request, then adjusted for the window's excess over the design. The accessibility
 * texts are a separate list searched by control, so its order carries no meaning.
 */
#include "form/pickerformtable.h"

#include <algorithm>
#include <stdexcept>

namespace voltrane::form {

namespace {

// The braces fill PickerControlRow by position, so this order must follow the struct's members.
// #name makes the stored name the enumerator's own spelling.
#define VOLTRANE_PICKER_CONTROL_ROW(kind, name, left, top, width, height, tab, text, anchors, names)               \
    PickerControlRow{PickerControl::name, PickerControlKind::kind, #name, Rect{left, top, width, height}, tab, text, \
                     anchors, PickerControl::names},
const std::vector<PickerControlRow> kControls = {VOLTRANE_PICKER_FORM_CONTROLS(VOLTRANE_PICKER_CONTROL_ROW)};
#undef VOLTRANE_PICKER_CONTROL_ROW

#define VOLTRANE_PICKER_COLUMN_ROW(name, header, width, align) PickerColumnRow{PickerColumn::name, header, width, Align::align},
const std::array<PickerColumnRow, kPickerColumnCount> kColumns = {{VOLTRANE_PICKER_COLUMNS(VOLTRANE_PICKER_COLUMN_ROW)}};
#undef VOLTRANE_PICKER_COLUMN_ROW

// Each row adds one, so the sum is the row count. Without the check a table shorter than
// kPickerColumnCount would still compile, leaving value-initialized rows with null headers at the
// end of kColumns.
#define VOLTRANE_PICKER_COLUMN_ONE(...) +1
static_assert(0 VOLTRANE_PICKER_COLUMNS(VOLTRANE_PICKER_COLUMN_ONE) == kPickerColumnCount,
              "kPickerColumnCount counts the columns' table");
#undef VOLTRANE_PICKER_COLUMN_ONE

struct Accessibility {
    PickerControl control;
    const char *name;
    const char *description;
};

// A null name or description means there is nothing to say beyond the caption, and the accessors
// turn it, like a control absent from here, into an empty string.
const Accessibility kAccessibility[] = {
    {PickerControl::EdtPickerFilter, "Фильтр",
     "Показать только кольца, у которых обозначение, материал или производитель содержат этот текст"},
    {PickerControl::CmbPickerKind, "Материал", "Показать все кольца, только ферритовые или только порошковые"},
    {PickerControl::ChkPickerShowAll, nullptr,
     "Показать после подходящих колец и те, что не подходят, с причиной"},
    {PickerControl::LvPickerRings, "Кольца",
     "Кольца из каталога для L и I расчета индуктивности: сначала подходящие, от меньшего объема; Enter — выбрать "
     "кольцо"},
    {PickerControl::PbPickerCurve, "График L от тока", nullptr},
    {PickerControl::TxtPickerDetails, "Выбранное кольцо", nullptr},
    {PickerControl::BtnPickerTake, nullptr,
     "Перенести размеры и проницаемость выбранного кольца в расчет индуктивности и рассчитать его"},
    {PickerControl::BtnPickerCancel, nullptr, "Закрыть подбор, ничего не меняя"},
};

const Accessibility *accessibilityOf(PickerControl control)
{
    for (const Accessibility &a : kAccessibility)
        if (a.control == control)
            return &a;
    return nullptr;
}

}  // namespace

const std::vector<PickerControlRow> &pickerFormControls() { return kControls; }

const PickerControlRow &pickerControlRow(PickerControl control)
{
    const auto index = static_cast<std::size_t>(control);
    // PickerControl::None equals the number of rows, so it lands here and throws instead of
    // reading past the end.
    if (index >= kControls.size())
        throw std::out_of_range("not a control of the picker's table");
    return kControls[index];
}

const char *pickerControlName(PickerControl control) { return pickerControlRow(control).name; }

std::vector<PickerControl> pickerTabOrder()
{
    std::vector<const PickerControlRow *> stops;
    for (const PickerControlRow &c : kControls)
        if (c.tab >= 0)
            stops.push_back(&c);
    // Stable, so two controls given the same tab number would keep their creation order.
    std::stable_sort(stops.begin(), stops.end(),
                     [](const PickerControlRow *a, const PickerControlRow *b) { return a->tab < b->tab; });
    std::vector<PickerControl> order;
    for (const PickerControlRow *c : stops)
        order.push_back(c->id);
    return order;
}

Size pickerClientSize(int dpi) { return Size{scaled(kPickerClientSize.width, dpi), scaled(kPickerClientSize.height, dpi)}; }

Rect pickerControlRect(PickerControl control, Size client, int dpi)
{
    const PickerControlRow &row = pickerControlRow(control);
    Rect rect = scaled(row.rect, dpi);
    const Size designed = pickerClientSize(dpi);
    const int dx = client.width - designed.width;
    const int dy = client.height - designed.height;
    // Along one axis: anchored to both edges, the length takes the excess; to the far edge alone,
    // the start does; otherwise nothing changes. With a client 100 pixels wider than the design at
    // 96 dpi, the list grows from 476 to 576 and the curve moves from 492 to 592, which keeps the
    // 8 pixels between them.
    const auto along = [](int &start, int &length, int excess, bool nearEdge, bool farEdge) {
        if (farEdge && nearEdge)
            length = std::max(0, length + excess);
        else if (farEdge)
            start += excess;
    };
    along(rect.left, rect.width, dx, (row.anchors & AnchorLeft) != 0, (row.anchors & AnchorRight) != 0);
    along(rect.top, rect.height, dy, (row.anchors & AnchorTop) != 0, (row.anchors & AnchorBottom) != 0);
    return rect;
}

const char *pickerAccessibleName(PickerControl control)
{
    const Accessibility *a = accessibilityOf(control);
    return a && a->name ? a->name : "";
}

const char *pickerAccessibleDescription(PickerControl control)
{
    const Accessibility *a = accessibilityOf(control);
    return a && a->description ? a->description : "";
}

const std::array<PickerColumnRow, kPickerColumnCount> &pickerColumns() { return kColumns; }

// at() checks the range, so a value cast from a number outside the table throws.
const PickerColumnRow &pickerColumn(PickerColumn column) { return kColumns.at(static_cast<std::size_t>(column)); }

}  // namespace voltrane::form
