#pragma once

#include "form/geometry.h"

#include <array>
#include <cstddef>
#include <vector>

// The ring picker «Подбор кольца» as data, as mainformtable.h is the main
// window's: every control with its kind, geometry at 96 dpi, tab place, text
// and anchors, and the list's columns. Both front-ends build the window from
// these tables in one loop; what the controls show comes from picker.h and
// ringcurve.h.
namespace voltrane::form {

// Which edges of the client area a control keeps its distance to when the
// window is resized (bits). Left|Right: it grows with the width; Right
// alone: it moves with the right edge; likewise Top and Bottom.
enum Anchor : unsigned {
    AnchorLeft = 1,
    AnchorTop = 2,
    AnchorRight = 4,
    AnchorBottom = 8,
};

// The picker's controls in creation order. Positions and sizes are pixels at
// 96 dpi within the client area; Tab is the place in the tab order (-1: not
// a tab stop); Names is the control a label is the caption of.
//
// Kinds: Label (one line); Edit (the filter, any text); Choice (a drop-down
// list of kPickerKindCaptions, one selected); CheckBox; List (a list in
// report view, one row selected, sortable by a header click and from the
// keyboard); Curve (an area the window paints from ringcurve.h's layout);
// Note (a read-only text of several lines, wrapped, not a tab stop); Button.
//
// The list grows with the window; the curve and the note stay beside it at
// the right, the note growing downwards; the status line grows along the
// bottom; the buttons keep to the bottom right corner.
//
// X(kind, name, left, top, width, height, tab, text, anchors, names)
#define VOLTRANE_PICKER_FORM_CONTROLS(X)                                                                                    \
    X(Label,    LblPickerFilter,   8,  13,  64,  18, -1, "Фильтр:",      AnchorLeft | AnchorTop,                    EdtPickerFilter)  \
    X(Edit,     EdtPickerFilter,  76,   9, 220,  26,  0, "",             AnchorLeft | AnchorTop,                    None)             \
    X(Label,    LblPickerKind,   312,  13,  80,  18, -1, "Материал:",    AnchorLeft | AnchorTop,                    CmbPickerKind)    \
    X(Choice,   CmbPickerKind,   396,   9, 150,  26,  1, "",             AnchorLeft | AnchorTop,                    None)             \
    X(CheckBox, ChkPickerShowAll, 562, 11, 190,  22,  2, "показать все", AnchorLeft | AnchorTop,                    None)             \
    X(List,     LvPickerRings,     8,  43, 476, 351,  3, "",             AnchorLeft | AnchorTop | AnchorRight | AnchorBottom, None)  \
    X(Curve,    PbPickerCurve,   492,  43, 260, 180, -1, "",             AnchorTop | AnchorRight,                   None)             \
    X(Note,     TxtPickerDetails, 492, 231, 260, 163, -1, "",            AnchorTop | AnchorRight | AnchorBottom,    None)             \
    X(Label,    LblPickerStatus,   8, 410, 552,  18, -1, "",             AnchorLeft | AnchorRight | AnchorBottom,   None)             \
    X(Button,   BtnPickerTake,   568, 402,  88,  30,  4, "Выбрать",      AnchorRight | AnchorBottom,                None)             \
    X(Button,   BtnPickerCancel, 664, 402,  88,  30,  5, "Отмена",       AnchorRight | AnchorBottom,                None)

enum class PickerControl {
#define VOLTRANE_PICKER_CONTROL_ENUMERATOR(kind, name, ...) name,
    VOLTRANE_PICKER_FORM_CONTROLS(VOLTRANE_PICKER_CONTROL_ENUMERATOR)
#undef VOLTRANE_PICKER_CONTROL_ENUMERATOR
    None,
};
constexpr std::size_t kPickerControlCount = static_cast<std::size_t>(PickerControl::None);

enum class PickerControlKind { Label, Edit, Choice, CheckBox, List, Curve, Note, Button };

struct PickerControlRow {
    PickerControl id;
    PickerControlKind kind;
    const char *name;  // the object name tests and accessibility tools find it by
    Rect rect;         // at 96 dpi, in the designed client area
    int tab;
    const char *text;  // UTF-8 caption; empty for a control whose text the picker gives
    unsigned anchors;  // Anchor bits
    PickerControl names;  // labels: the control they name
};

const std::vector<PickerControlRow> &pickerFormControls();
const PickerControlRow &pickerControlRow(PickerControl control);
const char *pickerControlName(PickerControl control);
// The tab stops in the order Tab visits them: filter, choice, «показать все»,
// list, «Выбрать», «Отмена».
std::vector<PickerControl> pickerTabOrder();

// The window: its caption, designed client size (also its smallest: it is
// resizable, never below the design), font, and keys. It is modal over the
// main window, centred on it, scaled with the density like the main window.
// Enter presses «Выбрать» (the default button: in the list it takes the
// selected row), Escape and the close button press «Отмена».
constexpr char kPickerCaption[] = "Подбор кольца";
constexpr Size kPickerClientSize{760, 440};
constexpr Size kPickerMinClientSize = kPickerClientSize;
constexpr FontDesign kPickerFont{"Verdana", 13, false};  // every control of the picker
constexpr PickerControl kPickerDefaultButton = PickerControl::BtnPickerTake;
constexpr PickerControl kPickerCancelButton = PickerControl::BtnPickerCancel;

// A control's rectangle in a client area of `client` pixels at `dpi`: the
// design scaled, then moved or grown by the client's excess over the scaled
// design along the edges it is anchored to (never narrower or lower than 0).
Rect pickerControlRect(PickerControl control, Size client, int dpi);
// The client size at `dpi` the window opens at (the design scaled).
Size pickerClientSize(int dpi);

// The kind choice's items, in order (PickerKind's order, picker.h).
inline constexpr std::array<const char *, 3> kPickerKindCaptions{"Все", "Ферриты", "Порошковые"};

// What assistive technology says of the picker's controls whose caption does
// not say it (the list, the curve, the choice, the filter); empty if none.
const char *pickerAccessibleName(PickerControl control);
const char *pickerAccessibleDescription(PickerControl control);

// ---- The list's columns ----------------------------------------------------------

// X(name, header, width at 96 dpi, align): the header names the unit.
#define VOLTRANE_PICKER_COLUMNS(X)                                          \
    X(Maker,               "Производитель",          110, Left)           \
    X(PartNumber,          "Обозначение",            130, Left)           \
    X(Material,            "Материал",               120, Left)           \
    X(Size,                "D1 × D2 × h, мм",        150, Left)           \
    X(InitialPermeability, "μi",                      60, Center)         \
    X(Turns,               "Витков",                  60, Center)         \
    X(InductanceAtCurrent, "L при I, мкГн",           95, Center)         \
    X(FluxOrLeft,          "B при I, Тл / μ осталось, %", 150, Center)     \
    X(WireDiameter,        "Провод Ø, мм",            90, Center)         \
    X(Layers,              "Слоёв",                   55, Center)         \
    X(Fill,                "Заполнение, %",          100, Center)         \
    X(HotResistance,       "R при 100 °C, мОм",      120, Center)         \
    X(CopperLoss,          "P меди, Вт",              85, Center)         \
    X(CoreLoss,            "P сердечника, мВт",      120, Center)         \
    X(TemperatureRise,     "ΔT, K",                   70, Center)         \
    X(Reason,              "Причина",                260, Left)

enum class PickerColumn {
#define VOLTRANE_PICKER_COLUMN_ENUMERATOR(name, ...) name,
    VOLTRANE_PICKER_COLUMNS(VOLTRANE_PICKER_COLUMN_ENUMERATOR)
#undef VOLTRANE_PICKER_COLUMN_ENUMERATOR
};
inline constexpr std::size_t kPickerColumnCount = 16;

struct PickerColumnRow {
    PickerColumn id;
    const char *header;  // UTF-8, with the unit
    int width;           // at 96 dpi
    Align align;
};
const std::array<PickerColumnRow, kPickerColumnCount> &pickerColumns();
const PickerColumnRow &pickerColumn(PickerColumn column);

}  // namespace voltrane::form
