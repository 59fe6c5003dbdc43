// The sound player on OpenAL Soft: channels are sources, samples are buffers, the music is a
// source fed a ring of chunk buffers from its decoder.
#include "platform/sound/SoundPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/sound/SoundDecoder.h"

namespace {

// Four chunks of 8192 frames hold 32768 frames, about 0.74 s at 44.1 kHz. That is how long the
// music survives without a refill.
constexpr int kStreamBuffers = 4;
constexpr int kStreamChunkFrames = 8192; // about 0.19 s at 44.1 kHz; four of them stay queued
// Far shorter than one chunk (about 186 ms at 44.1 kHz), so a heard chunk is refilled long before
// the other three run out.
constexpr int kServicePeriodMs = 10;
// SoundRender services the streams between blocks of this size. It must stay well below the queued
// 32768 frames, or a single block could drain the music.
constexpr int kRenderBlock = 1024;

// One OpenAL source with what it plays. A channel carries a sample or a stream, not both;
// TakeFreeChannel clears the old owner before a new sound moves in.
struct Channel {
    ALuint source = 0;
    int uses = 1; // raised each time a new sound takes the channel
    // Stays set after the sound has finished, until the channel is taken again or the sample is
    // freed, so it does not prove that anything is audible.
    SoundSample* sample = nullptr;
    // Reserves the channel for as long as it is set, even while the source has briefly run dry.
    SoundStream* stream = nullptr;
};

// State shared by the callers' threads and the streaming thread. ServiceLoop and the public calls
// that touch OpenAL hold the lock; the other helpers take no lock and rely on their caller. The
// mutex is not recursive, so calling a public function from inside such a section would deadlock.
struct PlayerState {
    std::mutex lock;
    SoundOutput output = kSoundOutputDevice;
    bool initialised = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Looked up by OpenLoopback and used by SoundRender.
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    Channel channels[kSoundMaxChannels];
    int channelCount = 0;
    int error = kSoundOk;
    std::string driverName = "No sound";
    // Owns the open streams, and serves to check pointers handed in by callers (KnownStream).
    std::vector<SoundStream*> streams;
    std::vector<SoundSample*> samples;
    std::thread service;
    // Atomic because the loop reads it before taking the lock.
    std::atomic<bool> serviceStop{false};
    // A run that ends without closing the player (exit from deep inside) must not leave the
    // streaming thread running into the library's teardown.
    ~PlayerState() {
        if (!service.joinable()) return;
        serviceStop = true;
        service.join();
    }
};
PlayerState s_player;

} // namespace

struct SoundSample {
    ALuint buffer = 0;
    int channels = 1;
    bool loop = false;
};

struct SoundStream {
    SoundDecoder* decoder = nullptr;
    int channels = 2;
    int rate = 44100;
    int64_t frames = 0;    // length; 0 when unknown (then the stream does not wrap)
    // Runs ahead of what is heard by whatever is still queued, up to four chunks; HeardFrame works
    // out the audible position.
    int64_t decodePos = 0; // next frame the decoder reads
    ALuint buffers[kStreamBuffers] = {};
    int64_t bufferStart[kStreamBuffers] = {}; // first frame of each queued buffer
    // Entry 0 is the oldest buffer, the one being heard; entries from `queued` on are meaningless.
    int queue[kStreamBuffers] = {};           // buffer slots in queued order
    int queued = 0;
    int channel = -1;   // channel index while playing
    bool ended = false; // an unknown-length file ran out
    // Interleaved samples on their way to OpenAL. alBufferData copies them, so one scratch area
    // serves all four slots.
    std::vector<int16_t> scratch;
};

namespace {

// Returns false so that a bool call can fail in one statement; calls returning a number or a
// pointer add -1 or nullptr with the comma operator.
bool Fail(int code) {
    s_player.error = code;
    return false;
}

// Use count above the low byte, index in it: channel 3 in use 2 gives 2 * 256 + 3 = 515.
int Handle(int index) {
    return (s_player.channels[index].uses << 8) | index;
}

// Undoes Handle and rejects stale numbers: 515 finds channel 3 while its count is 2, but gives
// null once another sound has raised it to 3.
Channel* FindChannel(int handle) {
    if (handle < 0) return nullptr;
    const int index = handle & 0xFF;
    if (index >= s_player.channelCount) return nullptr;
    Channel& c = s_player.channels[index];
    return (handle >> 8) == c.uses ? &c : nullptr;
}

// A paused source counts as playing, so its channel is not given away. If the query fails, the
// preset AL_STOPPED stands.
bool SourcePlaying(ALuint source) {
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING || state == AL_PAUSED;
}

// A free channel is one that plays nothing and carries no stream; -1 when there is none.
int TakeFreeChannel() {
    for (int i = 0; i < s_player.channelCount; ++i) {
        Channel& c = s_player.channels[i];
        if (c.stream || SourcePlaying(c.source)) continue;
        // Detaching the old buffer also lets the source switch between a single static buffer and
        // a queue; OpenAL refuses to mix the two.
        alSourceStop(c.source);
        alSourcei(c.source, AL_BUFFER, 0);
        c.sample = nullptr;
        // The count keeps to 23 bits so that the shifted handle stays a positive int and cannot be
        // confused with -1. After 0x7FFFFF it wraps to 0, which becomes 1.
        c.uses = (c.uses + 1) & 0x7FFFFF;
        if (c.uses == 0) c.uses = 1;
        return i;
    }
    return -1;
}

// Pan 0..255 as a direction in front of the listener: 0 full left, 128 ahead, 255 full right.
void SetSourcePan(ALuint source, int pan) {
    // Pan 0 gives -128/127, just past -1, hence the clamp, which also keeps the square root below
    // from going negative. Pan 192 gives x = 0.504 and z = -0.864.
    float x = float(pan - kSoundCentrePan) / 127.0f;
    if (x < -1) x = -1;
    if (x > 1) x = 1;
    // Relative to the listener, the position is a pure direction; x and z lie on a unit circle, so
    // the distance stays 1 for any pan.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, x, 0.0f, -std::sqrt(1.0f - x * x));
}

float Gain(int volume) {
    if (volume < 0) volume = 0;
    if (volume > 255) volume = 255;
    return float(volume) / 255.0f;
}

// --- the music stream --------------------------------------------------------------------

ALenum PcmFormat(int channels) {
    // Anything but two channels is labelled mono, so this counts on decoders delivering one or two
    // interleaved channels.
    return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// Decodes the next chunk into buffer slot b, running on into the start at the end of the file.
bool FillBuffer(SoundStream* s, int b) {
    const int want = kStreamChunkFrames;
    s->scratch.resize(size_t(want) * size_t(s->channels));
    // Noted before reading, because the loop below moves decodePos and may wrap it.
    s->bufferStart[b] = s->decodePos;
    int got = 0;
    bool rewound = false; // nothing may follow a rewind that read nothing (an empty file)
    while (got < want) {
        const int n =
            ReadSoundFrames(s->decoder, s->scratch.data() + size_t(got) * size_t(s->channels), want - got);
        got += n;
        s->decodePos += n;
        if (n > 0) {
            rewound = false;
            continue;
        }
        // The end (or a damaged tail): the music runs on from its start.
        if (s->frames == 0 || rewound || !SeekSoundFrame(s->decoder, 0)) break;
        s->decodePos = 0;
        rewound = true;
    }
    // A short chunk is still worth playing; only a chunk with no frames at all marks the end.
    if (got == 0) {
        s->ended = true;
        return false;
    }
    alBufferData(s->buffers[b], PcmFormat(s->channels), s->scratch.data(),
                 ALsizei(size_t(got) * size_t(s->channels) * sizeof(int16_t)), s->rate);
    return alGetError() == AL_NO_ERROR;
}

// Expects the stream to have a channel and slot b to be out of the queue. OpenAL's queue and
// `queue` must change together, since ServiceStream relies on both having the same order.
void QueueBuffer(SoundStream* s, int b) {
    alSourceQueueBuffers(s_player.channels[s->channel].source, 1, &s->buffers[b]);
    s->queue[(s->queued) % kStreamBuffers] = b;
    s->queued++;
}

// Fills and queues every buffer from the decode position and starts the source.
bool PrimeStream(SoundStream* s) {
    const ALuint source = s_player.channels[s->channel].source;
    // A source must be stopped before its buffer can be set to 0; that releases the whole queue,
    // so the slots may be filled again.
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, 0);
    s->queued = 0;
    s->ended = false;
    for (int b = 0; b < kStreamBuffers; ++b) {
        // A short file of unknown length may fill fewer than four slots; it plays with those it
        // got.
        if (!FillBuffer(s, b)) break;
        QueueBuffer(s, b);
    }
    if (s->queued == 0) return false;
    alSourcePlay(source);
    return alGetError() == AL_NO_ERROR;
}

// Refills the chunks already heard and restarts a source that ran dry.
void ServiceStream(SoundStream* s) {
    if (s->channel < 0) return;
    const ALuint source = s_player.channels[s->channel].source;
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && s->queued > 0) {
        ALuint id = 0;
        alSourceUnqueueBuffers(source, 1, &id);
        // Unqueued buffers leave from the front; the ring keeps the rest in order.
        const int b = s->queue[0];
        for (int i = 1; i < s->queued; ++i) s->queue[i - 1] = s->queue[i];
        s->queued--;
        // A stream that has ended gets no refills, so its queue drains as the remaining chunks are
        // heard.
        if (!s->ended && FillBuffer(s, b)) QueueBuffer(s, b);
    }
    // If servicing came too late, the source has played all its buffers and stopped by itself.
    // Fresh chunks alone would not wake it, so it is started again.
    if (s->queued > 0 && !SourcePlaying(source)) alSourcePlay(source);
}

void ServiceAllStreams() {
    for (SoundStream* s : s_player.streams) ServiceStream(s);
}

// OpenAL counts the offset from the start of the oldest queued buffer. A buffer starting at frame
// 95000 of 100000 with offset 6000 gives 101000, which wraps to frame 1000. With nothing queued,
// the decode position is the answer.
int64_t HeardFrame(SoundStream* s) {
    if (s->channel < 0 || s->queued == 0) return s->decodePos;
    ALint offset = 0;
    alGetSourcei(s_player.channels[s->channel].source, AL_SAMPLE_OFFSET, &offset);
    const int64_t frame = s->bufferStart[s->queue[0]] + offset;
    return s->frames > 0 ? frame % s->frames : frame;
}

void StopStream(SoundStream* s) {
    if (s->channel < 0) return;
    // Must come first: stopping the source resets its offset, and HeardFrame needs the channel and
    // the queue as they were.
    s->decodePos = HeardFrame(s);
    Channel& c = s_player.channels[s->channel];
    alSourceStop(c.source);
    alSourcei(c.source, AL_BUFFER, 0);
    c.stream = nullptr;
    s->channel = -1;
    s->queued = 0;
    // Takes the decoder back from the read-ahead position to the heard one, so that a later
    // SoundStreamPlay resumes where the music stopped.
    SeekSoundFrame(s->decoder, s->decodePos);
}

void ServiceLoop() {
    pthread_setname_np(pthread_self(), "sound-stream");
    while (!s_player.serviceStop.load()) {
        {
            // Held for one pass and released before the sleep, so that other calls can get in
            // between passes.
            std::lock_guard<std::mutex> hold(s_player.lock);
            ServiceAllStreams();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kServicePeriodMs));
    }
}

// --- output ------------------------------------------------------------------------------

ALCdevice* OpenLoopback() {
    // The null device is deliberate here: the extension and its entry points are looked up before
    // any device exists.
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    s_player.renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !s_player.renderSamples) return nullptr;
    return open(nullptr);
}

bool OpenOutput(int rate) {
    // The silent output is also a loopback device. SoundRender refuses to mix it, so its sources
    // never advance.
    const bool loopback = s_player.output != kSoundOutputDevice;
    s_player.device = loopback ? OpenLoopback() : alcOpenDevice(nullptr);
    if (!s_player.device) return false;
    // Plain stereo panning, no limiter: what is played is what the volumes say.
    std::vector<ALCint> attributes = {ALC_FREQUENCY,           rate,     ALC_HRTF_SOFT, ALC_FALSE,
                                      ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE};
    if (loopback) {
        // A loopback device has no hardware format to adopt and must be told one. Stereo float has
        // to match the two floats per frame that SoundRender steps by.
        const ALCint format[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT};
        attributes.insert(attributes.end(), format, format + 4);
    }
    // The zero ends the attribute list for OpenAL, so it goes in after the loopback entries.
    attributes.push_back(0);
    s_player.context = alcCreateContext(s_player.device, attributes.data());
    // On failure both pointers go back to null, and the context is destroyed before the device it
    // belongs to.
    if (!s_player.context || !alcMakeContextCurrent(s_player.context)) {
        if (s_player.context) alcDestroyContext(s_player.context);
        alcCloseDevice(s_player.device);
        s_player.context = nullptr;
        s_player.device = nullptr;
        return false;
    }
    alDistanceModel(AL_NONE); // volume and pan are given per sound, never by distance
    switch (s_player.output) {
    case kSoundOutputNone:
        s_player.driverName = "No sound";
        break;
    case kSoundOutputLoopback:
        s_player.driverName = "Loopback";
        break;
    case kSoundOutputDevice: {
        const ALCchar* name = alcGetString(s_player.device, ALC_DEVICE_SPECIFIER);
        s_player.driverName = name ? name : "OpenAL";
        break;
    }
    }
    return true;
}

} // namespace

float SoundPlayerVersion() {
    return kSoundPlayerVersion;
}

bool SoundSetOutput(SoundOutput output) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (s_player.initialised) return Fail(kSoundErrBusy);
    s_player.output = output;
    return true;
}

bool SoundInit(int rate, int channels) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    // A second initialisation is refused rather than reopening the device; SoundClose has to come
    // first.
    if (s_player.initialised) return Fail(kSoundErrBusy);
    if (rate <= 0 || channels <= 0) return Fail(kSoundErrInvalidParam);
    if (!OpenOutput(rate)) return Fail(kSoundErrInit);
    if (channels > kSoundMaxChannels) channels = kSoundMaxChannels;
    s_player.channelCount = 0;
    for (int i = 0; i < channels; ++i) {
        ALuint source = 0;
        alGenSources(1, &source);
        // The device may offer fewer sources than asked for. The player then runs with those it
        // got, and channelCount holds the real number.
        if (alGetError() != AL_NO_ERROR) break;
        s_player.channels[i] = Channel{};
        s_player.channels[i].source = source;
        s_player.channelCount++;
    }
    s_player.initialised = true;
    // Loopback and silent outputs need no thread: their time moves only when SoundRender mixes,
    // and that services the streams itself.
    if (s_player.output == kSoundOutputDevice) {
        // An earlier SoundClose leaves the flag set, and a new thread would quit at once if it
        // were not cleared.
        s_player.serviceStop = false;
        s_player.service = std::thread(ServiceLoop);
    }
    return true;
}

void SoundClose() {
    // Joined before the lock is taken: the thread needs that lock to finish its pass, so waiting
    // for it while holding the lock would hang.
    if (s_player.service.joinable()) {
        s_player.serviceStop = true;
        s_player.service.join();
    }
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!s_player.initialised) return;
    // Streams go before the sources, because StopStream works on the source and detaches the
    // buffers, which OpenAL will not delete while they are queued.
    for (SoundStream* s : s_player.streams) {
        StopStream(s);
        alDeleteBuffers(kStreamBuffers, s->buffers);
        CloseSoundDecoder(s->decoder);
        delete s;
    }
    s_player.streams.clear();
    for (int i = 0; i < s_player.channelCount; ++i) {
        alSourceStop(s_player.channels[i].source);
        alSourcei(s_player.channels[i].source, AL_BUFFER, 0);
        alDeleteSources(1, &s_player.channels[i].source);
        s_player.channels[i] = Channel{};
    }
    s_player.channelCount = 0;
    // By now no source is left that could still hold one of these buffers.
    for (SoundSample* sample : s_player.samples) {
        alDeleteBuffers(1, &sample->buffer);
        delete sample;
    }
    s_player.samples.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(s_player.context);
    alcCloseDevice(s_player.device);
    s_player.context = nullptr;
    s_player.device = nullptr;
    s_player.initialised = false;
    s_player.driverName = "No sound";
}

bool SoundInitialised() {
    std::lock_guard<std::mutex> hold(s_player.lock);
    return s_player.initialised;
}

// The pointer belongs to the player and may become invalid when SoundInit or SoundClose changes
// the name; copy it to keep it.
const char* SoundDriverName() {
    return s_player.driverName.c_str();
}

int SoundGetError() {
    return s_player.error;
}

// --- stream ------------------------------------------------------------------------------

SoundStream* SoundStreamOpen(const char* path) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!s_player.initialised) {
        Fail(kSoundErrUninitialized);
        return nullptr;
    }
    int error = kSoundOk;
    SoundDecoder* decoder = OpenSoundFile(path, &error);
    if (!decoder) {
        Fail(error);
        return nullptr;
    }
    SoundStream* s = new SoundStream;
    s->decoder = decoder;
    s->channels = SoundDecoderChannels(decoder);
    s->rate = SoundDecoderRate(decoder);
    s->frames = SoundDecoderFrames(decoder);
    alGenBuffers(kStreamBuffers, s->buffers);
    // The stream is not in the list yet, so the decoder and the object must be released here.
    if (alGetError() != AL_NO_ERROR) {
        CloseSoundDecoder(decoder);
        delete s;
        Fail(kSoundErrCreateBuffer);
        return nullptr;
    }
    s_player.streams.push_back(s);
    return s;
}

namespace {
// Compares addresses without following the pointer, so one to a closed stream can be turned down.
// SoundClose empties the list, after which the stream calls report an invalid parameter.
bool KnownStream(SoundStream* s) {
    if (!s) return false;
    for (SoundStream* known : s_player.streams)
        if (known == s) return true;
    return false;
}
} // namespace

int SoundStreamPlay(SoundStream* stream) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownStream(stream)) return Fail(kSoundErrInvalidParam), -1;
    // Playing a stream that already plays changes nothing and gives back the same number.
    if (stream->channel >= 0) return Handle(stream->channel);
    const int index = TakeFreeChannel();
    if (index < 0) return Fail(kSoundErrChannelAlloc), -1;
    Channel& c = s_player.channels[index];
    // Both links are set before PrimeStream, which finds the source through stream->channel; they
    // are undone if it fails.
    c.stream = stream;
    stream->channel = index;
    // The source may still carry a sample's settings. Looping in particular would repeat the
    // queued chunks and keep them from being reported as processed, so no refill would happen.
    alSourcei(c.source, AL_LOOPING, AL_FALSE);
    alSourcef(c.source, AL_GAIN, 1.0f);
    SetSourcePan(c.source, kSoundCentrePan);
    if (!PrimeStream(stream)) {
        c.stream = nullptr;
        stream->channel = -1;
        return Fail(kSoundErrPlay), -1;
    }
    return Handle(index);
}

bool SoundStreamStop(SoundStream* stream) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownStream(stream)) return Fail(kSoundErrInvalidParam);
    StopStream(stream);
    return true;
}

bool SoundStreamClose(SoundStream* stream) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownStream(stream)) return Fail(kSoundErrInvalidParam);
    // Detaches the buffers and clears the channel's link before the stream is freed.
    StopStream(stream);
    alDeleteBuffers(kStreamBuffers, stream->buffers);
    CloseSoundDecoder(stream->decoder);
    for (size_t i = 0; i < s_player.streams.size(); ++i)
        if (s_player.streams[i] == stream) s_player.streams.erase(s_player.streams.begin() + long(i));
    delete stream;
    return true;
}

bool SoundStreamSetTime(SoundStream* stream, int ms) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownStream(stream) || ms < 0) return Fail(kSoundErrInvalidParam);
    // 1500 ms at 44100 Hz is frame 66150. The product is taken in 64 bits because it passes the
    // int range after about 48.7 s at that rate.
    const int64_t frame = int64_t(ms) * stream->rate / 1000;
    // Frames count from 0, so a position equal to the length is already past the end.
    if (stream->frames > 0 && frame >= stream->frames) return Fail(kSoundErrInvalidParam);
    if (!SeekSoundFrame(stream->decoder, frame)) return Fail(kSoundErrFileBad);
    stream->decodePos = frame;
    // A playing stream is refilled from the new position at once; a stopped one keeps it for the
    // next SoundStreamPlay.
    if (stream->channel >= 0 && !PrimeStream(stream)) return Fail(kSoundErrPlay);
    return true;
}

int SoundStreamGetTime(SoundStream* stream) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownStream(stream)) return Fail(kSoundErrInvalidParam), -1;
    // Catches up first, so that a source that ran dry is running again before its offset is read.
    ServiceStream(stream);
    return int(HeardFrame(stream) * 1000 / stream->rate);
}

int SoundStreamGetLength(SoundStream* stream) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownStream(stream)) return Fail(kSoundErrInvalidParam), -1;
    // Gives 0 when the decoder does not know the length.
    return int(stream->frames * 1000 / stream->rate);
}

// --- samples and channels ----------------------------------------------------------------

SoundSample* SoundSampleLoad(const char* path) {
    DecodedSound decoded;
    const int error = DecodeSoundFile(path, &decoded); // outside the lock: the music keeps flowing
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!s_player.initialised) return Fail(kSoundErrUninitialized), nullptr;
    // The decoding result is looked at only now, since the error code may be written only under
    // the lock.
    if (error != kSoundOk) return Fail(error), nullptr;
    SoundSample* sample = new SoundSample;
    sample->channels = decoded.channels;
    // Discards an error left by an earlier call, so that the check below judges just this buffer.
    alGetError();
    alGenBuffers(1, &sample->buffer);
    alBufferData(sample->buffer, PcmFormat(decoded.channels), decoded.pcm.data(),
                 ALsizei(decoded.pcm.size() * sizeof(int16_t)), decoded.rate);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &sample->buffer);
        delete sample;
        return Fail(kSoundErrCreateBuffer), nullptr;
    }
    s_player.samples.push_back(sample);
    return sample;
}

namespace {
bool KnownSample(SoundSample* sample) {
    if (!sample) return false;
    for (SoundSample* known : s_player.samples)
        if (known == sample) return true;
    return false;
}
} // namespace

// An unknown or null sample is reported through the error code alone, since nothing is returned.
void SoundSampleFree(SoundSample* sample) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownSample(sample)) {
        Fail(kSoundErrInvalidParam);
        return;
    }
    // A buffer still attached to a source cannot be deleted, and must never be heard freed.
    for (int i = 0; i < s_player.channelCount; ++i) {
        Channel& c = s_player.channels[i];
        // This also matches channels whose sound has finished, because they keep the sample and
        // its buffer attached until reused.
        if (c.sample != sample) continue;
        alSourceStop(c.source);
        alSourcei(c.source, AL_BUFFER, 0);
        c.sample = nullptr;
    }
    alDeleteBuffers(1, &sample->buffer);
    for (size_t i = 0; i < s_player.samples.size(); ++i)
        if (s_player.samples[i] == sample) s_player.samples.erase(s_player.samples.begin() + long(i));
    delete sample;
}

bool SoundSampleSetLoop(SoundSample* sample, bool loop) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!KnownSample(sample)) return Fail(kSoundErrInvalidParam);
    // Read when a sound starts; channels already playing the sample keep their setting.
    sample->loop = loop;
    return true;
}

int SoundPlaySample(SoundSample* sample, int volume, int pan) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!s_player.initialised) return Fail(kSoundErrUninitialized), -1;
    if (!KnownSample(sample)) return Fail(kSoundErrInvalidParam), -1;
    const int index = TakeFreeChannel();
    if (index < 0) return Fail(kSoundErrChannelAlloc), -1;
    Channel& c = s_player.channels[index];
    c.sample = sample;
    alGetError();
    alSourcei(c.source, AL_BUFFER, ALint(sample->buffer));
    alSourcei(c.source, AL_LOOPING, sample->loop ? AL_TRUE : AL_FALSE);
    alSourcef(c.source, AL_GAIN, Gain(volume));
    // OpenAL positions mono buffers only, so the caller's pan is passed on for mono and stereo
    // gets the centre.
    SetSourcePan(c.source, sample->channels == 1 ? pan : kSoundCentrePan);
    alSourcePlay(c.source);
    if (alGetError() != AL_NO_ERROR) {
        c.sample = nullptr;
        return Fail(kSoundErrPlay), -1;
    }
    return Handle(index);
}

// Works on the music's channel too, but SoundStreamPlay sets full volume again, so a music volume
// must be set after each start.
bool SoundSetVolume(int channel, int volume) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    Channel* c = FindChannel(channel);
    if (!c) return Fail(kSoundErrInvalidParam);
    alSourcef(c->source, AL_GAIN, Gain(volume));
    return true;
}

bool SoundStopChannel(int channel) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    Channel* c = FindChannel(channel);
    if (!c) return Fail(kSoundErrInvalidParam);
    // A stream must be stopped through StopStream, which keeps its position. If just the source
    // were stopped, ServiceStream would start it again.
    if (c->stream) {
        StopStream(c->stream);
        return true;
    }
    // The channel keeps its sample and use count, so the number stays valid until another sound
    // takes the channel.
    alSourceStop(c->source);
    return true;
}

bool SoundChannelPlaying(int channel) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    Channel* c = FindChannel(channel);
    // A stream counts as playing while it owns the channel; a sample must also have a running
    // source, as its pointer outlives the sound.
    return c && (c->stream || (c->sample && SourcePlaying(c->source)));
}

bool SoundRender(float* stereo, int frames) {
    std::lock_guard<std::mutex> hold(s_player.lock);
    s_player.error = kSoundOk;
    if (!s_player.initialised) return Fail(kSoundErrUninitialized);
    if (s_player.output != kSoundOutputLoopback || frames < 0) return Fail(kSoundErrInvalidParam);
    for (int done = 0; done < frames;) {
        // 2500 frames are mixed as 1024, 1024 and 452.
        const int n = frames - done < kRenderBlock ? frames - done : kRenderBlock;
        // Done before each block, so that chunks used up by the previous one are refilled in time.
        ServiceAllStreams();
        s_player.renderSamples(s_player.device, stereo + size_t(done) * 2, n);
        done += n;
    }
    return true;
}
