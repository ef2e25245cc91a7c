// Detached worker threads.
#pragma once

namespace platform {

using TThreadProcedure = void (*)(void* parameter);

// Starts procedure(parameter) on a new thread that runs on by itself.
// False when no thread could be created.
bool CreateThread(TThreadProcedure procedure, void* parameter);

}  // namespace platform
