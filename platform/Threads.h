// Detached worker threads.
#pragma once

namespace platform {

using TThreadProcedure = void (*)(void* parameter);

// Starts procedure(parameter) on a new thread that runs on by itself.
// False when no thread could be created.
bool CreateThread(TThreadProcedure procedure, void* parameter);

// Called once the first window is up: makes ready what the threads started
// later need, where they need more than the system gives at once (in the
// browser, a worker each). Nothing on the desktop.
void PrepareThreads();

}  // namespace platform
