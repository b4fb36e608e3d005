#pragma once

#include "calc/catalogue.h"
#include "form/carryover.h"
#include "form/groups.h"
#include "form/inputview.h"
#include "form/mainformtable.h"
#include "form/picker.h"
#include "form/resultslot.h"
#include "form/resultview.h"

#include <array>
#include <functional>
#include <optional>
#include <string>

namespace voltrane {
class CalcError;
}

// The main window's calculation flow, free of any toolkit. A front-end
// forwards its button clicks and its first showing here and implements the
// two small interfaces below; nothing of a calculation, and no exception,
// ever reaches its event loop or window procedure.
namespace voltrane::form {

// The window's fields as the flow sees them.
class FieldAccess {
public:
    virtual ~FieldAccess() = default;
    // What a field holds (an input's text; a result field's, typed over or not).
    virtual std::u32string fieldText(Control field) const = 0;
    // How a result field measures now (resultview.h): its ink area's width,
    // the control font's size and a text's ink width at a size.
    virtual ResultMetrics resultMetrics(Control field) const = 0;
    // A result field's whole view, handed once per change of what it shows:
    // after a calculation's run (before its error box, if it failed), after
    // an edit that changes it or a refit. Never for a focus change: the
    // window applies its own focus to the view. The front-end only draws it
    // (resultview.h).
    virtual void showView(Control field, const ResultView &view) = 0;
    // Writes an input field's text, as the carry-over does; the window tells
    // the flow of the change as of the user's own (inputEdited).
    virtual void setInputText(Control field, const std::u32string &text) = 0;
    // How an input field measures now, as resultMetrics; and its whole view
    // while it is not focused (inputview.h), handed once per change of what
    // it shows: after an edit that changes its text, or a refit. A window
    // that does not draw its inputs keeps the defaults: without a measure
    // the view is the whole text at the design size.
    virtual FieldMetrics inputMetrics(Control field) const
    {
        static_cast<void>(field);
        return {0, kControlFont.pixelSize, {}};
    }
    virtual void showInputView(Control field, const InputView &view)
    {
        static_cast<void>(field);
        static_cast<void>(view);
    }
    // The carry-over button's state changed (carryover.h): enabled, or
    // disabled with the reason for its tooltip, and its description. Called
    // once per change.
    virtual void showCarryOver(const CarryOverState &state) { static_cast<void>(state); }
};

// When the error box may appear: right away (a click), or once the window is
// on screen (the run at the first showing, which happens while the window is
// being shown).
enum class ReportTiming { Now, WhenShown };

class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    // Shows the modal error box: caption the application title, the error
    // icon, one OK button, this text.
    virtual void reportError(const std::u32string &boxText, ReportTiming timing) = 0;
};

// Where the flow looks a ring's part number up (calc/catalogue.h's findRing).
using RingLookup = const Ring *(*)(const char *partNumber);

class MainFormFlow {
public:
    // `findRing`: where setRingMaterial looks a part number up, the compiled
    // catalogue unless a test gives its own; a null one knows no part number.
    MainFormFlow(FieldAccess &fields, ErrorReporter &reporter, RingLookup findRing = &voltrane::findRing);

    // A group's Calculate button (groups.h). It reads the group's inputs,
    // takes each result the moment it is computed and, at the first failing
    // step, stops and reports it; results written before stay. When it
    // ends, before any error box, each result field whose view changed is
    // handed it once, in the order of the results.
    // Returns whether the calculation ran to its end.
    bool calculate(Group group, char32_t separator) noexcept;
    bool calculateConverter(char32_t separator) noexcept { return calculate(Group::Converter, separator); }
    bool calculateToroid(char32_t separator) noexcept { return calculate(Group::Toroid, separator); }

    // The carry-over button: the converter's L and Ipeak texts, as the
    // calculation wrote them, into the inductance group's L and I fields,
    // then the ring's calculation as its button runs it. Does nothing while
    // the button is disabled. Returns whether the ring's calculation ran to
    // its end.
    bool carryOver(char32_t separator) noexcept;
    // The button's state as last told (disabled before the first calculation).
    const CarryOverState &carryOverState() const noexcept { return carryOver_; }

    // The design as text for the clipboard (designsummary.h).
    std::u32string designSummary() const;

    // The first showing of the window fills the groups in the group table's
    // order, each only if the one before succeeded.
    void firstShow(char32_t separator) noexcept;

    // A click on a control of the table: runs what its Handler column names.
    // The About window is the front-end's to open: openAbout (whatever it
    // throws goes to the caller).
    void click(Control control, char32_t separator, const std::function<void()> &openAbout);
    // The same with the ring picker, which is the front-end's to open too:
    // the picker's button calls openPicker with pickerRequest's request,
    // when there is one.
    void click(Control control, char32_t separator, const std::function<void()> &openAbout,
               const std::function<void(const PickerRequest &)> &openPicker);

    // The picker's button: the ring group's L and I read with the
    // calculation's grammar and `separator`. A text that does not parse
    // shows the error box as the calculation shows it, naming the first of
    // L, I that fails, and gives no request. L or I not above zero gives a
    // request all the same (the picker says it cannot judge it). The
    // converter's design comes with it while it is carried into the ring:
    // its results current and its L and Ipeak texts those of the ring's L
    // and I.
    std::optional<PickerRequest> pickerRequest(char32_t separator) noexcept;
    // Taking a ring from the picker: D1, D2, h and μ written into the ring
    // group's fields (ringTake) as the carry-over writes, the ring group's
    // material set, then the ring's calculation as its button runs it.
    // Returns whether the calculation ran to its end.
    bool takeRing(const Ring &ring, char32_t separator) noexcept;

    // An edit is a change of text. A window forwards every change
    // notification of a field (its own writes to an input's field included,
    // as the carry-over's); the flow compares the field's text with what it
    // held, and only another text counts: a selection, select all, an undo
    // or a paste that leaves the same text change nothing.
    //
    // An input field's text changed: every result of its group no longer
    // belongs to the inputs shown (stale), until a calculation writes it;
    // the field is handed its new view. An edit of D1, D2, h or μ to another
    // text than the ring was set with forgets the ring's known material.
    void inputEdited(Control field) noexcept;
    // A result field's text changed (never a window's write of its view,
    // which the field already holds): from the first change it holds the
    // user's number, typed over, without notes, until a calculation writes
    // it again. Its view takes the field's text as it stands.
    void resultEdited(Control field) noexcept;
    // A field's measure changed (a new density, font or size): its text is
    // fitted again, a result's or an input's. The view is handed when it
    // differs from the one last handed, and always the first time: a window
    // calls refitAll before its first paint (after the first showing's
    // runs, or once its fields exist), so that every field starts from a
    // view.
    void refit(Control field) noexcept;
    void refitAll() noexcept;
    // Every field fitted again and handed its view whether or not it
    // changed: for a window whose fields dropped what they drew with (a new
    // density, where each field's font is made anew).
    void rehandAll() noexcept;

    // The catalogue ring whose D1, D2, h and μ the picker has just written
    // into the ring's fields: kept, for the ring's checks, while those four
    // fields hold the texts they held here, and forgotten once any of them
    // is edited to another text. Returns whether the part number is known
    // (an unknown one forgets the ring kept before).
    bool setRingMaterial(const char *partNumber) noexcept;
    // The ring kept, or null.
    const Ring *ringMaterial() const noexcept { return ring_; }

    // What a group's checks are told now (groups.h): the ring kept, and the
    // converter's design while its results are current and its L and Ipeak
    // texts are what the ring's L and I fields hold (the carried design: f,
    // Iripple, Iout, IL,rms = √(Iout² + Iripple²/12) and L, the converter
    // run's exact values).
    CheckContext checkContext() const;

    // The flow's model of a result field's result (an empty stale one for
    // any other control). Before the first calculation every result is stale.
    const ResultSlot &result(Control field) const noexcept;
    // A result field's view as last handed (an empty stale view for any
    // other control), to compare with what a window was told.
    const ResultView &view(Control field) const noexcept;
    // An input field's view as last handed (an empty view for any other control).
    const InputView &inputView(Control field) const noexcept;

private:
    bool run(const GroupRow &group, char32_t separator, ReportTiming timing) noexcept;
    // Makes the result's view from its slot and hands it if it changed (or always).
    void update(Quantity result, bool always = false) noexcept;
    // Makes the input's view from its field's text and hands it if it changed (or always).
    void updateInput(Quantity input, bool always = false) noexcept;
    // Tells the window the carry-over button's state if it changed.
    void updateCarryOver() noexcept;
    // Each group whose checks were told another context than checkContext()
    // gives now (the converter's results gone stale or calculated again, the
    // ring's L and I no longer its L and Ipeak, another known ring): its
    // checks run again from the exact values of its inputs and of its
    // current results, and each current result whose view changes is
    // handed it once. Its results' texts and states stay.
    void recheck() noexcept;

    FieldAccess &fields_;
    ErrorReporter &reporter_;
    RingLookup findRing_;
    std::array<ResultSlot, kQuantityCount> results_{};  // by quantity; the results' only
    // The exact values of the inputs each group's last run read, while its
    // results may be current (an edit of the group's inputs drops them).
    DesignValues inputValues_{};
    std::array<ResultView, kQuantityCount> views_{};    // as last handed
    std::array<bool, kQuantityCount> handed_{};         // whether a view was ever handed
    std::array<InputView, kQuantityCount> inputViews_{};  // as last handed
    // What each input's field held as far as the flow knows: the text its
    // group's last run read, or its last change (none before either).
    std::array<std::optional<std::u32string>, kQuantityCount> inputTexts_{};
    // The separator of the last calculation, with which the carry-over's
    // reason reads the converter's inputs (none before the first).
    std::optional<char32_t> separator_;
    const Ring *ring_ = nullptr;
    // D1, D2, h and μ as they stood when the ring was set.
    std::array<std::u32string, 4> ringTexts_{};
    // The context each group's checks were last told (none before its first run).
    std::array<std::optional<CheckContext>, kGroups.size()> checkedWith_{};
    // The ring's losses with the carried design, as its checks last found them
    // (resultnotes.h's carriedLosses), for the design as text.
    std::u32string ringLosses_;
    CarryOverState carryOver_;
};

// Field texts longer than this are shortened in the error box's echo: the
// start and the end with «…» between, so the box always fits the screen.
constexpr std::size_t kMaxEchoedFieldText = 100;

// The text of the error box for a failed step: the message, its echoed
// field text shortened past kMaxEchoedFieldText, with the final period.
std::u32string errorBoxText(const CalcError &error);

// Inside a catch: the error box's text for the exception being handled, as
// the flow shows a failed calculation: a CalcError's errorBoxText, another
// exception's message with its final period, «Unknown error.» for anything
// else, and «Out of memory.» where the text itself cannot be made.
std::u32string currentErrorBoxText();

// A message with a final "." added when its last character's code is above
// that of "." (a message already ending in "." gets nothing added).
std::u32string withFinalPeriod(std::u32string message);

// A text of at most `limit` characters: the text itself, or its start and
// end around «…».
std::u32string shortenInMiddle(const std::u32string &text, std::size_t limit);

}  // namespace voltrane::form
