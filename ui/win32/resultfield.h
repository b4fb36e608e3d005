#pragma once

#include "form/mainformtable.h"
#include "form/resultview.h"
#include "ui/win32/fittedtext.h"

#include <windows.h>

#include <functional>
#include <string>

// A field the program writes a result into (the Win32 counterpart of
// ui/qt/resultfield.h): one object per result field of the main window,
// owning the edit control's subclass and its paint (the fonts it draws at
// are the window's, FieldFonts).
// It draws its view (form/resultview.h) and keeps no state of its own about
// the result: the flow decides the text, whether it is current, stale or
// typed over, its fitted size and placement, its ink, mark, tooltip and
// description, and hands it here once per change.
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
// The warning mark, or the notes mark of a result with notes and no
// warning, is drawn beside the field, not in it: left of it, in the gap
// between the label's text and the field, on the group box that lies under
// both (a group box lets the pointer through to the window, which holds the
// mark's tooltip tool). The number keeps the whole field. A mark is drawn,
// not a window: assistive technology finds no element of its own for it
// (none unnamed), and hears what it tells in the field's description.
//
// A result with notes shows its tooltip beside the field while it has the
// keyboard focus from the keyboard (a tracking tool), as a hover does; the
// next key, Escape or the focus leaving hides it.
namespace voltrane::win32 {

class ResultField {
public:
    // `edit`: the field, a child of the main window, which holds
    // fonts.at(form::kControlFont.pixelSize) and `text`;
    // `groupBox`: the group box it lies on (the mark is drawn there);
    // `fonts`: the window's, which outlive the field; `contextMenu` opens
    // the field's context menu at WM_CONTEXTMENU's point.
    ResultField(HWND edit, form::Control id, HWND groupBox, FieldFonts &fonts, std::wstring text,
                std::function<void(LPARAM)> contextMenu);
    ~ResultField();
    ResultField(const ResultField &) = delete;
    ResultField &operator=(const ResultField &) = delete;

    HWND edit() const { return edit_; }
    form::Control id() const { return id_; }

    // Draws a new view: its text (unless it is the user's own typing), its
    // fitted font, its ink for the field's focus (again at each focus
    // change), the warning or notes mark beside the field, its tooltips.
    void showView(const form::ResultView &view);
    const form::ResultView &view() const { return view_; }
    // How the field measures a text, for the flow's fitting.
    form::ResultMetrics metrics() const;
    // Whether the text changes now are the program's (showView's), not the user's.
    bool writing() const { return writing_; }
    // The edit control's text changed (its EN_CHANGE, whoever changed it).
    void textChanged();
    // The edit control's text: as last written or read, read again only
    // once something other than this object changed it.
    const std::wstring &heldText() const;

    // A new density (the window's fonts are at it already): the field takes
    // the design size until the flow fits the text again.
    void setDpi();

    // The tooltips, once the window has been painted: `hover` shows on
    // hovering the field or its mark, `focus` tracks the field while it has
    // the keyboard focus.
    void addToolTips(HWND hover, HWND focus);
    // Whether a tool of the hover tooltip is the field's: the field or its mark.
    bool hasTool(UINT_PTR tool) const;

    // Where the mark, warning or notes, lies in the main window's client
    // area (empty when none is drawn).
    RECT markRect() const;
    // The tooltip the view gives.
    std::wstring toolTipText() const;

private:
    static LRESULT CALLBACK editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    static LRESULT CALLBACK groupBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR data);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    const FittedLayout &layOut() const;

    void paint();
    void paintMark(HWND box);
    void invalidateMark();
    bool focused() const;
    // After the edit control has handled input: the drawing and the caret
    // follow its text, selection and caret.
    void followEdit();
    void placeCaret(const FittedLayout &layout);
    // A mouse message's position in the drawing, as the edit control's own.
    LPARAM toEditPosition(LPARAM drawn) const;
    void updateToolTips();
    void showFocusToolTip();
    void hideFocusToolTip();
    // The edit control takes a font (and the margins, which a new font
    // resets), unless it holds that one already.
    void sendFont(HFONT font);
    UINT_PTR markToolId() const;
    UINT_PTR groupBoxSubclass() const;

    HWND edit_;
    form::Control id_;
    HWND groupBox_;
    UINT dpi_;
    FieldFonts &fonts_;
    std::function<void(LPARAM)> contextMenu_;
    HFONT fontSent_ = nullptr;  // the font the edit control holds
    // What the edit control holds, while it is known: each read of it is
    // a round of messages through the control.
    mutable std::wstring held_;
    mutable bool heldKnown_ = false;
    // The layout of the view at the client area's height, while it holds.
    mutable FittedLayout layout_;
    mutable bool laidOut_ = false;
    mutable LONG laidOutHeight_ = 0;
    form::ResultView view_;
    bool writing_ = false;
    bool following_ = false;
    bool pointing_ = false;  // while a click or the context menu is handled
    int caretIndex_ = 0;
    POINT caretSet_{-1, -1};  // where this object last put the caret
    RECT markShown_{};         // where the mark was last drawn, in the main window's client area
    HWND hoverTip_ = nullptr;
    HWND focusTip_ = nullptr;
    bool focusTipShown_ = false;
};

}  // namespace voltrane::win32
