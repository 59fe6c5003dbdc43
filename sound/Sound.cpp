#include "sound/Sound.h"

// Silent until the sound subsystem lands.
void InitSound() {}
void ShutdownSound() {}
void PlayMusic(const char*, int) {}
void StopMusic() {}
int GetMusicTime() { return -1; }
void SetMusicVolume(float) {}
void PlaySample(const char*, float, float) {}
void PlaySound3D(const char*, float, float, float) {}
void SetAmbientVolume(const char*, float) {}
