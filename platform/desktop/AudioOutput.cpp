// SDL's audio devices: its audio thread calls `fill` for every buffer.
#include "platform/desktop/AudioOutput.h"

#include <SDL.h>

namespace platform {

// SDL counts the starts of a subsystem, so each successful call needs its own StopAudioSystem.
bool StartAudioSystem() {
  return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

void StopAudioSystem() {
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

AudioOutputId OpenAudioOutput(int rate, int frames, AudioFill fill, void* userdata) {
  SDL_AudioSpec want;
  SDL_zero(want);
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = static_cast<Uint16>(frames);
  want.callback = fill;
  want.userdata = userdata;
  SDL_AudioSpec have;
  // The last 0 allows no changes to `want`: where the hardware differs SDL converts, so `fill`
  // still deals in mono 16-bit samples at `rate`, and `have` need not be checked.
  return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
}

void StartAudioOutput(AudioOutputId output) {
  SDL_PauseAudioDevice(output, 0);
}

void CloseAudioOutput(AudioOutputId output) {
  SDL_CloseAudioDevice(output);
}

}  // namespace platform
