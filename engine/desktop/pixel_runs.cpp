/*
 * Draws ARGB8888 pictures and plain fills into a frame, doing per-pixel arithmetic just where
 * pixels are partly see-through. PixelRuns::Build scans a picture once and notes where its opaque
 * and see-through stretches lie; Blit and BlitResampled then walk those stretches row by row,
 * copying the first kind and passing the second to BlendRow. The runs hold positions and no
 * pixels, so a draw must be given the same unchanged picture that Build saw. BlendRow works in
 * vector steps and ends with BlendPixel, the reference formula that CheckOwnBlend holds against
 * SDL's own blit.
 */
#include "engine/desktop/pixel_runs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/desktop/sdl_library.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

// SDL mixes each colour channel as (s * a >> 8) + (d * (255 - a) >> 8), and the alpha as a channel
// whose source weight is 255: (a * 255 >> 8) + (dA * (255 - a) >> 8). No channel can carry into the
// next: each sum stays below 256.
uint32_t BlendPixel(uint32_t src, uint32_t dst) {
    // For example 0x80ff0000 over 0xff0000ff: a is 128 and inv 127, the source part is 0x7f7f0000,
    // the kept part 0x7e00007e, and the sum 0xfd7f007e. Both shifts round down, so the alpha ends
    // at 253 even over an opaque pixel.
    const uint32_t a = src >> 24, inv = 255 - a;
    // Red and blue share one multiplication, as a product of two bytes fits the 16 bits each has
    // to itself. The mask after the shift removes the low bits of the red product, which would
    // otherwise land in green.
    const uint32_t s = (((a * 255) >> 8) << 24) | ((((src & 0x00ff00ffu) * a) >> 8) & 0x00ff00ffu) |
                       ((((src & 0x0000ff00u) * a) >> 8) & 0x0000ff00u);
    // Alpha and green are moved down a byte before the multiplication, so the high bytes of their
    // products already lie in the right places and need no shift back.
    const uint32_t d = ((((dst & 0x00ff00ffu) * inv) >> 8) & 0x00ff00ffu) |
                       ((((dst >> 8) & 0x00ff00ffu) * inv) & 0xff00ff00u);
    return s + d;
}

namespace {

#if defined(__x86_64__)
// Eight pixels a step where the processor has AVX2: the same lanes, twice as wide.
__attribute__((target("avx2"))) inline __m256i MixAvx2(__m256i s, __m256i d) {
    // Lanes run B G R A from the low end. This mask keeps the pixel's alpha as the weight of the
    // three colours and clears the alpha lane, where alpha255 puts 255 instead.
    const __m256i rgb = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i alpha255 = _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
    // Selector 0xff copies lane 3, the alpha, over the four lanes of each pixel.
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xff), 0xff);
    const __m256i weight = _mm256_or_si256(_mm256_and_si256(a, rgb), alpha255);
    // The largest product, 255 * 255 = 65025, fits an unsigned 16-bit lane, so the low half from
    // mullo is the whole product. The shift must be the logical one, or large products would count
    // as negative.
    return _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(s, weight), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(255), a)), 8));
}

// Returns how many pixels were done, a multiple of 8, and leaves the rest to the caller: 16 of 20.
// It may run only after HasAvx2 has said yes, since the target attribute lets it use instructions
// that other processors lack.
__attribute__((target("avx2"))) int BlendRowAvx2(const uint32_t* src, uint32_t* dst, int n) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        // Unpacking and packing both work within each 128-bit half, so lo holds pixels 0, 1, 4, 5
        // and hi 2, 3, 6, 7, and the pack puts them back in order. The sums stay below 256, so
        // nothing saturates.
        const __m256i lo = MixAvx2(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero));
        const __m256i hi = MixAvx2(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

bool HasAvx2() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}
#endif

}  // namespace

// The loops share the index i, each going on where the one before stopped. With AVX2, 15 pixels
// are done as 8, then 4, then 3 single ones.
void BlendRow(const uint32_t* src, uint32_t* dst, int n) {
    int i = 0;
#if defined(__x86_64__)
    if (n >= 8 && HasAvx2()) i = BlendRowAvx2(src, dst, n);
#endif
#if defined(__SSE2__)
    // Two pixels a register in 16-bit lanes (B G R A), four a step.
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i rgb = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    // The same lane arithmetic as MixAvx2, so a pixel's result does not depend on which loop
    // reaches it.
    auto mix = [&](__m128i s, __m128i d) {
        const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        const __m128i weight = _mm_or_si128(_mm_and_si128(a, rgb), alpha255);
        return _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(s, weight), 8),
                             _mm_srli_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(k255, a)), 8));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo = mix(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero));
        const __m128i hi = mix(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < n; ++i)
        dst[i] = BlendPixel(src[i], dst[i]);
}

namespace {

bool CheckOwnBlend() {
    // Every alpha (a column each) over rows of colours that sweep all channel values.
    constexpr int kW = 256, kH = 64;
    SDL_Surface* src = Sdl().CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* dst = Sdl().CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    bool same = src && dst;
    std::vector<uint32_t> before(static_cast<size_t>(kW) * kH);
    if (same) {
        for (int y = 0; y < kH; ++y) {
            // An SDL pitch counts bytes, so the row is found on a byte pointer; the pitch of
            // ArgbPixels counts pixels.
            auto* s = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch);
            auto* d = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
            for (int x = 0; x < kW; ++x) {
                const uint32_t v = static_cast<uint32_t>(x * 7 + y * 131);
                // The factors are odd, so along a row of 256 pixels each colour channel takes
                // every value once. For x = 1, y = 0, v is 7 and the channels are 21, 52 and 178;
                // the destination gets their complements 234, 203 and 77.
                const uint32_t c = ((v * 3) & 255) << 16 | ((v * 5 + 17) & 255) << 8 | ((v * 11 + 101) & 255);
                s[x] = static_cast<uint32_t>(x) << 24 | c;
                d[x] = static_cast<uint32_t>((y * 4) & 255) << 24 | (~c & 0xffffffu);
                // The blit overwrites the destination, so its old pixels are kept to work out the
                // expected ones.
                before[static_cast<size_t>(y * kW + x)] = d[x];
            }
        }
        Sdl().SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
        same = Sdl().BlitSurface(src, nullptr, dst, nullptr) == 0;
    }
    for (int y = 0; same && y < kH; ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(src->pixels) + y * src->pitch);
        auto* d = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(dst->pixels) + y * dst->pitch);
        for (int x = 0; x < kW; ++x) {
            const uint32_t was = before[static_cast<size_t>(y * kW + x)];
            // Alpha 0 must leave the pixel and 255 must copy it, which is how the runs treat them.
            // BlendPixel would give neither: at alpha 255 a channel of 200 becomes 200 * 255 >> 8
            // = 199.
            const uint32_t want = x == 0 ? was : x == 255 ? s[x] : BlendPixel(s[x], was);
            if (d[x] != want) same = false;
        }
    }
    if (src) Sdl().FreeSurface(src);
    if (dst) Sdl().FreeSurface(dst);
    return same;
}

}  // namespace

bool OwnBlendMatchesSdl() {
    static const bool same = CheckOwnBlend();
    return same;
}

PixelRect Intersect(const PixelRect& r, const PixelRect& clip) {
    const int x0 = std::max(r.x, clip.x), y0 = std::max(r.y, clip.y);
    const int x1 = std::min(r.x + r.w, clip.x + clip.w), y1 = std::min(r.y + r.h, clip.y + clip.h);
    // Right and bottom edges are exclusive, so rectangles that merely touch share nothing. {-3, 0,
    // 10, 5} in {0, 0, 100, 100} gives {0, 0, 7, 5}.
    if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
    return {x0, y0, x1 - x0, y1 - y0};
}

// A row with alphas 0, 0, 255, 255, 128 becomes the runs {2, 2} and {4, -1}. Clear pixels get no
// run but make the picture count as not opaque. Runs are stored by rising x, which both draws
// depend on.
void PixelRuns::Build(const ArgbPixels& picture) {
    rowStart_.clear();
    runs_.clear();
    opaque_ = true;
    rowStart_.reserve(static_cast<size_t>(picture.height) + 1);
    for (int y = 0; y < picture.height; ++y) {
        rowStart_.push_back(static_cast<uint32_t>(runs_.size()));
        const uint32_t* row = picture.pixels + static_cast<ptrdiff_t>(y) * picture.pitch;
        int x = 0;
        while (x < picture.width) {
            const uint32_t a = row[x] >> 24;
            int end = x + 1;
            if (a == 0) {
                while (end < picture.width && (row[end] >> 24) == 0)
                    ++end;
                opaque_ = false;
            } else if (a == 255) {
                while (end < picture.width && (row[end] >> 24) == 255)
                    ++end;
                runs_.push_back({x, end - x});
            } else {
                // Differing alphas may share a run, as BlendRow reads the alpha of each pixel;
                // just 0 and 255 end it.
                while (end < picture.width && (row[end] >> 24) != 0 && (row[end] >> 24) != 255)
                    ++end;
                runs_.push_back({x, x - end});
                opaque_ = false;
            }
            x = end;
        }
    }
    // The extra entry closes the last row, so the runs of row y are those from rowStart_[y] up to
    // rowStart_[y + 1], an empty range for a row that is wholly clear.
    rowStart_.push_back(static_cast<uint32_t>(runs_.size()));
    rowStart_.shrink_to_fit();
    runs_.shrink_to_fit();
}

void PixelRuns::Blit(const ArgbPixels& picture, PixelRect src, ArgbPixels& to, int x, int y, PixelRect clip,
                     bool flipX, bool flipY) const {
    // The clip is applied to the target alone. `src` must itself lie inside the picture, as rows
    // and runs are looked up from it unchecked.
    const PixelRect dst = Intersect({x, y, src.w, src.h}, clip);
    if (dst.w <= 0 || dst.h <= 0) return;
    // The shown columns i (0 .. src.w) come from the picture's src.x + i, or mirrored src.x + src.w - 1 - i.
    const int i0 = dst.x - x, i1 = i0 + dst.w;
    // With src.x 10, src.w 8, x 100 and a clip showing columns 102 to 104, i0 is 2 and i1 is 5:
    // the source columns are 12 to 14, or 13 to 15 when mirrored.
    const int sx0 = flipX ? src.x + src.w - i1 : src.x + i0;
    const int sx1 = flipX ? src.x + src.w - i0 : src.x + i1;
    std::vector<uint32_t> mirrored(flipX ? static_cast<size_t>(dst.w) : 0);
    for (int dy = dst.y; dy < dst.y + dst.h; ++dy) {
        const int j = dy - y;
        const int sy = src.y + (flipY ? src.h - 1 - j : j);
        const uint32_t* from = picture.pixels + static_cast<ptrdiff_t>(sy) * picture.pitch;
        uint32_t* into = to.pixels + static_cast<ptrdiff_t>(dy) * to.pitch;
        for (uint32_t r = rowStart_[static_cast<size_t>(sy)]; r < rowStart_[static_cast<size_t>(sy) + 1];
             ++r) {
            const Run& run = runs_[r];
            const int length = run.length < 0 ? -run.length : run.length;
            const int r0 = std::max(run.x, sx0), r1 = std::min(run.x + length, sx1);
            if (r0 >= r1) {
                // Runs go left to right, so once one starts past the shown part the rest of the
                // row is done; a run that ends before it is merely skipped.
                if (run.x >= sx1) break;
                continue;
            }
            const int n = r1 - r0;
            if (!flipX) {
                uint32_t* out = into + x + (r0 - src.x);
                if (run.length > 0)
                    std::memcpy(out, from + r0, static_cast<size_t>(n) * sizeof(uint32_t));
                else
                    BlendRow(from + r0, out, n);
                continue;
            }
            // Mirrored, the run's last shown pixel lands first. In the example above, columns 13
            // and 14 give r1 = 15 and start at 100 + 10 + 8 - 15 = 103.
            uint32_t* out = into + x + (src.x + src.w - r1);
            if (run.length > 0) {
                std::reverse_copy(from + r0, from + r1, out);
            } else {
                // BlendRow reads its source forwards, so the pixels are turned round in a scratch
                // row first. It is dst.w long, and a clipped run is no longer than that.
                for (int i = 0; i < n; ++i)
                    mirrored[static_cast<size_t>(i)] = from[r1 - 1 - i];
                BlendRow(mirrored.data(), out, n);
            }
        }
    }
}

void PixelRuns::BlitResampled(const ArgbPixels& picture, int outW, int outH, PixelRect src, ArgbPixels& to,
                              int x, int y, PixelRect clip, bool flipX, bool flipY) const {
    // `src` is measured in the outW x outH copy here, not in the picture, and must lie inside that
    // copy for the columns and rows below to stay in the picture.
    const PixelRect dst = Intersect({x, y, src.w, src.h}, clip);
    if (dst.w <= 0 || dst.h <= 0 || outW <= 0 || outH <= 0) return;
    const int n = dst.w;
    // The picture's column under each shown column: rising from left to right, or falling when flipped.
    std::vector<int> columns(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const int i = dst.x - x + k;
        const int c = src.x + (flipX ? src.w - 1 - i : i);
        // The centre c + 1/2 is scaled with both sides doubled to stay in whole numbers. A width
        // of 10 shown at 4 picks columns 10/8, 30/8, 50/8 and 70/8, that is 1, 3, 6 and 8. The
        // 64-bit product keeps large sizes from overflowing.
        columns[static_cast<size_t>(k)] =
            static_cast<int>((int64_t{2} * c + 1) * picture.width / (int64_t{2} * outW));
    }
    std::vector<uint32_t> mixed(static_cast<size_t>(n));
    for (int dy = dst.y; dy < dst.y + dst.h; ++dy) {
        const int j = dy - y;
        const int r = src.y + (flipY ? src.h - 1 - j : j);
        const int sy = static_cast<int>((int64_t{2} * r + 1) * picture.height / (int64_t{2} * outH));
        const uint32_t* from = picture.pixels + static_cast<ptrdiff_t>(sy) * picture.pitch;
        uint32_t* into = to.pixels + static_cast<ptrdiff_t>(dy) * to.pitch + dst.x;
        const uint32_t first = rowStart_[static_cast<size_t>(sy)],
                       last = rowStart_[static_cast<size_t>(sy) + 1];
        // The shown columns meet the row's runs in order: left to right, or right to left when flipped.
        int k = 0;
        for (uint32_t at = 0; at < last - first && k < n; ++at) {
            // Flipped, the columns fall as k rises, so the runs are taken from the row's last to
            // its first and k need not go back.
            const Run& run = runs_[flipX ? last - 1 - at : first + at];
            const int x0 = run.x, x1 = run.x + (run.length < 0 ? -run.length : run.length);
            auto before = [&](int c) { return flipX ? c >= x1 : c < x0; };
            auto inside = [&](int c) { return c >= x0 && c < x1; };
            // Columns passed over here lie on clear pixels, so the frame keeps what it had there.
            while (k < n && before(columns[static_cast<size_t>(k)]))
                ++k;
            const int k0 = k;
            while (k < n && inside(columns[static_cast<size_t>(k)]))
                ++k;
            // When shrinking, a narrow run may fall between two sampled columns and have nothing
            // to draw.
            if (k == k0) continue;
            // Opaque pixels go straight to the frame. See-through ones are gathered side by side
            // first, because BlendRow needs neighbouring source pixels; both buffers use the index
            // k, so the offsets agree.
            uint32_t* out = run.length > 0 ? into : mixed.data();
            for (int i = k0; i < k; ++i)
                out[i] = from[columns[static_cast<size_t>(i)]];
            if (run.length < 0) BlendRow(mixed.data() + k0, into + k0, k - k0);
        }
    }
}

void FillPixels(ArgbPixels& to, PixelRect rect, PixelRect clip, uint32_t pixel) {
    const PixelRect r = Intersect(rect, clip);
    const uint32_t a = pixel >> 24;
    // A clear pixel has to stop here: mixing with alpha 0 would still round the frame's channels
    // down.
    if (r.w <= 0 || r.h <= 0 || a == 0) return;
    // One row of the colour serves as BlendRow's source for each line of the rectangle; an opaque
    // fill does not read it, so it stays empty.
    const std::vector<uint32_t> row(a == 255 ? 0 : static_cast<size_t>(r.w), pixel);
    for (int y = r.y; y < r.y + r.h; ++y) {
        uint32_t* into = to.pixels + static_cast<ptrdiff_t>(y) * to.pitch + r.x;
        if (a == 255)
            std::fill(into, into + r.w, pixel);
        else
            BlendRow(row.data(), into, r.w);
    }
}

}  // namespace engine
