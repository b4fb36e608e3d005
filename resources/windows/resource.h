#pragma once

// The resource ids of the Windows program, for its resource scripts and its
// code alike. Plain numbers only: resource compilers read this file too.

// The application icon (the executable's, the main window's, the taskbar's).
#define IDI_VOLTRANE 1
// The manifest's id for a program: CREATEPROCESS_MANIFEST_RESOURCE_ID.
#define IDR_MANIFEST 1
