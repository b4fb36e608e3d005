#pragma once

#include "calc/quantity.h"
#include "form/geometry.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// The main window as data: the one place where its controls are declared.
// Every front-end builds its widgets from this table in one loop and asks the
// functions below for everything else it needs (which field shows which
// quantity, which label names which field, the tab order, the default texts).
namespace voltrane::form {

// The controls in creation order. Positions and sizes are pixels at 96 dpi
// within the parent's client area. Tab is the place in the parent's tab order
// (-1: not a tab stop). Field is the quantity an edit field reads or shows;
// Names is the field a label is the caption of.
//
// Handler: Calculate = the click that runs the group whose button it is
// (groups.h); About = the click that opens the About window; CarryOver = the
// click that carries the converter's L and Ipeak into the inductance group
// and calculates the ring (carryover.h); PickRing = the click that opens
// the ring picker for the inductance group's L and I (picker.h); None =
// nothing. (Every input field takes the keystroke filter, keyfilter.h:
// isInputField says which.)
//
// The names are the controls' object names, which tests and accessibility
// tools see (Edit4, Label17, BtnAbout...): they keep the window's designed
// names rather than describe their content.
//
// X(kind, name, parent, left, top, width, height, tab, text, align, handler, field, names)
#define VOLTRANE_MAIN_FORM_CONTROLS(X)                                                                                                                \
    X(GroupBox, GrBoxConverterCalc, MainForm,            8,   8, 457, 425,  0, "Расчет преобразователя",              Left,   None,          None,             None)   \
    X(Label,    Label4,   GrBoxConverterCalc,           19,  33, 305,  18, -1, "Максимальное входное напряжение",       Left,   None,          None,             Edit4)  \
    X(Label,    Label7,   GrBoxConverterCalc,           19,  64, 191,  18, -1, "Выходное напряжение",                   Left,   None,          None,             Edit7)  \
    X(Label,    Label2,   GrBoxConverterCalc,           19,  96, 242,  18, -1, "Максимальный выходной ток",             Left,   None,          None,             Edit2)  \
    X(Label,    Label8,   GrBoxConverterCalc,           19, 128, 247,  18, -1, "LIR (20-50 % от Iout_max) %",           Left,   None,          None,             Edit8)  \
    X(Label,    Label9,   GrBoxConverterCalc,           19, 160, 209,  18, -1, "Частота преобразования",                Left,   None,          None,             Edit9)  \
    X(Label,    Label1,   GrBoxConverterCalc,           19, 192, 291,  18, -1, "Пульсации напряжения на выходе",        Left,   None,          None,             Edit1)  \
    X(Label,    Label5,   GrBoxConverterCalc,           19, 261, 285,  18, -1, "Индуктивность дросселя - L, мкГн",      Left,   None,          None,             Edit5)  \
    X(Label,    Label6,   GrBoxConverterCalc,           19, 293, 261,  18, -1, "Емкость конденсатора - C, мкФ",         Left,   None,          None,             Edit6)  \
    X(Label,    Label10,  GrBoxConverterCalc,           19, 325, 331,  18, -1, "Пиковый ток через дроссель - Ipeak, А", Left,   None,          None,             Edit10) \
    X(Label,    Label13,  GrBoxConverterCalc,           23, 357, 301,  18, -1, "Ток пульсаций дросселя - Iripple, A",   Left,   None,          None,             Edit13) \
    X(Label,    Label11,  GrBoxConverterCalc,           19, 389, 249,  18, -1, "Коэффициент заполнения - D",            Left,   None,          None,             Edit11) \
    X(Edit,     Edit4,    GrBoxConverterCalc,          374,  30,  70,  26,  0, "24",                                    Center, None,          VinMax,           None)   \
    X(Edit,     Edit7,    GrBoxConverterCalc,          374,  61,  70,  26,  1, "12",                                    Center, None,          Vout,             None)   \
    X(Edit,     Edit2,    GrBoxConverterCalc,          374,  93,  70,  26,  2, "6",                                     Center, None,          IoutMax,          None)   \
    X(Edit,     Edit8,    GrBoxConverterCalc,          374, 125,  70,  26,  3, "30",                                    Center, None,          Lir,              None)   \
    X(Edit,     Edit9,    GrBoxConverterCalc,          374, 157,  70,  26,  4, "15",                                    Center, None,          Frequency,        None)   \
    X(Edit,     Edit1,    GrBoxConverterCalc,          374, 189,  70,  26,  5, "200",                                   Center, None,          Ripple,           None)   \
    X(Button,   BtnCalcConverter, GrBoxConverterCalc,   19, 221, 425,  31,  6, "Рассчитать",                            Center, Calculate,     None,             None)   \
    X(Edit,     Edit5,    GrBoxConverterCalc,          374, 258,  70,  26,  7, "",                                      Center, None,          Inductance,       None)   \
    X(Edit,     Edit6,    GrBoxConverterCalc,          374, 290,  70,  26,  8, "",                                      Center, None,          Capacitance,      None)   \
    X(Edit,     Edit10,   GrBoxConverterCalc,          374, 322,  70,  26,  9, "",                                      Center, None,          Ipeak,            None)   \
    X(Edit,     Edit13,   GrBoxConverterCalc,          374, 354,  70,  26, 10, "",                                      Center, None,          Iripple,          None)   \
    X(Edit,     Edit11,   GrBoxConverterCalc,          374, 386,  70,  26, 11, "",                                      Center, None,          DutyCycle,        None)   \
    X(GroupBox, GrBoxInductorCalc, MainForm,           471,   8, 314, 361,  1, "Расчет индуктивности",                  Left,   None,          None,             None)   \
    X(Label,    Label3,   GrBoxInductorCalc,            10,  34,  56,  18, -1, "D1, мм",                                Left,   None,          None,             Edit3)  \
    X(Label,    Label12,  GrBoxInductorCalc,            10,  65,  56,  18, -1, "D2, мм",                                Left,   None,          None,             Edit12) \
    X(Picture,  ImgInductor, GrBoxInductorCalc,        155,  29, 151, 154, -1, "",                                      Left,   None,          None,             None)   \
    X(Label,    Label14,  GrBoxInductorCalc,            10,  97,  44,  18, -1, "h, мм",                                 Left,   None,          None,             Edit14) \
    X(Label,    Label15,  GrBoxInductorCalc,            10, 161,  60,  18, -1, "L, мкГн",                               Left,   None,          None,             Edit15) \
    X(Label,    Label16,  GrBoxInductorCalc,            10, 193,  30,  18, -1, "I, А",                                  Left,   None,          None,             Edit16) \
    X(Label,    Label17,  GrBoxInductorCalc,           106, 325,  43,  18, -1, "B, Тл",                                 Left,   None,          None,             Edit17) \
    X(Label,    Label18,  GrBoxInductorCalc,            10, 129,  10,  18, -1, "u",                                     Left,   None,          None,             Edit18) \
    X(Label,    Label19,  GrBoxInductorCalc,           106, 288,  12,  18, -1, "N",                                     Left,   None,          None,             Edit19) \
    X(Edit,     Edit3,    GrBoxInductorCalc,            86,  30,  60,  26,  0, "29,5",                                  Left,   None,          OuterDiameter,    None)   \
    X(Edit,     Edit12,   GrBoxInductorCalc,            86,  62,  60,  26,  1, "19",                                    Left,   None,          InnerDiameter,    None)   \
    X(Edit,     Edit14,   GrBoxInductorCalc,            86,  94,  60,  26,  2, "14,5",                                  Left,   None,          CoreHeight,       None)   \
    X(Edit,     Edit15,   GrBoxInductorCalc,            86, 158,  60,  26,  3, "220",                                   Left,   None,          WantedInductance, None)   \
    X(Button,   BtnCalcToroid, GrBoxInductorCalc,      112, 235, 121,  31,  4, "Рассчитать",                            Center, Calculate,     None,             None)   \
    X(Edit,     Edit16,   GrBoxInductorCalc,            86, 190,  60,  26,  5, "8",                                     Left,   None,          Current,          None)   \
    X(Edit,     Edit17,   GrBoxInductorCalc,           182, 322,  60,  26,  6, "",                                      Left,   None,          FluxDensity,      None)   \
    X(Edit,     Edit18,   GrBoxInductorCalc,            86, 126,  60,  26,  7, "2200",                                  Left,   None,          Permeability,     None)   \
    X(Edit,     Edit19,   GrBoxInductorCalc,           182, 285,  60,  26,  8, "",                                      Left,   None,          Turns,            None)   \
    X(Button,   BtnPickRing, GrBoxInductorCalc,         10, 235,  94,  31,  9, "Подбор…",                               Center, PickRing,      None,             None)   \
    X(Button,   BtnCarryOver, MainForm,                471, 391, 150,  33,  2, "В расчет кольца",                       Center, CarryOver,     None,             None)   \
    X(Button,   BtnAbout, MainForm,                    634, 391, 145,  33,  3, "О программе",                           Center, About,         None,             None)

// Every control by name; MainForm is the window itself (the parent of the
// groups), None stands for "no control".
enum class Control {
    MainForm,
#define VOLTRANE_CONTROL_ENUMERATOR(kind, name, ...) name,
    VOLTRANE_MAIN_FORM_CONTROLS(VOLTRANE_CONTROL_ENUMERATOR)
#undef VOLTRANE_CONTROL_ENUMERATOR
    None,
};
constexpr std::size_t kControlSlots = static_cast<std::size_t>(Control::None);  // MainForm and the controls

enum class ControlKind { GroupBox, Label, Edit, Button, Picture };
enum class Handler { None, Calculate, CarryOver, About, PickRing };

struct ControlRow {
    Control id;
    ControlKind kind;
    const char *name;  // the object name
    Control parent;
    Rect rect;
    int tab;
    const char *text;  // UTF-8: a caption, or an edit field's default text
    Align align;
    Handler handler;
    std::optional<Quantity> field;  // edit fields
    Control names;                  // labels: the field they are the caption of
};

// The table, in creation order (MainForm not included).
const std::vector<ControlRow> &mainFormControls();
const ControlRow &controlRow(Control control);
const char *controlName(Control control);

// The designed client area of the main window, at 96 dpi.
constexpr Size kMainClientSize{787, 436};
// The window's own font (no control draws with it) and the one every group
// box, label, edit field and button uses.
constexpr FontDesign kWindowFont{"Tahoma", 11, false};
constexpr FontDesign kControlFont{"Verdana", 16, false};
// Whether a control draws text in kControlFont (the picture draws none).
bool usesControlFont(Control control);

// The field that reads or shows a quantity, and the reverse.
Control fieldOf(Quantity quantity);
std::optional<Quantity> quantityOf(Control field);
// The label that names a field (None for a field without one), and the
// field a label names.
Control labelOf(Control field);
Control fieldNamedBy(Control label);

// Whether an edit field shows an input (the user types it, through the key
// filter), as opposed to a result the program writes: told by its quantity.
bool isInputField(Control field);
bool isResultField(Control field);

// All tab stops of the window in the order Tab visits them: the groups and
// top-level controls in their order, each group's controls in theirs.
std::vector<Control> tabOrder();

// An edit field's default text. Fractional defaults are written with the
// decimal separator in use, so the defaults parse wherever the program runs.
std::u32string defaultText(Control field, char32_t separator);

// What assistive technology says of the controls whose text does not say it:
// the μ field (its caption is «u»), the picture, the two «Рассчитать»
// buttons told apart, what the carry-over and the picker's buttons do. Empty
// if none; a field without a name of its own is named by its label.
const char *accessibleName(Control control);
const char *accessibleDescription(Control control);

// A command of the window with its menu item and its key: the menu's
// caption (UTF-8), where its access key's letter begins in it (in bytes),
// and the key that gives it anywhere in the window.
struct KeyChord {
    bool control;
    bool shift;
    bool alt;
    char key;  // an upper-case Latin letter
};
struct Command {
    const char *caption;
    std::size_t accessKey;
    KeyChord keys;
};

// «Копировать расчёт», in every edit field's context menu, and Ctrl+Shift+C
// anywhere in the window: the design as text on the clipboard
// (designsummary.h).
inline constexpr Command kCopyDesign{"Копировать расчёт", sizeof "Копировать расчё" - 1, {true, true, false, 'C'}};

// A command's caption with "&" before its access key's letter, as menus of
// the native toolkits mark it: «Копировать расчё&т».
std::string markedCaption(const Command &command);

// An input field's unit and usual range, for its tooltip and accessible
// description (the captions, as designed, do not all name the unit: f is in
// kHz and the ripple in mV). Empty for any other control.
const char *inputHint(Control field);

}  // namespace voltrane::form
