/*
 * Expands the window's control list into rows and answers lookups over them: by control through an
 * index, by quantity or named field through a scan. Hints and accessibility texts sit in side
 * tables, and the hints are joined to their units once, on first use. The tab order is computed
 * from the rows at each call. The rows are a namespace-scope vector, so another file's static
 * initialisers must not rely on them being built already.
 */
#include "form/mainformtable.h"

#include "calc/text.h"

#include <algorithm>
#include <array>
#include <string>
#include <stdexcept>

namespace voltrane::form {

namespace {

// The table's Field column: a quantity, or None.
namespace fieldToken {
// The table's bare word is pasted after fieldToken::, so None and each quantity name must both
// resolve to an optional here.
constexpr std::optional<Quantity> None{};
#define VOLTRANE_FIELD_TOKEN(name, ...) constexpr std::optional<Quantity> name{Quantity::name};
VOLTRANE_QUANTITIES(VOLTRANE_FIELD_TOKEN)
#undef VOLTRANE_FIELD_TOKEN
}  // namespace fieldToken

// The name is used twice, as enumerator and as string, which keeps the object name equal to the
// enumerator.
#define VOLTRANE_CONTROL_ROW(kind, name, parent, left, top, width, height, tab, text, align, handler, field, names) \
    ControlRow{Control::name, ControlKind::kind, #name, Control::parent, Rect{left, top, width, height}, tab, text,  \
                Align::align, Handler::handler, fieldToken::field, Control::names},
const std::vector<ControlRow> kControls = {VOLTRANE_MAIN_FORM_CONTROLS(VOLTRANE_CONTROL_ROW)};
#undef VOLTRANE_CONTROL_ROW

// A null name or description means there is none; the accessors turn it into an empty string.
struct Accessibility {
    Control control;
    const char *name;
    const char *description;
};

const Accessibility kAccessibility[] = {
    // Its caption, as designed, is a Latin «u».
    {Control::Edit18, "μ — относительная магнитная проницаемость", nullptr},
    {Control::ImgInductor, "Кольцевой сердечник",
     "Кольцевой сердечник прямоугольного сечения: D1 — наружный диаметр, D2 — внутренний диаметр, h — высота"},
    {Control::BtnCalcConverter, nullptr,
     "Рассчитать понижающий преобразователь: ток пульсаций, пиковый ток, коэффициент заполнения, "
     "индуктивность дросселя и емкость конденсатора"},
    {Control::BtnCalcToroid, nullptr, "Рассчитать кольцевой дроссель: число витков и индукцию в сердечнике"},
    {Control::BtnCarryOver, nullptr,
     "Перенести индуктивность L и пиковый ток Ipeak преобразователя в расчет индуктивности и рассчитать "
     "кольцевой дроссель"},
    {Control::BtnPickRing, nullptr,
     "Подобрать кольцо из каталога для индуктивности L и тока I расчета индуктивности: список колец с числом "
     "витков, потерями и нагревом, график L от тока"},
};

// An input field's hint: what it is and the unit's name, then its unit as
// the quantity table gives it in brackets («(кГц)», or «без единиц» for a
// plain number), then its usual range.
struct InputHint {
    Quantity quantity;
    const char *what;
    // Appended straight after the unit, so it brings its own leading comma or space.
    const char *range;
};

const InputHint kInputHints[] = {
    {Quantity::VinMax, "Напряжение в вольтах", ", обычно от 5 до 60"},
    {Quantity::Vout, "Напряжение в вольтах", ", меньше входного, обычно от 1 до 48"},
    {Quantity::IoutMax, "Ток в амперах", ", обычно от 0,1 до 20"},
    {Quantity::Lir, "Размах тока пульсаций в процентах", " от максимального выходного тока, обычно от 20 до 50"},
    {Quantity::Frequency, "Частота в килогерцах", ", обычно от 10 до 2000"},
    {Quantity::Ripple, "Размах пульсаций в милливольтах", ", обычно от 10 до 500"},
    {Quantity::OuterDiameter, "Наружный диаметр кольца D1 в миллиметрах", ", больше D2, обычно от 5 до 100"},
    {Quantity::InnerDiameter, "Внутренний диаметр кольца D2 в миллиметрах", ", меньше D1, обычно от 3 до 80"},
    {Quantity::CoreHeight, "Высота кольца h в миллиметрах", ", обычно от 2 до 50"},
    {Quantity::Permeability, "Относительная магнитная проницаемость µ материала кольца", ", обычно от 10 до 10000"},
    {Quantity::WantedInductance, "Индуктивность в микрогенри", ", обычно от 1 до 10000"},
    {Quantity::Current, "Ток в амперах", ", обычно от 0,1 до 30"},
};

// The hints' texts by quantity, made once.
const std::array<std::string, kQuantityCount> &inputHints()
{
    // Static storage keeps the strings alive after the call, which inputHint needs because it
    // returns pointers into them.
    static const std::array<std::string, kQuantityCount> hints = [] {
        // Quantities without an entry in kInputHints keep an empty hint.
        std::array<std::string, kQuantityCount> out;
        for (const InputHint &h : kInputHints) {
            const std::string unit = fieldUnitOf(h.quantity);
            out[static_cast<std::size_t>(h.quantity)] =
                std::string(h.what) + (unit.empty() ? ", без единиц" : " (" + unit + ")") + h.range;
        }
        return out;
    }();
    return hints;
}

const Accessibility *accessibilityOf(Control control)
{
    for (const Accessibility &a : kAccessibility)
        if (a.control == control)
            return &a;
    return nullptr;
}

}  // namespace

const std::vector<ControlRow> &mainFormControls() { return kControls; }

const ControlRow &controlRow(Control control)
{
    // The enumeration is generated from the table in the same order, after MainForm.
    const auto index = static_cast<std::size_t>(control) - 1;
    // MainForm is 0, so its subtraction wraps to a huge index; None follows the last control, so
    // its index equals size(). Both throw.
    if (control == Control::MainForm || index >= kControls.size())
        throw std::out_of_range("not a control of the table");
    return kControls[index];
}

const char *controlName(Control control)
{
    // The window has no row, so its name is given here; Control::None still throws.
    return control == Control::MainForm ? "MainForm" : controlRow(control).name;
}

bool usesControlFont(Control control) { return controlRow(control).kind != ControlKind::Picture; }

Control fieldOf(Quantity quantity)
{
    // An empty optional equals no quantity, so rows without a field are passed over.
    for (const ControlRow &c : kControls)
        if (c.field == quantity)
            return c.id;
    return Control::None;
}

std::optional<Quantity> quantityOf(Control field) { return controlRow(field).field; }

Control labelOf(Control field)
{
    // Without the kind test, asking for None would return the first group box, whose names is None
    // too.
    for (const ControlRow &c : kControls)
        if (c.kind == ControlKind::Label && c.names == field)
            return c.id;
    return Control::None;
}

Control fieldNamedBy(Control label) { return controlRow(label).names; }

bool isInputField(Control field)
{
    const ControlRow &c = controlRow(field);
    // The field is tested before it is dereferenced: an edit row without a quantity would be
    // neither input nor result.
    return c.kind == ControlKind::Edit && c.field && isInput(*c.field);
}

bool isResultField(Control field)
{
    const ControlRow &c = controlRow(field);
    return c.kind == ControlKind::Edit && c.field && !isInput(*c.field);
}

std::vector<Control> tabOrder()
{
    struct Stop {
        int outer;  // the place of the control, or of its group, in the window
        int inner;  // the place within the group
        // The row index breaks ties, since std::sort does not keep equal elements in order.
        std::size_t created;
        Control control;
    };
    std::vector<Stop> stops;
    for (std::size_t i = 0; i < kControls.size(); ++i) {
        const ControlRow &c = kControls[i];
        // Group boxes are no stops themselves; their tab only serves as the outer key of their
        // children.
        if (c.kind == ControlKind::GroupBox || c.tab < 0)
            continue;
        // Edit4 gets (0, 0), BtnCalcConverter (0, 6), Edit3 (1, 0) and BtnCarryOver (2, 0), so the
        // first group is finished before the second begins. Only the direct parent's tab is read,
        // which suits groups that lie directly in the window.
        if (c.parent == Control::MainForm)
            stops.push_back({c.tab, 0, i, c.id});
        else
            stops.push_back({controlRow(c.parent).tab, c.tab, i, c.id});
    }
    std::sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) {
        if (a.outer != b.outer)
            return a.outer < b.outer;
        return a.inner != b.inner ? a.inner < b.inner : a.created < b.created;
    });
    std::vector<Control> order;
    for (const Stop &s : stops)
        order.push_back(s.control);
    return order;
}

std::u32string defaultText(Control field, char32_t separator)
{
    // Result fields have an empty text in the table and so start empty. Meant for edit fields: a
    // caption such as «D1, мм» would have its comma replaced as well.
    std::u32string text = fromUtf8(controlRow(field).text);
    // The table writes fractions with a comma.
    std::replace(text.begin(), text.end(), U',', separator);
    return text;
}

const char *accessibleName(Control control)
{
    const Accessibility *a = accessibilityOf(control);
    // The result is never null, so a caller can build a string from it directly.
    return a && a->name ? a->name : "";
}

const char *accessibleDescription(Control control)
{
    const Accessibility *a = accessibilityOf(control);
    return a && a->description ? a->description : "";
}

std::string markedCaption(const Command &command)
{
    std::string caption = command.caption;
    // The position counts bytes, not letters: the 15 Cyrillic letters and one blank before «т» in
    // kCopyDesign make 31. Clamping to the size puts the mark at the end for a larger position,
    // where insert would otherwise throw.
    return caption.insert(std::min(command.accessKey, caption.size()), "&");
}

const char *inputHint(Control field)
{
    // MainForm and None are ruled out first because isInputField looks up a row and would throw
    // for them. Past this test the quantity is known to be present, so it can be dereferenced
    // below.
    if (field == Control::MainForm || field == Control::None || !isInputField(field))
        return "";
    return inputHints()[static_cast<std::size_t>(*quantityOf(field))].c_str();
}

}  // namespace voltrane::form
