/*
 * Turns raw 32-bit draws into integer ranges and unit floats. A RandomStream takes its draws from
 * the override source while one is set and otherwise from its own PCG32 generator, then maps them
 * with MapRange or MapUnit. The static Random functions forward to the current engine's gameplay
 * stream, so they share one sequence.
 */
#include "engine/core/random.h"

#include <stdexcept>

#include "engine/core/engine.h"

namespace engine {

Pcg32::Pcg32(uint64_t seed, uint64_t stream) {
    Seed(seed, stream);
}

void Pcg32::Seed(uint64_t seed, uint64_t stream) {
    state_ = 0;
    // The increment must be odd for the generator to reach its full period.
    inc_ = (stream << 1u) | 1u;
    NextU32();
    state_ += seed;
    NextU32();
}

uint32_t Pcg32::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = static_cast<uint32_t>(old >> 59u);
    // Rotates right by rot; the mask turns the left shift into 0 when rot is 0, where shifting by
    // 32 would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((~rot + 1u) & 31u));
}

uint32_t ScriptedRandom::NextU32() {
    if (next_ >= values_.size()) throw std::out_of_range("ScriptedRandom: no scripted values left");
    return values_[next_++];
}

RandomStream::RandomStream(uint64_t seed, uint64_t stream) : stream_(stream), pcg_(seed, stream) {}

void RandomStream::Seed(uint64_t seed) {
    pcg_.Seed(seed, stream_);
}

void RandomStream::SetSource(std::unique_ptr<RandomSource> source) {
    override_ = std::move(source);
}

uint32_t RandomStream::NextU32() {
    return override_ ? override_->NextU32() : pcg_.NextU32();
}

int RandomStream::MapRange(uint32_t raw, int a, int b) {
    if (b <= a) return a;
    uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
    // Keeps the high half of a 64-bit product: raw 0x80000000 over 0..10 gives 5, and b is never
    // reached.
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>((raw * span) >> 32));
}

float RandomStream::MapUnit(uint32_t raw) {
    // 24 bits fit a float exactly, and this divisor lets the largest draw give 1.0.
    return static_cast<float>(raw >> 8) / 16777215.0f;
}

int RandomStream::Range(int a, int b) {
    if (b <= a) return a;  // no draw is consumed, so an empty range never shifts the sequence
    return MapRange(NextU32(), a, b);
}

float RandomStream::Range(float a, float b) {
    float u = MapUnit(NextU32());
    if (u >= 1.0f) return b;
    return a + (b - a) * u;
}

float RandomStream::value() {
    return MapUnit(NextU32());
}

int Random::Range(int a, int b) {
    return Gameplay().Range(a, b);
}
float Random::Range(float a, float b) {
    return Gameplay().Range(a, b);
}
float Random::value() {
    return Gameplay().value();
}
void Random::InitState(uint64_t seed) {
    Gameplay().Seed(seed);
}
RandomStream& Random::Gameplay() {
    return Engine::Get().gameplayRandom();
}
RandomStream& Random::Cosmetic() {
    return Engine::Get().cosmeticRandom();
}

}  // namespace engine
