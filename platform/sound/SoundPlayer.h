#pragma once
// The sound player: one music stream read from disk in chunks, channels that play whole
// samples (once or looping) with a volume and a pan, and error codes with their texts. It
// stands on OpenAL Soft and libsndfile; nothing else in the program sees either.
//
// Volumes run 0..255 (linear). Pans run 0 (left) .. 128 (centre) .. 255 (right); stereo
// samples and the music play unpanned. Channel numbers carry a use count above the low byte,
// so a number kept from an earlier sound never reaches the sound that reuses its channel.
#include "platform/sound/SoundErrors.h"

constexpr const char* kSoundPlayerName = "Amber Sound";
constexpr float kSoundPlayerVersion = 1.00f;
constexpr int kSoundMaxChannels = 64;
constexpr int kSoundCentrePan = 128;

enum SoundOutput {
    kSoundOutputNone,     // silent: everything works, nothing is heard and time stands still
    kSoundOutputDevice,   // the default OpenAL device (ALSOFT_DRIVERS=null keeps it silent)
    kSoundOutputLoopback, // mixed only on request by SoundRender (tests, offline rendering)
};

float SoundPlayerVersion();
// Chooses the output; before SoundInit only (kSoundErrBusy after it).
bool SoundSetOutput(SoundOutput output);
// Opens the output at `rate` Hz with up to 64 channels. False with kSoundErrInit when the
// device cannot be opened; the player then stays uninitialised.
bool SoundInit(int rate, int channels);
// Stops everything and frees every stream and sample still open.
void SoundClose();
bool SoundInitialised();
const char* SoundDriverName();
// The code of the last failing call (kSoundOk after a call that succeeded).
int SoundGetError();

// The music stream. Open reads the header only; playing keeps a few chunks queued and refills
// them as they are heard; the end of the file runs on into its start (the music loops).
struct SoundStream;
SoundStream* SoundStreamOpen(const char* path);
// Starts on a free channel; the channel number, or -1.
int SoundStreamPlay(SoundStream* stream);
bool SoundStreamStop(SoundStream* stream);
// Stops and frees the stream.
bool SoundStreamClose(SoundStream* stream);
// Moves to a position in milliseconds, playing on from there when it plays.
bool SoundStreamSetTime(SoundStream* stream, int ms);
// The position heard now, in milliseconds; -1 for no stream.
int SoundStreamGetTime(SoundStream* stream);
int SoundStreamGetLength(SoundStream* stream);

// Samples are decoded whole into one buffer.
struct SoundSample;
SoundSample* SoundSampleLoad(const char* path);
// Stops every channel playing the sample, then frees it.
void SoundSampleFree(SoundSample* sample);
bool SoundSampleSetLoop(SoundSample* sample, bool loop);
// Starts the sample on a free channel; the channel number, or -1 (kSoundErrChannelAlloc when
// every channel is busy).
int SoundPlaySample(SoundSample* sample, int volume, int pan);
bool SoundSetVolume(int channel, int volume);
bool SoundStopChannel(int channel);
bool SoundChannelPlaying(int channel);

// Loopback output only: mixes the next `frames` frames into interleaved stereo floats.
bool SoundRender(float* stereo, int frames);
