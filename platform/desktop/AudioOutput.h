// The way out for the sound channel's samples: SDL's audio devices on the
// desktop, the page's own audio worklet in the browser. Mono, 16 bits, at
// the rate asked for; `fill` is called from a thread of the output's own
// and must never wait.
#pragma once

#include <cstdint>

namespace platform {

using AudioOutputId = std::uint32_t;  // 0: none
using AudioFill = void (*)(void* userdata, std::uint8_t* stream, int length);

// Brings up the audio system; false when there is none.
bool StartAudioSystem();
// Takes it down again, so that the next start chooses its way out afresh.
void StopAudioSystem();
// Opens the default output, paused; `frames` is how many `fill` is asked
// for at a time. 0 when it cannot be opened.
AudioOutputId OpenAudioOutput(int rate, int frames, AudioFill fill, void* userdata);
void StartAudioOutput(AudioOutputId output);
// Once this returns, `fill` is not called for the output any more.
void CloseAudioOutput(AudioOutputId output);

}  // namespace platform
