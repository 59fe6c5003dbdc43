// Music, the sample cache, positional effects and the ambient loops on the sound player.
#include "sound/Sound.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "camera/Camera.h"
#include "foundation/Log.h"
#include "foundation/Math.h"
#include "foundation/RunValues.h"
#include "platform/sound/SoundPlayer.h"

namespace {

// Plays one music stream and a set of cached samples through the sound player, with levels held as
// 0..1 and turned into the player's range by Volume255. PlaySound3D and UpdateAmbientSounds work
// out level and pan from the camera and pass them to PlaySample, which finds or loads the file
// through GetSample. All state lives in s_sound: PlayMusic and PlaySample do nothing until
// InitSound sets enabled, and ShutdownSound puts the state back to its defaults.
constexpr int kCacheEntries = 8;
constexpr int kNameBytes = 256;
constexpr float kEffectRangeInverse = 0.005882353f;  // 1 / 170 units
constexpr float kAmbientRangeInverse = 0.001953125f; // 1 / 512 units
constexpr int kAmbientPeriod = 16;                   // re-levelled on every 17th call
constexpr const char* kSeaLoop = "data\\sound\\Ambient\\4SA_SEA3_loop.WAV";
constexpr const char* kOceanLoop = "data\\sound\\Ambient\\OCEAN_loop.WAV";
constexpr const char* kCricketLoop = "data\\sound\\Ambient\\4A_CRIC2_loop.WAV";
constexpr float kIslandCentre[3] = {512, 512, 55};

struct CacheEntry {
    SoundSample* sample = nullptr;
    char file[kNameBytes] = {};
    int channel = 0; // of its last playing
};

struct SoundState {
    bool enabled = false;
    bool loopback = false;
    SoundStream* stream = nullptr;
    // -1 means no music channel, and SetMusicVolume then just stores the level.
    int musicChannel = -1;
    float musicVolume = 1.0f;
    CacheEntry cache[kCacheEntries];
    int next = 0; // cyclic index of the entry replaced next
    int ambientCalls = 0;
};
SoundState s_sound;

void PrintPlayerError() {
    ConsolePrintf("%s error: %s", kSoundPlayerName, SoundErrorText(SoundGetError()));
}

// Read at each PlayMusic call, so switching music off blocks new starts but does not itself stop a
// running stream.
bool MusicOn() {
    return g_run.music && g_run.demoMode < 2;
}

// v x 255 truncated, within the player's 0..255 (a distance beyond the range, or none at all,
// is silence).
int Volume255(float v) {
    // Written as a negated comparison so that NaN also ends here. Otherwise 0.5 gives 127 and 1 or
    // more gives 255.
    if (!(v > 0)) return 0;
    return v >= 1 ? 255 : int(v * 255);
}

// The cache entry for a file: found by its name, or loaded into the next entry in turn.
CacheEntry& GetSample(const char* file, bool* found) {
    for (CacheEntry& entry : s_sound.cache) {
        if (std::strcmp(entry.file, file) == 0) {
            *found = true;
            return entry;
        }
    }
    *found = false;
    // The index steps before use, so the first load goes into entry 1, and entry 0 follows entry
    // 7. The entry loaded longest ago is replaced, however recently it was played.
    s_sound.next = (s_sound.next + 1) % kCacheEntries;
    CacheEntry& entry = s_sound.cache[s_sound.next];
    if (entry.sample) {
        // The replaced sample may still be playing: silence its channel before its buffer goes.
        SoundStopChannel(entry.channel);
        SoundSampleFree(entry.sample);
    }
    entry.sample = SoundSampleLoad(file);
    // The name is stored even when loading failed; later calls then find the entry with its null
    // sample and do not try the disk again until the entry is replaced.
    std::snprintf(entry.file, sizeof entry.file, "%s", file);
    entry.channel = -1;
    if (entry.sample)
        ConsolePrintf("Sample loaded: %s", file);
    else
        ConsolePrintf("Error loading sample: %s", file);
    return entry;
}

// The match is case-sensitive and covers the whole path, so a folder name containing "loop" counts
// too.
bool IsLoopName(const char* file) {
    return std::strstr(file, "Loop") || std::strstr(file, "loop");
}

float Distance3(float x, float y, float z) {
    const float dx = g_camera.x - x, dy = g_camera.y - y, dz = g_camera.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

// Takes effect at the next InitSound, which picks the output.
void UseSoundLoopbackOutput(bool loopback) {
    s_sound.loopback = loopback;
}

void InitSound() {
    ConsolePrintf("  %s Version %.02f", kSoundPlayerName, double(kSoundPlayerVersion));
    if (SoundPlayerVersion() != kSoundPlayerVersion)
        ConsolePrintf("%s Version error, should be %.02f", kSoundPlayerName, double(kSoundPlayerVersion));
    const bool wanted = g_run.snd || g_run.music;
    SoundSetOutput(!wanted ? kSoundOutputNone : s_sound.loopback ? kSoundOutputLoopback : kSoundOutputDevice);
    if (!SoundInit(44100, kSoundMaxChannels)) {
        ConsolePrintf("%s Init Error!", kSoundPlayerName);
        ConsolePrintf("%s", SoundErrorText(SoundGetError()));
    }
    ConsolePrintf("  %s Driver: %s", kSoundPlayerName, SoundDriverName());
    s_sound.enabled = wanted;
}

void ShutdownSound() {
    if (s_sound.stream) SoundStreamClose(s_sound.stream);
    // The stream and samples are released before the player that holds them is closed.
    for (CacheEntry& entry : s_sound.cache)
        if (entry.sample) SoundSampleFree(entry.sample);
    SoundClose();
    // The loopback choice is carried over the reset, so a later InitSound still opens the same
    // output.
    const bool loopback = s_sound.loopback;
    s_sound = SoundState{};
    s_sound.loopback = loopback;
}

void PlayMusic(const char* file, int positionMs) {
    if (!MusicOn() || !s_sound.enabled) return;
    // The file name is not compared here: with a stream open, a nonzero position moves that
    // stream, whichever file was asked for.
    if (s_sound.stream && positionMs != 0) {
        if (!SoundStreamSetTime(s_sound.stream, positionMs)) PrintPlayerError();
        return;
    }
    StopMusic();
    ConsolePrintf("Starting song: %s", file);
    s_sound.stream = SoundStreamOpen(file);
    if (!s_sound.stream) {
        PrintPlayerError();
        return;
    }
    SoundStreamGetLength(s_sound.stream);
    // A position the stream cannot reach is reported; the music then plays from its start.
    if (positionMs != 0 && !SoundStreamSetTime(s_sound.stream, positionMs)) PrintPlayerError();
    s_sound.musicChannel = SoundStreamPlay(s_sound.stream);
    if (s_sound.musicChannel == -1) {
        PrintPlayerError();
        return;
    }
    // A restarted stream keeps the faded level instead of jumping to full volume.
    SoundSetVolume(s_sound.musicChannel, Volume255(s_sound.musicVolume));
}

void StopMusic() {
    if (s_sound.stream) {
        if (!SoundStreamStop(s_sound.stream) || !SoundStreamClose(s_sound.stream)) {
            PrintPlayerError();
            return;
        }
    }
    s_sound.stream = nullptr;
    s_sound.musicChannel = -1;
}

int GetMusicTime() {
    return s_sound.stream ? SoundStreamGetTime(s_sound.stream) : -1;
}

void SetMusicVolume(float volume) {
    s_sound.musicVolume = volume;
    if (s_sound.musicChannel != -1) SoundSetVolume(s_sound.musicChannel, Volume255(volume));
}

void PlaySample(const char* file, float volume, float pan) {
    if (!s_sound.enabled || !g_run.snd || !file) return;
    bool found = false;
    CacheEntry& entry = GetSample(file, &found);
    int panValue = kSoundCentrePan;
    if (IsLoopName(file)) {
        if (found) {
            // A cached loop is taken to be playing on its remembered channel, so just its level
            // changes; playing it again would lay a second copy over the first.
            SoundSetVolume(entry.channel, Volume255(volume));
            return;
        }
        SoundSampleSetLoop(entry.sample, true);
    } else {
        // Maps -1 to 0, 0 to 128 and 0.5 to 192.
        panValue = int((pan + 1) * 128);
    }
    // The channel is remembered for later volume changes of a loop and for silencing the sample
    // when its entry is replaced.
    if (entry.sample) entry.channel = SoundPlaySample(entry.sample, Volume255(volume), panValue);
}

void PlaySound3D(const char* name, float x, float y, float z) {
    if (!g_run.snd || !name) return;
    char path[kNameBytes];
    std::snprintf(path, sizeof path, "data\\sound\\%s", name);
    // Falls off linearly: 85 units give g = 0.5 and so half volume.
    const float g = Distance3(x, y, z) * kEffectRangeInverse;
    if (!(g <= 1)) return; // farther, or nowhere
    const float dx = g_camera.x - x, dy = g_camera.y - y;
    float pan = 0;
    // The sine makes angle differences of 0 and 180 degrees both centred and 90 degrees fully to
    // one side. A sound straight above or below has no heading and stays centred.
    if (dx != 0 || dy != 0) pan = -std::sin(DegToRad(AngleDifference(HeadingOf(dx, dy), -g_camera.yaw)));
    PlaySample(path, 1 - g, pan);
}

void UpdateAmbientSounds() {
    s_sound.ambientCalls++;
    // Calls are counted even while effects are off, so the loops may be levelled on the first call
    // after switching them on.
    if (!g_run.snd || s_sound.ambientCalls <= kAmbientPeriod) return;
    s_sound.ambientCalls = 0;
    // At 128 units g is 0.25, giving the ocean loop 63 and the crickets 191 of 255. Beyond 512
    // units g passes 1, and Volume255 holds the ocean at 255 and the crickets at 0.
    const float g = Distance3(kIslandCentre[0], kIslandCentre[1], kIslandCentre[2]) * kAmbientRangeInverse;
    PlaySample(kSeaLoop, 0.5f, 0);
    PlaySample(kOceanLoop, g, 0);
    PlaySample(kCricketLoop, 1 - g, 0);
}
