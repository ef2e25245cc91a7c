// Starting the detached worker that speaks one phrase.
#pragma once

#include <string>

#include "platform/Threads.h"

namespace zentrovik {

// Runs procedure(text) on a thread of its own, which owns text from then on.
// When no thread can be made, text is freed here and the result is false.
bool StartWorker(platform::TThreadProcedure procedure, std::string* text);

}  // namespace zentrovik
