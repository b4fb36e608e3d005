#pragma once

#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "form/resultnotes.h"
#include "ui/win32/handles.h"

#include <windows.h>

#include <map>
#include <string>

// A field the program writes a result into (the Win32 counterpart of
// ui/qt/resultfield.h): one object per result field of the main window,
// owning the edit control's subclass, the fonts it draws at and its paint.
//
// The edit control holds the whole result all the time — what WM_GETTEXT,
// copying, select all, keys and a screen reader work on — but never draws
// it: the field is drawn here, focused or not, the same way. The edit
// control scrolls a text that is wider than its room to the caret and draws
// partial glyphs at its edges, so a focused field it drew could show a
// number with its first digit scrolled out («277,778» for «-277,778»); and
// no font size makes it draw the fitted text exactly, since its room and
// its rounding differ from ours at some densities. So the focused field
// shows exactly what the unfocused one shows — the whole text at its fitted
// size, or its start and the cut mark — with the selection highlighted over
// the drawn text, and the system caret moved to where the edit control's
// caret falls in that drawing. Mouse positions go the other way: a click
// into the drawing reaches the edit control at its own position of the
// character under the pointer.
//
// The warning mark is drawn beside the field, not in it: left of it, in the
// gap between the label's text and the field, on the group box that lies
// under both (a group box lets the pointer through to the window, which
// holds the mark's tooltip tool). The number keeps the whole field.
//
// A result with notes shows its tooltip beside the field while it has the
// keyboard focus (a tracking tool), as a hover does; the next key, Escape
// or the focus leaving hides it.
namespace voltrane::win32 {

class ResultField {
public:
    // `edit`: the field, a child of the main window; `groupBox`: the group
    // box it lies on (the mark is drawn there).
    ResultField(HWND edit, form::Control id, HWND groupBox, UINT dpi);
    ~ResultField();
    ResultField(const ResultField &) = delete;
    ResultField &operator=(const ResultField &) = delete;

    HWND edit() const { return edit_; }

    // The program writes a result: computed and current until told stale.
    void showResult(const std::u32string &text);
    // What the flow says of the result: stale or current, and its notes.
    void showState(bool stale, const form::ResultNotes &notes);
    // The user changed the text: typed over, no computed result any more.
    void typedOver();
    // Whether the text changes now are the program's (showResult's), not the user's.
    bool writing() const { return writing_; }

    // A new density: fonts, fit, the mark's place and the tooltip's width.
    void setDpi(UINT dpi);

    // The tooltips, once the window has been painted: `hover` shows on
    // hovering the field or its mark, `focus` tracks the field while it has
    // the keyboard focus.
    void addToolTips(HWND hover, HWND focus);

    // Whether the warning mark is drawn: warned and current.
    bool showsWarningMark() const;
    // Where the mark lies in the main window's client area (empty when not drawn).
    RECT markRect() const;

    // The tooltip: the whole text, then the notes or the stale note.
    std::wstring toolTipText() const;

private:
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    static LRESULT CALLBACK groupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Where the shown text lies in the field's client area: its font, the
    // origin TextOut draws from, and the x of every boundary between its
    // characters (boundaries[i] before character i; the last at its end).
    struct Layout {
        HFONT font = nullptr;
        int x = 0;
        int y = 0;
        int lineHeight = 0;
        std::wstring shown;
        std::vector<int> boundaries;
    };
    Layout layOut() const;
    // The x in the drawing where a character index of the whole text lies:
    // past the cut, at the end of the cut mark.
    int drawnX(const Layout &layout, int index) const;
    // The character index of the whole text nearest a drawn x.
    int indexAt(const Layout &layout, int x) const;

    void fit();
    void paint();
    void paintMark(HWND box);
    void invalidateMark();
    bool focused() const;
    bool grey() const;
    // After the edit control has handled input: the drawing and the caret
    // follow its text, selection and caret.
    void followEdit();
    void placeCaret(const Layout &layout);
    // A mouse message's position in the drawing, as the edit control's own.
    LPARAM toEditPosition(LPARAM drawn) const;
    void updateToolTips();
    void showFocusToolTip();
    void hideFocusToolTip();
    bool toolTipOnFocus() const;
    HFONT font(int pixelSizeAt96);
    UINT_PTR markToolId() const;

    HWND edit_;
    form::Control id_;
    HWND groupBox_;
    UINT dpi_;
    std::map<int, FontHandle> fonts_;  // by pixel size at 96 dpi, for the current density
    form::ResultFit fit_{};
    std::u32string text_;
    bool stale_ = true;
    bool typedOver_ = false;
    form::ResultNotes notes_;
    bool writing_ = false;
    bool following_ = false;
    int caretIndex_ = 0;
    POINT caretSet_{-1, -1};  // where this object last put the caret
    RECT markShown_{};         // where the mark was last drawn, in the main window's client area
    HWND hoverTip_ = nullptr;
    HWND focusTip_ = nullptr;
    bool focusTipShown_ = false;
};

}  // namespace voltrane::win32
