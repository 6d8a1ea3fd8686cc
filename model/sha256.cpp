/*
 * Computes SHA-256 digests. Sha256::add buffers input into 64-byte blocks and passes whole blocks
 * to compressBlocks, which uses the processor's SHA instructions when haveShaInstructions finds
 * them and the portable compress otherwise; both update the same eight-word state. Sha256::hex
 * pads the buffered rest with the message length, compresses the last one or two blocks and prints
 * the state in hexadecimal.
 */
#include "model/sha256.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace oravel {

namespace {

// The 64 round constants of SHA-256, one per round; the SHA-instruction path reads them four at a
// time from this array, so their order matters.
constexpr std::array<std::uint32_t, 64> kRound = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Hashes one 64-byte block into the state: its 16 big-endian words are stretched into a 64-word
// schedule, 64 rounds mix it into copies of the state, and the copies are added back modulo 2^32.
void compress(std::array<std::uint32_t, 8>& h, const std::uint8_t* block) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i)
        w[i] = std::uint32_t{block[4 * i]} << 24 | std::uint32_t{block[4 * i + 1]} << 16 |
               std::uint32_t{block[4 * i + 2]} << 8 | std::uint32_t{block[4 * i + 3]};
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // The eighth working variable is named k because h is already the state array.
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 =
            k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The processor's SHA instructions hash the delivered model (some 45 MB, read
// at every start) about eight times faster than the portable rounds; the digest
// is the same.
__attribute__((target("sha,sse4.1"))) void
compressWithShaInstructions(std::array<std::uint32_t, 8>& h, const std::uint8_t* data, std::size_t blocks) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as ABEF and CDGH.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0])), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4])), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);
    // The state before each block is kept so the block's result can be added onto it, as compress
    // does at its end.
    for (std::size_t block = 0; block < blocks; ++block, data += 64) {
        const __m128i savedAbef = state0;
        const __m128i savedCdgh = state1;
        __m128i m[4];
        // Sixteen groups of four rounds: the first four groups load the block's words, later ones
        // derive four new schedule words from the ring m, which holds the last sixteen.
        for (int g = 0; g < 16; ++g) {
            __m128i& words = m[g % 4];
            if (g < 4) {
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)),
                                         byteSwap);
            } else {
                const __m128i& previous = m[(g + 3) % 4];
                words = _mm_sha256msg1_epu32(words, m[(g + 1) % 4]);
                words = _mm_add_epi32(words, _mm_alignr_epi8(previous, m[(g + 2) % 4], 4));
                words = _mm_sha256msg2_epu32(words, previous);
            }
            // Each rnds2 call runs two rounds on two of the four word-plus-constant sums, so
            // message is shuffled before the second call to bring the other two into place.
            __m128i message =
                _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRound[4 * g])));
            state1 = _mm_sha256rnds2_epu32(state1, state0, message);
            message = _mm_shuffle_epi32(message, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, message);
        }
        state0 = _mm_add_epi32(state0, savedAbef);
        state1 = _mm_add_epi32(state1, savedCdgh);
    }
    tmp = _mm_shuffle_epi32(state0, 0x1B);
    state1 = _mm_shuffle_epi32(state1, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), _mm_blend_epi16(tmp, state1, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), _mm_alignr_epi8(state1, tmp, 8));
}

// Checked once per process through the static; both the SSE4.1 bit of leaf 1 and the SHA bit of
// leaf 7 are needed, matching the target attribute above.
bool haveShaInstructions() {
    static const bool have = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_SSE4_1))
            return false;
        return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_SHA);
    }();
    return have;
}
#endif

// blocks may be zero, as add passes when fewer than 64 bytes remain; the choice of path changes
// speed, not the digest.
void compressBlocks(std::array<std::uint32_t, 8>& h, const std::uint8_t* data, std::size_t blocks) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (haveShaInstructions()) {
        compressWithShaInstructions(h, data, blocks);
        return;
    }
#endif
    for (std::size_t i = 0; i < blocks; ++i)
        compress(h, data + 64 * i);
}

} // namespace

// Counts every byte for the final length first, then tops up a partial block; for example 50 bytes
// pending and 100 added: 14 complete the pending block, one whole block of the remaining 86 is
// hashed in place and 22 are kept.
void Sha256::add(std::span<const std::uint8_t> bytes) {
    total_ += bytes.size();
    if (pendingSize_ > 0) {
        const std::size_t take = std::min(bytes.size(), pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, bytes.data(), take);
        pendingSize_ += take;
        bytes = bytes.subspan(take);
        if (pendingSize_ < pending_.size())
            return;
        compressBlocks(state_, pending_.data(), 1);
        pendingSize_ = 0;
    }
    const std::size_t whole = bytes.size() / 64;
    compressBlocks(state_, bytes.data(), whole);
    pendingSize_ = bytes.size() - whole * 64;
    if (pendingSize_ > 0)
        std::memcpy(pending_.data(), bytes.data() + whole * 64, pendingSize_);
}

std::string Sha256::hex() {
    // The rest, a one bit, zeros and the length in bits fill one or two last blocks.
    std::array<std::uint8_t, 128> tail{};
    std::memcpy(tail.data(), pending_.data(), pendingSize_);
    tail[pendingSize_] = 0x80;
    // The 0x80 byte and eight length bytes must follow the rest: up to 55 pending bytes fit in one
    // block, 56 to 63 need a second; with 60 pending, 0x80 sits at 60 and the length in bytes 120
    // to 127.
    const std::size_t tailSize = pendingSize_ < 56 ? 64 : 128;
    // The bit count of everything added, written big-endian into the last eight bytes; for 3 bytes
    // it is 24, in tail[tailSize - 1].
    const std::uint64_t bits = total_ * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    compressBlocks(state_, tail.data(), tailSize / 64);
    pendingSize_ = 0;
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (const std::uint32_t word : state_)
        for (int shift = 28; shift >= 0; shift -= 4)
            out += kDigits[(word >> shift) & 0xF];
    return out;
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
    Sha256 digest;
    digest.add(bytes);
    return digest.hex();
}

} // namespace oravel
