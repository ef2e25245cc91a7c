// The resource table of the fuzzers: nothing is embedded.
#include "platform/Resources.h"

const platform::TResourceEntry kResourceEntries[] = {
    {nullptr, nullptr, nullptr, nullptr, 0, 0},
};
const int kResourceEntryCount = 0;
