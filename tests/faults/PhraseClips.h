// What a fault does to the clips of a phrase. The phrase player's workers
// are marked as they start (platform::CreateThread is wrapped at link time),
// and each clip such a worker asks platform::PlaySoundMemory for is handed
// to the fault first; clips played by anyone else pass untouched.
#pragma once

#include <cstdint>

namespace faults {

// The image to play for clip `index` (from 0) of the phrase, or nullptr to
// play nothing. Runs on the phrase's worker.
const std::uint8_t* PhraseClip(int index, const std::uint8_t* image);

}  // namespace faults
