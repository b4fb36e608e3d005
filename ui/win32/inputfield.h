#pragma once

#include "form/inputview.h"
#include "form/mainformtable.h"
#include "ui/win32/fittedtext.h"

#include <windows.h>

#include <functional>
#include <string>

// A field the user types a design value into: one object per input field
// of the main window, owning the edit control's subclass. Each typed
// character goes through the form layer's keystroke filter
// (form/keyfilter.h) with the window's decimal separator as it is at that
// moment; the context menu is the window's (fieldmenu.h). The object knows
// the field's text from its creation, or its last read, until its
// EN_CHANGE: a calculation reads every input, and each read is a round of
// messages through the control.
//
// While the field does not have the keyboard focus the program draws it
// from the view the flow hands it (form/inputview.h), as a result field is
// drawn: the whole number at its fitted size, or its start and the cut
// mark, never a number scrolled past its first digit. Focused, it is the
// edit control's own, at the design font, scrolling to its caret as an edit
// does; when the focus leaves, its caret goes back to the start, so that
// the next edit starts from the sign and the leading digits. The click that
// gives it the focus puts the caret where it pointed in the drawing. Its
// tooltip and accessible description are the view's: its unit and usual
// range (and a cut text whole); the tooltip shows beside the field on
// hovering it and while it has the keyboard focus from the keyboard.
namespace voltrane::win32 {

class InputField {
public:
    // `edit`: the field, a child of the main window, which holds `text` in
    // the design font; `separator`: the window's, which outlives the field;
    // `fonts`: the window's, at which the field is drawn; `contextMenu`
    // opens the field's context menu at WM_CONTEXTMENU's point.
    InputField(HWND edit, form::Control id, std::u32string text, const char32_t &separator, FieldFonts &fonts,
               std::function<void(LPARAM)> contextMenu);
    ~InputField();
    InputField(const InputField &) = delete;
    InputField &operator=(const InputField &) = delete;

    HWND edit() const { return edit_; }
    form::Control id() const { return id_; }

    // The field's text: as known, read again only after a change.
    const std::u32string &text() const;
    // The edit control's text changed (its EN_CHANGE, whoever changed it).
    void textChanged() { textKnown_ = false; }
    // Writes a text as if typed (its EN_CHANGE comes as for the user's own
    // edit), the caret at its start.
    void write(const std::u32string &text);

    // Draws a new view while the field does not have the focus; its
    // tooltips take its text.
    void showView(const form::InputView &view);
    const form::InputView &view() const { return view_; }
    // How the field measures a text, for the flow's fitting.
    form::FieldMetrics metrics() const;
    // A new density (the window's fonts, and the control's, are at it
    // already): the margins go with the new font, the drawing is laid out
    // anew once the flow hands the view fitted at the density.
    void setDpi();

    // The tooltips, once the window has been painted: `hover` shows on
    // hovering the field, `focus` beside it while it has the keyboard focus.
    void addToolTips(HWND hover, HWND focus);

private:
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    bool focused() const;
    const FittedLayout &layOut() const;
    void paint();
    void setMargins();
    void showFocusToolTip();
    void hideFocusToolTip();

    HWND edit_;
    form::Control id_;
    const char32_t &separator_;
    FieldFonts &fonts_;
    std::function<void(LPARAM)> contextMenu_;
    mutable std::u32string text_;
    mutable bool textKnown_ = true;
    form::InputView view_;
    // The layout of the view at the client area's height, while it holds.
    mutable FittedLayout layout_;
    mutable bool laidOut_ = false;
    mutable LONG laidOutHeight_ = 0;
    bool pointing_ = false;  // while a click or the context menu is handled
    HWND hoverTip_ = nullptr;
    HWND focusTip_ = nullptr;
    bool focusTipShown_ = false;
};

}  // namespace voltrane::win32
