// How the program takes errors that the window system reports.
#pragma once

namespace platform {

// To be called before the video system is brought up.
void TolerateLateWakeups();

}  // namespace platform
