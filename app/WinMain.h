// The program's whole life: splash, loading, the two windows, the loop, and
// the release of everything afterwards.
#pragma once

namespace zentrovik {

// Returns the process exit code: 0, or 1 after an error was shown.
int WinMain();

}  // namespace zentrovik
