#pragma once

#include "form/flow.h"
#include "form/mainformtable.h"
#include "form/resultfit.h"
#include "ui/win32/handles.h"

#include <windows.h>
#include <oleacc.h>

#include <array>
#include <map>
#include <string>
#include <vector>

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
// every failure and hands its box text to reportError. The input fields
// are subclassed for the keystroke filter. The result fields are subclassed
// too: each holds its whole result, and while it does not have the focus the
// window draws it as form::fitResult decides (the whole text at the size that
// fits, or its start and the cut mark); with the focus the edit control draws
// it itself. Stale results are drawn in the disabled-text colour; a current
// result the design checks warn about carries the warning mark in its left
// part, focused or not, and its text keeps to the room left. The user's own
// edits of a result field (any change but showResult's) make it stale until
// the next calculation. Tooltips and accessible descriptions carry the
// results' whole texts, the checks' notes and the stale note, and the inputs'
// units; both are made once the window has been painted.
// WM_DPICHANGED lays everything out again at the new density; WM_SETTINGCHANGE
// "intl" reads the decimal separator again.
namespace voltrane::win32 {

class TMainForm final : public form::FieldAccess, public form::ErrorReporter {
public:
    explicit TMainForm(HINSTANCE instance);
    ~TMainForm() override;
    TMainForm(const TMainForm &) = delete;
    TMainForm &operator=(const TMainForm &) = delete;

    HWND control(form::Control control) const;

    // Runs the event loop until the window is closed; returns the exit code.
    int run(int showCommand);

    // form::FieldAccess
    std::u32string fieldText(form::Control field) const override;
    void showResult(form::Control field, const std::u32string &text) override;
    // form::ErrorReporter
    void reportError(const std::u32string &boxText, form::ReportTiming timing) override;
    void showStale(form::Control field, bool stale) override;
    void showNotes(form::Control field, const form::ResultNotes &notes) override;

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK inputFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                           DWORD_PTR self);
    static LRESULT CALLBACK resultFieldProc(HWND field, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR self);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void createControls();
    void describeForAssistiveTechnology();
    void forgetDescriptions();
    void createControl(const form::ControlRow &row);
    // What can wait for the first paint: tooltips appear only on hovering.
    void createToolTips();
    std::wstring toolTipText(form::Control field) const;
    // Where a control of the table lies at the current density.
    form::Rect placed(const form::ControlRow &row) const;
    void layOut(UINT dpi);
    // The window's rectangle for the designed client area at the current density.
    RECT designFrame() const;
    // The window's size for the designed client area at the current density;
    // placed at `at` when given.
    void resizeToDesign(const RECT *at);
    void fitResult(form::Control field);
    // Where a result field's text goes: its margins and its line, centred,
    // in the font it has, clear of the warning mark while that is drawn.
    void placeResultText(form::Control field);
    // Whether a result field draws the warning mark: warned and current.
    bool showsWarningMark(form::Control field) const;
    // How far the warning mark pushes a result field's text from its left
    // margin: 0 while the mark is not drawn.
    int warningMarkRoom(form::Control field) const;
    void paintResult(form::Control field);
    // Draws the mark on a warned, current result field, in the colours the
    // device context has from WM_CTLCOLOREDIT.
    void paintWarningMark(form::Control field, HDC dc);
    // A result's accessible description: the checks' notes, or the stale note.
    void describeResult(form::Control field);
    // A result's staleness or notes changed: fitted, described and drawn anew.
    void redrawResult(form::Control field);
    void updateToolTip(form::Control field);
    HFONT resultFont(int pixelSizeAt96);
    void onCommand(int id, int code);
    void FormShow();
    void comeForward();
    void showPendingErrors();
    bool isDialogKey(MSG &message);
    bool isEditField(HWND child) const;
    bool isPushButton(HWND child) const;

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND lastFocus_ = nullptr;
    std::array<HWND, form::kControlSlots> controls_{};
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    FontHandle windowFont_;
    FontHandle controlFont_;
    std::map<int, FontHandle> resultFonts_;  // by pixel size at 96 dpi, for the current density
    BitmapHandle picture_;
    ComPtr<IAccPropServices> accessibility_;
    std::vector<HWND> described_;
    char32_t separator_;
    form::MainFormFlow flow_;
    std::vector<std::wstring> pendingErrors_;
    bool shown_ = false;
    bool settingResult_ = false;  // showResult is writing a result field
    std::array<form::ResultFit, form::kControlSlots> fits_{};  // how each result field shows its text
    std::array<int, form::kControlSlots> textRooms_{};  // the room each result field's text leaves the mark
};

}  // namespace voltrane::win32
