// The process's single sound channel.
//
// Clips are complete RIFF WAVE images in memory. Each is converted to the
// channel's format once, ahead of time; a play request then only switches
// the channel to it. A new play request stops the clip that is playing and
// releases the thread waiting on it. Without an audio device every play
// returns at once and the program runs on in silence; a device that is
// lost is given up, and a later play opens the default device again.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Resources.h"

namespace platform {

// Brings up the audio system and converts the given clips on a thread of
// its own, once BeginSoundPreparation or the first play lets it begin; plays
// wait until that is done for the clips that are here. A clip still on its
// way (in the browser, see LateResourceState) is converted when it comes,
// and skipped by a play that comes first. The device itself is opened by the first clip
// played and closed again after some seconds of silence. Without a device,
// plays return at once.
void StartSoundChannel(std::vector<TResourceBytes> clips);
// Lets the conversion begin: called when the program's first window is on
// the screen, so that start-up has the processor to itself until then.
void BeginSoundPreparation();
// Converts a WAVE image for playing now; false when SDL cannot read it.
bool PrepareSound(TResourceBytes image);
// Plays a WAVE image, blocking the caller until it has played to its end or
// has been stopped. An image not prepared beforehand is prepared now.
void PlaySoundMemory(const std::uint8_t* image);
// The audio system reports that an open device has gone (headphones
// unplugged, the sound server stopped): its clips stop, their players go
// on, and the next play opens the default device afresh.
void SoundDeviceRemoved(std::uint32_t device);
// Stops the channel for good: every waiting player returns, later plays
// return at once, the channel's threads end and the prepared clips are
// released.
void CloseSoundChannel();

// Parses and converts a WAVE image the way PrepareSound does, without
// keeping it; the number of samples, or -1. Exposed for the fuzzer.
long long ConvertWaveForChannel(TResourceBytes image);

}  // namespace platform
