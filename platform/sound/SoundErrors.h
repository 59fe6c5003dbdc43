#pragma once
// Error codes of the sound player and their texts.

enum SoundError {
    kSoundOk = 0,
    kSoundErrBusy = 1,          // a setting that must come before initialisation
    kSoundErrUninitialized = 2, // the player was not initialised
    kSoundErrInit = 3,          // the output device could not be opened
    kSoundErrAllocated = 4,
    kSoundErrPlay = 5, // starting playback failed
    kSoundErrOutputFormat = 6,
    kSoundErrCooperativeLevel = 7,
    kSoundErrCreateBuffer = 8, // the device refused a buffer
    kSoundErrFileNotFound = 9,
    kSoundErrFileFormat = 10, // content not recognised as any sound format
    kSoundErrFileBad = 11,    // recognised but damaged or unusable
    kSoundErrMemory = 12,
    kSoundErrVersion = 13,
    kSoundErrInvalidParam = 14, // null handle, stale channel, position out of range
    kSoundErrNoEax = 15,
    kSoundErrNoEax2 = 16,
    kSoundErrChannelAlloc = 17, // every channel is busy
    kSoundErrRecord = 18,
    kSoundErrMediaPlayer = 19,
};

// The text for a code; "Unknown error" for any code outside the table.
const char* SoundErrorText(int code);
