#pragma once
// Seeded random numbers of our own algorithm (PCG32), so sequences never change with a library version.
// Gameplay draws use Random; draws that change nothing the game keeps use Random::Cosmetic().
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual uint32_t NextU32() = 0;
};

class Pcg32 final : public RandomSource {
  public:
    explicit Pcg32(uint64_t seed = 0x853c49e6748fea9bULL, uint64_t stream = 0xda3e39cb94b95bdbULL);
    void Seed(uint64_t seed, uint64_t stream = 0xda3e39cb94b95bdbULL);
    uint32_t NextU32() override;

  private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

// A source that returns the given raw values in order, for tests; running out is a test error.
class ScriptedRandom final : public RandomSource {
  public:
    explicit ScriptedRandom(std::vector<uint32_t> values) : values_(std::move(values)) {}
    uint32_t NextU32() override;
    size_t remaining() const { return values_.size() - next_; }

  private:
    std::vector<uint32_t> values_;
    size_t next_ = 0;
};

class RandomStream {
  public:
    explicit RandomStream(uint64_t seed, uint64_t stream);
    void Seed(uint64_t seed);
    // Replaces the generator (a scripted source in tests); null puts the seeded generator back.
    void SetSource(std::unique_ptr<RandomSource> source);

    uint32_t NextU32();
    // a <= n < b; a when b <= a.
    int Range(int a, int b);
    // a <= x <= b, both ends reachable.
    float Range(float a, float b);
    // 0 <= x <= 1.
    float value();

    // The mappings from one raw draw, shared with tests.
    static int MapRange(uint32_t raw, int a, int b);
    static float MapUnit(uint32_t raw);

  private:
    uint64_t stream_;
    Pcg32 pcg_;
    std::unique_ptr<RandomSource> override_;
};

// The static surface over the current engine's gameplay stream.
class Random {
  public:
    static int Range(int a, int b);
    static float Range(float a, float b);
    static float value();
    static void InitState(uint64_t seed);
    static RandomStream& Gameplay();
    static RandomStream& Cosmetic();
};

}  // namespace engine
