#pragma once

namespace voltrane {

// The application title: the caption of the main window and of every error
// box, and the name a second copy knows the first one by.
inline constexpr char kAppTitle[] = "Voltrane";

}  // namespace voltrane
