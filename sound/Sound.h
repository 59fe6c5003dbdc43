#pragma once
// Music stream, sound samples, positional and ambient sounds.

void InitSound();
void ShutdownSound();
void PlayMusic(const char* file, int positionMs);
void StopMusic();
// Position of the music stream in milliseconds, -1 without a stream.
int GetMusicTime();
void SetMusicVolume(float volume);
void PlaySample(const char* file, float volume, float pan);
void PlaySound3D(const char* name, float x, float y, float z);
// Sets the volume of one looping ambient sound, starting it on first use.
void SetAmbientVolume(const char* file, float volume);
