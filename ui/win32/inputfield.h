#pragma once

#include "form/mainformtable.h"

#include <windows.h>

#include <functional>
#include <string>

// A field the user types a design value into: one object per input field
// of the main window, owning the edit control's subclass. Each typed
// character goes through the form layer's keystroke filter
// (form/keyfilter.h) with the window's decimal separator as it is at that
// moment; the context menu is the window's (fieldmenu.h); the tooltip says
// the field's unit and usual range. The object knows the field's text from
// its creation, or its last read, until its EN_CHANGE: a calculation reads
// every input, and each read is a round of messages through the control.
namespace voltrane::win32 {

class InputField {
public:
    // `edit`: the field, a child of the main window, which holds `text`;
    // `separator`: the window's, which outlives the field; `contextMenu`
    // opens the field's context menu at WM_CONTEXTMENU's point.
    InputField(HWND edit, form::Control id, std::u32string text, const char32_t &separator,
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
    // edit); a text longer than the field shows its start, the leading digits.
    void write(const std::u32string &text);

    // The tooltip, once the window has been painted: the field's unit and
    // usual range (form::inputHint) on hovering it.
    void addToolTip(HWND hover);

private:
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND edit_;
    form::Control id_;
    const char32_t &separator_;
    std::function<void(LPARAM)> contextMenu_;
    mutable std::u32string text_;
    mutable bool textKnown_ = true;
};

}  // namespace voltrane::win32
