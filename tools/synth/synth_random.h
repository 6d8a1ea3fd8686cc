#pragma once

#include <cstdint>

namespace oravel {

// SplitMix64: tiny, fast and fully specified, so a seed gives the same images with any compiler or
// standard library (std:: distributions do not promise that).
class SynthRandom {
public:
    explicit SynthRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // [0, 1) with 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    bool chance(double probability) { return uniform() < probability; }
    // 0 to n - 1 (n > 0); the modulo bias is far below anything an image shows.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

private:
    std::uint64_t state_;
};

// Mixes a value into a seed so that related seeds (s, s + 1, ...) give unrelated streams.
inline std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t value) {
    SynthRandom r(seed ^ (value * 0xd1b54a32d192ed03ULL + 0x8cb92ba72f3d8dd7ULL));
    r.next();
    return r.next();
}

} // namespace oravel
