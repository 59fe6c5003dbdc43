#pragma once
// The island's sounds (group "sounds"): the three ambient loops under data\sound\Ambient\,
// the creature calls and steps under data\sound\ and the music data\sound\music\halvor.cmf.
//
// Creature files, named "<kind>_<use>.wav" with kind trex, brachio, flyer, swimmer, raptor:
//   <kind>_pain1.wav, <kind>_pain2.wav      for the kinds' sound0 / sound1 keys (hit)
//   <kind>_threat1.wav, <kind>_threat2.wav  for aggr0 / aggr1 (threat display)
//   <kind>_step.wav                         for walk0
// The keys take the name relative to data\sound\ ("trex_pain1.wav").
#include <cstdint>
#include <string>

// Kinds and uses, in file-name order (for the property files and tests).
constexpr int kCallKinds = 5;
extern const char* const kCallKindNames[kCallKinds];
constexpr int kCallUses = 5;
extern const char* const kCallUseNames[kCallUses];

// Mono 22.05 kHz ambient loop / call as float samples (tests look at these before encoding).
constexpr int kEffectRate = 22050;
enum AmbientLoop { kSurfLoop, kOceanLoop, kCricketLoop };
std::string AmbientLoopPath(AmbientLoop loop);
std::string CallPath(int kind, int use);

bool GenerateSounds(const std::string& outDir, uint32_t seed);
