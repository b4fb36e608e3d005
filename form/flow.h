#pragma once

#include "form/carryover.h"
#include "form/mainformtable.h"
#include "form/resultnotes.h"
#include "form/resultview.h"

#include <array>
#include <functional>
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
    virtual std::u32string fieldText(Control field) const = 0;
    // Shows a result the program computed (the front-end keeps it readable
    // whole; see resultfit.h).
    virtual void showResult(Control field, const std::u32string &text) = 0;
    // Marks a result field as stale (it does not belong to its group's
    // current inputs: drawn in the disabled-text colour, with kStaleNote in
    // its tooltip and accessible description) or as current again.
    virtual void showStale(Control field, bool stale) = 0;
    // A result field's notes changed (resultnotes.h): the design checks'
    // warnings and derived values for its current result, empty for a stale
    // field or one with nothing to say. Called once per change, after the
    // calculation that brings it has written its results (and before its
    // error box, if it failed), or right after showStale(field, true). The
    // front-end redraws the field (its warning mark), its tooltip and its
    // accessible description. The default does nothing, for a front-end
    // that shows no notes.
    virtual void showNotes(Control field, const ResultNotes &notes)
    {
        static_cast<void>(field);
        static_cast<void>(notes);
    }
    // Writes an input field's text, as the carry-over does; the window tells
    // the flow of the change as of the user's own (inputEdited).
    virtual void setInputText(Control field, const std::u32string &text) = 0;
    // The carry-over button's state changed (carryover.h): enabled, or
    // disabled with the reason for its tooltip. Called once per change.
    virtual void showCarryOver(const CarryOverState &state) { static_cast<void>(state); }
};

// A result field's tooltip: its whole text, and kStaleNote on a line of its
// own when the result is stale.
std::u32string resultToolTip(const std::u32string &text, bool stale);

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

class MainFormFlow {
public:
    MainFormFlow(FieldAccess &fields, ErrorReporter &reporter) : fields_(fields), reporter_(reporter) {}

    // The converter's and the toroid's Calculate buttons. Each reads its
    // inputs, writes each result the moment it is computed and, at the first
    // failing step, stops and reports it; results written before stay.
    // Returns whether the calculation ran to its end.
    bool calculateConverter(char32_t separator) noexcept;
    bool calculateToroid(char32_t separator) noexcept;

    // The carry-over button: the converter's L and Ipeak texts into the
    // inductance group's L and I fields, then the ring's calculation as its
    // button runs it. Does nothing while the button is disabled. Returns
    // whether the ring's calculation ran to its end.
    bool carryOver(char32_t separator) noexcept;
    // The button's state as last told (disabled before the first calculation).
    const CarryOverState &carryOverState() const noexcept { return carryOver_; }

    // The design as text for the clipboard (designsummary.h).
    std::u32string designSummary() const;

    // The first showing of the window fills both groups: the converter, then
    // the toroid if the converter succeeded.
    void firstShow(char32_t separator) noexcept;

    // A click on a control of the table: runs what its Handler column names.
    // The About window is the front-end's to open: openAbout (whatever it
    // throws goes to the caller).
    void click(Control control, char32_t separator, const std::function<void()> &openAbout);

    // The user changed the text of an input field: every result of its group
    // no longer belongs to the inputs shown, until a calculation writes it.
    void inputEdited(Control field) noexcept;
    // The user typed into a result field (their own edit, not the program's
    // write): from the first such edit it no longer holds a computed result
    // and is stale, without notes, until a calculation writes it again.
    void resultEdited(Control field) noexcept;
    // Whether a result field is stale. Before the first calculation every
    // result is.
    bool isStale(Control field) const noexcept;
    // A result field's notes as last told (empty for any other control).
    const ResultNotes &notes(Control field) const noexcept;

private:
    template <typename Calculation, typename Checks, typename Results>
    bool run(Calculation calculation, Checks checks, const Results &results, char32_t separator,
             ReportTiming timing) noexcept;
    void setStale(Quantity result, bool stale) noexcept;
    void setNotes(Quantity result, ResultNotes notes) noexcept;
    ResultState resultState(Control field) const noexcept;
    // Tells the window the carry-over button's state if it changed.
    void updateCarryOver() noexcept;

    FieldAccess &fields_;
    ErrorReporter &reporter_;
    std::array<bool, kQuantityCount> stale_ = allStale();
    std::array<ResultNotes, kQuantityCount> notes_{};
    char32_t writtenWith_ = U'.';  // the separator of the last calculation's texts
    CarryOverState carryOver_ = form::carryOverState({}, U'.');

    static std::array<bool, kQuantityCount> allStale()
    {
        std::array<bool, kQuantityCount> stale{};
        stale.fill(true);
        return stale;
    }
};

// Field texts longer than this are shortened in the error box's echo: the
// start and the end with «…» between, so the box always fits the screen.
constexpr std::size_t kMaxEchoedFieldText = 100;

// The text of the error box for a failed step: the message, its echoed
// field text shortened past kMaxEchoedFieldText, with the final period.
std::u32string errorBoxText(const CalcError &error);

// A message with a final "." added when its last character's code is above
// that of "." (a message already ending in "." gets nothing added).
std::u32string withFinalPeriod(std::u32string message);

// A text of at most `limit` characters: the text itself, or its start and
// end around «…».
std::u32string shortenInMiddle(const std::u32string &text, std::size_t limit);

}  // namespace voltrane::form
