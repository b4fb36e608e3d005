#pragma once

#include "form/mainformtable.h"

// The main window's child windows carry these ids, so that anything holding
// the window (a test driver, an accessibility tool) reaches a control of the
// table by GetDlgItem. They stay clear of IDOK and IDCANCEL, which the dialog
// keys send and which no control of this window answers.
namespace voltrane::win32 {

constexpr int kFirstControlId = 1000;

constexpr int controlId(form::Control control)
{
    return kFirstControlId + static_cast<int>(control);
}

}  // namespace voltrane::win32
