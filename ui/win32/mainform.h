#pragma once

#include "form/flow.h"
#include "form/mainformtable.h"
#include "ui/win32/annotations.h"
#include "ui/win32/errorboxes.h"
#include "ui/win32/fittedtext.h"
#include "ui/win32/handles.h"
#include "ui/win32/mainformfields.h"
#include "ui/win32/resultfield.h"
#include "ui/win32/tooltips.h"

#include <windows.h>

#include <array>

// The main window of the Win32 front-end (TMainForm).
//
// Flow: the constructor creates the window hidden, at its size, and its
// controls from the form layer's table in place: every one a child of the
// window at its group's offset plus its own position, scaled to the monitor's
// density (a window moved after its creation costs a round trip to the window
// system). Each label is created just before the field it names, in the
// table's tab order, so that Tab and screen readers go through the fields as
// designed. The first WM_SHOWWINDOW runs both calculations through
// MainFormFlow; clicks on the Calculate buttons run one; the flow catches
// every failure and hands its box text to the error boxes (errorboxes.h).
// It reads and writes the fields through MainFormFields (mainformfields.h):
// an InputField per input (inputfield.h), which passes typed characters
// through the keystroke filter and draws the view the flow hands it while
// it is not focused; a ResultField per result (resultfield.h), which draws
// the view the flow hands it, its warning or notes mark beside it and its
// tooltips; the carry-over button (carryoverbutton.h). The window tells the
// flow every change of a field's text (the flow finds whether it is an
// edit; a result field's own write of its view it does not tell) and a new
// density; a field's keyboard focus is its own. Tooltips (tooltips.h) and
// accessible descriptions (annotations.h) carry the results' whole texts,
// the checks' notes or the state's note, and the inputs' units; both are
// made once the window has been painted, and every tooltip stands beside
// what it tells of (its place is the window's, at TTN_SHOW, for a hover).
// The edit fields' context menu (at the pointer, or at the caret for
// Shift+F10 and the menu key) and the design's copy are fieldmenu.h's; a
// second start brings the window forward (comeforward.h).
// The window is never smaller than its designed client area at its density
// (WM_GETMINMAXINFO); WM_DPICHANGED lays everything out again at the new
// density, every field handed its view again; WM_SETTINGCHANGE "intl" reads
// the decimal separator again.
namespace voltrane::win32 {

class TMainForm final {
public:
    explicit TMainForm(HINSTANCE instance);
    ~TMainForm();
    TMainForm(const TMainForm &) = delete;
    TMainForm &operator=(const TMainForm &) = delete;

    HWND control(form::Control control) const;

    // Runs the event loop until the window is closed; returns the exit code.
    int run(int showCommand);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void describeForAssistiveTechnology();
    void createControl(const form::ControlRow &row);
    // What can wait for the first paint: tooltips appear only on hovering.
    void createToolTips();
    // Where a control of the table lies at the current density.
    form::Rect placed(const form::ControlRow &row) const;
    // The same as a rectangle of the window's client area.
    RECT clientRect(form::Control control) const;
    void layOut(UINT dpi);
    // The window's rectangle for the designed client area at the current density.
    RECT designFrame() const;
    // A hover tooltip about to show: beside what it tells of.
    bool placeHoverToolTip(const NMHDR &header);
    // The window's size for the designed client area at the current density;
    // placed at `at` when given.
    void resizeToDesign(const RECT *at);
    // The font a control of the table is made with: a result field's is
    // the one its results are drawn at the design size.
    HFONT fontOf(form::Control control);
    // An edit field's context menu (fieldmenu.h); `at` is WM_CONTEXTMENU's point.
    void showFieldContextMenu(HWND field, LPARAM at);
    // The design as text on the clipboard.
    void copyDesign();
    void onCommand(int id, int code);
    void FormShow();
    bool isDialogKey(MSG &message);
    bool isEditField(HWND child) const;
    bool isPushButton(HWND child) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    ToolTips tips_;
    HWND lastFocus_ = nullptr;
    std::array<HWND, form::kControlSlots> controls_{};
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    FontHandle windowFont_;
    FontHandle controlFont_;
    BitmapHandle picture_;
    Annotations annotations_;
    char32_t separator_;
    FieldFonts fieldFonts_{USER_DEFAULT_SCREEN_DPI};  // outlives the fields that draw at them
    MainFormFields fields_;
    ErrorBoxes errors_;
    form::MainFormFlow flow_;
    bool shown_ = false;
};

}  // namespace voltrane::win32
