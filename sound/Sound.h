#pragma once
// Music stream, sound samples, positional and ambient sounds.
//
// Effects (m_snd) and music (m_music) are switched separately; the shader demos (demo modes 2
// and above) play no music. Sample file names are program paths ("data\sound\...").

// Opens the player (the device when music or effects are on, the silent output otherwise) and
// prints its name, version and driver.
void InitSound();
// Closes the music, frees every cached sample and closes the player.
void ShutdownSound();

// Starts the music file at a position in ms; with a stream already open and a position other
// than 0 the open stream only moves there.
void PlayMusic(const char* file, int positionMs);
void StopMusic();
// Position of the music stream in milliseconds, -1 without a stream.
int GetMusicTime();
// 0 .. 1; kept for the next stream too.
void SetMusicVolume(float volume);

// Plays a sample through the 8-entry cache at volume 0..1 and pan -1 (left) .. 1 (right). A
// file whose name holds "loop" or "Loop" loops centred: the first call starts it, later calls
// only change its volume.
void PlaySample(const char* file, float volume, float pan);
// A sound effect "data\sound\<name>" at a world position: full volume at the camera, silent at
// 170 units and not played beyond; panned by its side of the view.
void PlaySound3D(const char* name, float x, float y, float z);
// Once per frame: every 17th call re-levels the surf, open-ocean and cricket loops by the
// camera's distance from the island's centre (the first such call starts them).
void UpdateAmbientSounds();

// Tests: InitSound opens the player's loopback output instead of the device.
void UseSoundLoopbackOutput(bool loopback);
