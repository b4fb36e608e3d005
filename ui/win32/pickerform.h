#pragma once

#include "calc/catalogue.h"
#include "form/picker.h"
#include "form/pickerformtable.h"

#include <windows.h>

// The ring picker «Подбор кольца» of the Win32 front-end.
//
// Flow: BtnPickRingClick hands the form layer's request here; a dialog from
// a template in memory is run modally over the main window (the dialog
// manager's own loop, IsDialogMessage for Tab and the dialog keys; the owner
// takes no input meanwhile), centred on it, scaled to its monitor's density,
// resizable down to its designed size. Its controls come from the form
// layer's table in one loop and keep to their anchors as it is resized. The
// filter, the kind choice and «показать все» change the RingPicker, which
// re-forms the list: a virtual ListView in report view whose cells the
// picker gives, sorted by a header click or from its context menu (Shift+F10).
// The selected row's curve (curveview.h) and its note follow the selection.
// Enter, a double-click or «Выбрать» takes the selected ring, after a
// confirmation for one that does not work; Escape, the close button or
// «Отмена» take nothing.
namespace voltrane::win32 {

// The picker's child windows carry these ids: «Выбрать» is IDOK and «Отмена»
// IDCANCEL, so that Enter presses the one and Escape and the close button
// the other; the rest count from kFirstPickerControlId in the table's order.
constexpr int kFirstPickerControlId = 100;
constexpr int pickerControlId(form::PickerControl control)
{
    return control == form::kPickerDefaultButton  ? IDOK
           : control == form::kPickerCancelButton ? IDCANCEL
                                                  : kFirstPickerControlId + static_cast<int>(control);
}

// Runs the picker for the request; the ring the user took, or nullptr when
// the window was left without taking one (or could not be made).
const Ring *showPickerForm(HWND owner, HINSTANCE instance, const form::PickerRequest &request);

}  // namespace voltrane::win32
