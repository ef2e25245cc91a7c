// How the program takes errors that the window system reports.
#pragma once

namespace platform {

// Lets pass the errors that only say a window had already gone when a
// question about it arrived. To be called before the video system is
// brought up.
void TolerateVanishedWindows();

}  // namespace platform
