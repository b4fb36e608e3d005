#pragma once

#include "form/mainformtable.h"

#include <optional>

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

// The table's control a child window id names, if it names one.
constexpr std::optional<form::Control> controlOfId(int id)
{
    if (id <= kFirstControlId || id >= kFirstControlId + static_cast<int>(form::kControlSlots))
        return std::nullopt;
    return static_cast<form::Control>(id - kFirstControlId);
}

}  // namespace voltrane::win32
