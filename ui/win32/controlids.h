#pragma once

#include "mainformtable.h"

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

// The main window's class, which the second copy and the tests look for
// together with the title.
constexpr wchar_t kMainWindowClass[] = L"VoltraneMainForm";

}  // namespace voltrane::win32
