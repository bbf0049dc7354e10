#include "engine/desktop/software_renderer.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/desktop/fill_geometry.h"
#include "engine/desktop/pixel_runs.h"
#include "engine/desktop/sdl_library.h"
#include "engine/desktop/sprite_styles.h"
#include "engine/desktop/text_layout.h"
#include "engine/render/png.h"

namespace engine {

namespace {

// Cached pictures made for one frame (texts, placeholders) go when unused for this many frames.
constexpr uint64_t kKeepFrames = 120;
// A placeholder keeps its pictures while it is drawn at all, so a tween that comes back to a size finds
// it; a picture unused this long goes all the same.
constexpr uint64_t kKeepPictureFrames = 16 * kKeepFrames;
// Copies at the exact sizes drawn kept per placeholder: enough for the same tile drawn at a few sizes.
constexpr size_t kDrawnSizes = 8;
constexpr int kMaxPlaceholderSide = 2048;  // larger ones are scaled up
constexpr int kMaxFontSize = 512;
// A kept picture this large goes as soon as a frame does not draw it (181 x 181 pixels): a window growing
// in leaves one at each size it passed, while the board's tiles, which a tween takes back and forth
// through their sizes, stay below it.
constexpr size_t kLargePictureBytes = size_t{128} << 10;
// Rows of a band a large plain polygon is drawn in.
constexpr int kPolygonBand = 32;

// Placeholder pictures are made at sides on a grid of eight steps an octave (every side up to 16 pixels)
// and copied to the size drawn, scaled at most 4.5 % either way. A tween that changes a tile's size every
// frame then makes a handful of pictures once instead of one a frame; the copy is a plain per-pixel pick,
// and it keeps SDL's blits unscaled, which are several times faster than its scaled ones. The label is
// baked in at the grid size and scaled with the shape, which keeps it legible and lets it follow the
// shape's tint, flip, turn, fill and clip; written on top, it would have to copy each of those.
constexpr int kGridStart = 16;
constexpr int kGridSteps = 57;  // 16 * 2^(56/8) = 2048
constexpr std::array<int, kGridSteps> kGrid = [] {
    std::array<int, kGridSteps> g{};
    double side = kGridStart;
    for (int i = 0; i < kGridSteps; ++i) {
        g[static_cast<size_t>(i)] = static_cast<int>(side + 0.5);
        side *= 1.0905077326652577;  // 2^(1/8)
    }
    return g;
}();
static_assert(kGrid[kGridSteps - 1] == kMaxPlaceholderSide);

// The grid side nearest to `px` (1 .. kMaxPlaceholderSide) by ratio.
int GridSide(int px) {
    if (px <= kGridStart) return px;
    const int* hi = std::lower_bound(kGrid.begin(), kGrid.end(), px);
    if (*hi == px) return px;
    const int lo = *(hi - 1);
    return int64_t{px} * px < int64_t{lo} * *hi ? lo : *hi;
}

uint8_t ToByte(float v) {
    return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_Color ToSdl(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

// Whole pixels of a coordinate, kept in a range where every later sum stays an int.
int Pixels(float v) {
    return static_cast<int>(std::lround(std::clamp(v, -1.0e7f, 1.0e7f)));
}

// A command with a NaN, an infinity or a place a million pixels away is skipped: the model holds a bad
// number, and SDL's integer rectangles would overflow on it.
bool Sane(const DrawCommand& c) {
    for (float v : {c.rect.x, c.rect.y, c.rect.width, c.rect.height, c.pivot.x, c.pivot.y, c.clip.x, c.clip.y,
                    c.clip.width, c.clip.height})
        if (!(std::fabs(v) <= 1.0e6f)) return false;
    return std::isfinite(c.rotationDeg);
}

// A name that stays inside data/sprites: no absolute paths, no "..", no backslashes.
bool SafeSpriteName(const std::string& name) {
    if (name.empty() || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    std::filesystem::path p(name);
    if (p.is_absolute() || p.has_root_name() || p.has_root_directory()) return false;
    for (const auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

struct TextureDeleter {
    void operator()(SDL_Texture* t) const {
        if (t) Sdl().DestroyTexture(t);
    }
};
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const {
        if (s) Sdl().FreeSurface(s);
    }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Signed distance (pixels, negative inside) from a point relative to the centre to the shape.
float ShapeDistance(PlaceholderShape shape, float x, float y, float hx, float hy, float radius) {
    x = std::fabs(x);
    y = std::fabs(y);
    if (shape == PlaceholderShape::Circle) {
        float k = std::sqrt((x / hx) * (x / hx) + (y / hy) * (y / hy));
        return (k - 1.0f) * std::min(hx, hy);
    }
    float r = shape == PlaceholderShape::RoundRect ? std::min(radius, std::min(hx, hy)) : 0.0f;
    float qx = x - (hx - r), qy = y - (hy - r);
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

}  // namespace

struct SoftwareRenderer::Impl {
    SoftwareRendererConfig config;
    SpriteStyles styles;
    // The game's styles of the list being drawn, and the version the pictures were made from.
    const RuntimeStyles* runtimeStyles = nullptr;
    uint64_t runtimeVersion = 0;
    std::unordered_map<std::string, const SpriteStyle*> styleOf;  // by sprite name, looked up once
    SDL_Surface* target = nullptr;
    SDL_Renderer* sdl = nullptr;
    int width = 0, height = 0;
    uint64_t frames = 0;
    uint64_t picturesMade = 0;
    size_t keptBytes = 0;
    bool drawingStarted = false;
    bool ttfReady = false;
    bool ownBlits = false;      // pictures drawn by the own blit where it gives SDL's pixels
    PixelRect clipNow;          // the clip SDL draws in, in the frame's pixels
    bool clearPending = false;  // the own blits' clear of the frame, not yet done
    uint32_t clearPixel = 0;

    // Fonts: 0 Latin, 1 Hangul; each opened once and set to the pixel size a text is measured or written
    // at (a font opened per size would hold the file's tables once a size). Line skips by size.
    TTF_Font* fonts[2] = {nullptr, nullptr};
    int fontSize[2] = {0, 0};
    bool fontMissing[2] = {false, false};
    std::map<std::pair<int, int>, int> lineSkips;

    // A picture kept for quads and texts: its pixels live once, in its SDL texture (the software
    // renderer's textures are plain pixels, which a lock hands out as they are), with the runs the own
    // blit draws it by.
    struct Kept {
        TexturePtr texture;
        int w = 0, h = 0;
        bool opaque = false;
        bool dropped = false;  // let go to keep within the budget
        PixelRuns runs;
        size_t Bytes() const {
            return texture ? static_cast<size_t>(w) * static_cast<size_t>(h) * 4 + runs.bytes() : 0;
        }
    };
    // What a quad draws: a kept picture, or for a placeholder of one colour just that pixel.
    struct Picture {
        const Kept* kept = nullptr;
        bool tinted = false;     // the command's colour is already in the pixels
        bool solid = false;      // no picture: every pixel would be `pixel`, at w x h
        bool resampled = false;  // `kept` drawn at w x h, copied on the way
        uint32_t pixel = 0;
        int w = 0, h = 0;
        // What SDL can draw: neither a pixel nor a picture of another size.
        SDL_Texture* texture() const { return kept && !resampled ? kept->texture.get() : nullptr; }
        bool ownOnly() const { return solid || resampled; }
    };
    struct Cached {
        Kept picture;
        uint64_t lastUsed = 0;
    };
    struct Sprite {
        Kept picture;  // no texture: no picture for the name
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, Sprite> sprites;
    struct Runtime {
        Kept picture;
        uint64_t version = 0;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<uint64_t, Runtime> runtime;  // by texture instance id
    // A placeholder's pictures for one sprite name and label: made at grid sizes, tinted, and copied to
    // the sizes drawn. SDL's tinting blit is several times slower than its plain one, so placeholders, the
    // commonest quads, are tinted once into a copy kept per colour.
    struct Sized {
        uint32_t size = 0;  // w << 16 | h
        SDL_Color tint{255, 255, 255, 255};
        Cached picture;
        bool Is(uint32_t s, SDL_Color t) const {
            return size == s && tint.r == t.r && tint.g == t.g && tint.b == t.b && tint.a == t.a;
        }
    };
    struct Placeholders {
        std::vector<Sized> grid;   // untinted and tinted, at grid sizes
        std::vector<Sized> drawn;  // at the sizes drawn, the last kDrawnSizes used
        uint64_t lastUsed = 0;
        uint64_t lastCopied = 0;  // the frame of the last copy at a drawn size
    };
    std::unordered_map<std::string, Placeholders> placeholders;
    std::unordered_map<std::string, Cached> runs;  // rendered glyph runs
    struct Layout {
        std::vector<TextLine> lines;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, Layout> layouts;

    explicit Impl(SoftwareRendererConfig c) : config(std::move(c)) {
#if defined(__GLIBC__)
        // Large pictures and SDL's scratch pictures come and go in blocks of megabytes. glibc's allocator
        // raises its threshold for mapping a block of its own to each such block freed, after which the
        // next ones come from the heap, where what is freed stays resident; a fixed threshold hands each
        // back when freed (smaller blocks stay on the heap, where they are quick to take again).
        mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    }

    // SDL, its fonts and the placeholders' styles start with the first frame drawn: a run that draws none
    // never loads them.
    void StartDrawing() {
        if (drawingStarted) return;
        drawingStarted = true;
        if (!config.contentDir.empty()) styles.Load(config.contentDir / "styles.json");
        ownBlits = config.ownBlits && OwnBlendMatchesSdl();
        if (Ttf().Init() == 0)
            ttfReady = true;
        else
            Log::Warning(std::string("text: SDL_ttf cannot start (") + Sdl().GetError() +
                         "); texts are skipped");
    }

    ~Impl() {
        DropTarget();
        for (TTF_Font*& font : fonts) {
            if (font) Ttf().CloseFont(font);
            font = nullptr;
        }
        if (ttfReady) Ttf().Quit();
    }

    void DropCaches() {
        sprites.clear();
        runtime.clear();
        placeholders.clear();
        styleOf.clear();
        runs.clear();
    }

    // The game's style of the name, else the file's.
    const SpriteStyle& StyleOf(const std::string& name) {
        auto it = styleOf.find(name);
        if (it == styleOf.end()) {
            const SpriteStyle* style = &styles.Find(name);
            if (runtimeStyles)
                if (auto own = runtimeStyles->byName.find(name); own != runtimeStyles->byName.end())
                    style = &own->second;
            it = styleOf.emplace(name, style).first;
        }
        return *it->second;
    }

    // Pictures made from styles the game has changed since are made anew.
    void UseStyles(const RuntimeStyles* own) {
        const uint64_t version = own ? own->version : 0;
        if (own == runtimeStyles && version == runtimeVersion) return;
        placeholders.clear();
        styleOf.clear();
        runtimeStyles = own;
        runtimeVersion = version;
    }

    void DropTarget() {
        DropCaches();
        if (sdl) Sdl().DestroyRenderer(sdl);
        if (target) Sdl().FreeSurface(target);
        sdl = nullptr;
        target = nullptr;
        width = height = 0;
    }

    bool EnsureTarget(int w, int h) {
        if (target && w == width && h == height) return true;
        DropTarget();
        if (w <= 0 || h <= 0) return false;
        target = Sdl().CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!target)
            throw std::runtime_error(std::string("renderer: cannot make the frame: ") + Sdl().GetError());
        sdl = Sdl().CreateSoftwareRenderer(target);
        if (!sdl) {
            Sdl().FreeSurface(target);
            target = nullptr;
            throw std::runtime_error(std::string("renderer: cannot start: ") + Sdl().GetError());
        }
        Sdl().SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        width = w;
        height = h;
        return true;
    }

    // Nearest sampling set on each texture: the scale-quality hint is process-wide and the window sets it.
    static void Prepare(SDL_Texture* t) {
        Sdl().SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        Sdl().SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }

    // A picture of w x h, its pixels to be written through PixelsOf and then Seal.
    bool NewKept(Kept& k, int w, int h) {
        k = Kept{};
        k.texture.reset(
            Sdl().CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h));
        if (!k.texture) return false;
        Prepare(k.texture.get());
        k.w = w;
        k.h = h;
        return true;
    }

    // The pixels of a kept picture, to read or write. The software renderer's lock hands out the
    // texture's own pixels and its unlock does nothing, so they stay valid while the texture lives.
    static ArgbPixels PixelsOf(const Kept& k) {
        void* p = nullptr;
        int pitch = 0;
        if (!k.texture || Sdl().LockTexture(k.texture.get(), nullptr, &p, &pitch) != 0) return {};
        Sdl().UnlockTexture(k.texture.get());
        return {static_cast<uint32_t*>(p), k.w, k.h, pitch / 4};
    }

    // SDL's view of pixels, for SDL's blits into them.
    static SurfacePtr SurfaceOf(const ArgbPixels& px) {
        return SurfacePtr(Sdl().CreateRGBSurfaceWithFormatFrom(px.pixels, px.width, px.height, 32,
                                                               px.pitch * 4, SDL_PIXELFORMAT_ARGB8888));
    }

    // The runs of a picture whose pixels are written.
    static void Seal(Kept& k) {
        const ArgbPixels px = PixelsOf(k);
        if (!px.pixels) {
            k = Kept{};
            return;
        }
        k.runs.Build(px);
        k.opaque = k.runs.opaque();
    }

    void KeptFromSurface(Kept& k, SDL_Surface* s) {
        if (!NewKept(k, s->w, s->h)) return;
        const ArgbPixels px = PixelsOf(k);
        if (!px.pixels || Sdl().ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch,
                                              SDL_PIXELFORMAT_ARGB8888, px.pixels, px.pitch * 4) != 0) {
            k = Kept{};
            return;
        }
        Seal(k);
    }

    // RGBA rows (top first) into an ARGB picture, the format the frame blits fastest.
    void KeptFromRgba(Kept& k, const uint8_t* rgba, int w, int h) {
        if (!k.texture || k.w != w || k.h != h)
            if (!NewKept(k, w, h)) return;
        const ArgbPixels px = PixelsOf(k);
        if (!px.pixels) {
            k = Kept{};
            return;
        }
        Sdl().ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, rgba, w * 4, SDL_PIXELFORMAT_ARGB8888, px.pixels,
                            px.pitch * 4);
        Seal(k);
    }

    // ---- fonts and texts

    // The font, opened at `size` the first time; false when it cannot be.
    bool HasFont(int which, int size) {
        if (!ttfReady || fontMissing[which]) return false;
        if (fonts[which]) return true;
        size = std::clamp(size, 1, kMaxFontSize);
        const std::filesystem::path& file = which == 1 ? config.hangulFont : config.latinFont;
        fonts[which] = Ttf().OpenFont(file.string().c_str(), size);
        if (!fonts[which]) {
            fontMissing[which] = true;
            Log::Warning("text: cannot open the font " + file.string() + " (" + Sdl().GetError() +
                         "); texts that need it are skipped");
            return false;
        }
        fontSize[which] = size;
        return true;
    }

    // The font at `size`, for the next measure or text written; null when there is none.
    TTF_Font* Font(int which, int size) {
        size = std::clamp(size, 1, kMaxFontSize);
        if (!HasFont(which, size)) return nullptr;
        if (fontSize[which] != size) {
            if (Ttf().SetFontSize(fonts[which], size) != 0) return nullptr;
            fontSize[which] = size;
        }
        return fonts[which];
    }

    int LineSkip(int which, int size) {
        const auto key = std::make_pair(which, size);
        if (auto it = lineSkips.find(key); it != lineSkips.end()) return it->second;
        TTF_Font* font = Font(which, size);
        const int skip = font ? Ttf().FontLineSkip(font) : 0;
        if (font) lineSkips.emplace(key, skip);
        return skip;
    }

    Cached* Run(int which, int size, const std::string& text, Color color) {
        SDL_Color c = ToSdl(color);
        std::string key = std::to_string(which) + ':' + std::to_string(size) + ':' + std::to_string(c.r) +
                          ',' + std::to_string(c.g) + ',' + std::to_string(c.b) + ':' + text;
        auto it = runs.find(key);
        if (it == runs.end()) {
            Cached entry;
            TTF_Font* font = Font(which, size);
            SurfacePtr s(font ? Ttf().RenderUTF8_Blended(font, text.c_str(), {c.r, c.g, c.b, 255}) : nullptr);
            if (s) KeptFromSurface(entry.picture, s.get());
            it = runs.emplace(std::move(key), std::move(entry)).first;
        }
        it->second.lastUsed = frames;
        return it->second.picture.texture ? &it->second : nullptr;
    }

    const std::vector<TextLine>& LayoutOf(int which, int size, const DrawCommand& cmd, int maxWidth) {
        SDL_Color c = ToSdl(cmd.color);
        std::string key = std::to_string(which) + ':' + std::to_string(size) + ':' +
                          std::to_string(maxWidth) + ':' + std::to_string(c.r) + ',' + std::to_string(c.g) +
                          ',' + std::to_string(c.b) + ',' + std::to_string(c.a) + ':' + cmd.text;
        auto it = layouts.find(key);
        if (it == layouts.end()) {
            auto measure = [this, which, size](std::string_view s) {
                int w = 0, h = 0;
                std::string str(s);
                TTF_Font* font = str.empty() ? nullptr : Font(which, size);
                if (!font || Ttf().SizeUTF8(font, str.c_str(), &w, &h) != 0) return 0;
                return w;
            };
            Layout l;
            l.lines = LayoutText(cmd.richText ? ParseColorTags(cmd.text, cmd.color)
                                              : std::vector<TextRun>{{cmd.text, cmd.color}},
                                 maxWidth, measure);
            it = layouts.emplace(std::move(key), std::move(l)).first;
        }
        it->second.lastUsed = frames;
        return it->second.lines;
    }

    void DrawText(const DrawCommand& cmd) {
        if (cmd.text.empty() || cmd.fontSize <= 0 || !(cmd.color.a > 0.0f)) return;
        const int which = ContainsHangul(cmd.text) ? 1 : 0;
        const int size = std::clamp(cmd.fontSize, 1, kMaxFontSize);
        if (!HasFont(which, size)) return;
        const int maxWidth = Pixels(std::floor(cmd.rect.width));
        const std::vector<TextLine>& lines = LayoutOf(which, size, cmd, maxWidth);
        const int lineSkip = LineSkip(which, size);
        const float total = static_cast<float>(lineSkip) * static_cast<float>(lines.size());
        const float top = static_cast<float>(height) - cmd.rect.yMax();
        const int a = static_cast<int>(cmd.align);
        const int row = a / 3, col = a % 3;  // upper/middle/lower, left/centre/right
        float y = row == 0   ? top
                  : row == 1 ? top + (cmd.rect.height - total) * 0.5f
                             : top + cmd.rect.height - total;
        const SDL_FPoint pivot{cmd.rect.x + cmd.pivot.x * cmd.rect.width,
                               static_cast<float>(height) - (cmd.rect.y + cmd.pivot.y * cmd.rect.height)};
        for (const TextLine& line : lines) {
            const float lw = static_cast<float>(line.width);
            float x = col == 0   ? cmd.rect.x
                      : col == 1 ? cmd.rect.x + (cmd.rect.width - lw) * 0.5f
                                 : cmd.rect.xMax() - lw;
            for (const TextPiece& piece : line.pieces) {
                if (piece.text.find_first_not_of(' ') == std::string::npos) continue;
                Cached* run = Run(which, size, piece.text, piece.color);
                if (!run) continue;
                const Kept& k = run->picture;
                SDL_FRect dst{std::floor(x + static_cast<float>(piece.x)), std::floor(y),
                              static_cast<float>(k.w), static_cast<float>(k.h)};
                const uint8_t alpha = ToByte(piece.color.a);
                if (cmd.rotationDeg == 0.0f && alpha == 255 &&
                    OwnCopy(k, {0, 0, k.w, k.h}, dst, SDL_Color{255, 255, 255, 255}))
                    continue;
                SettleClear();
                Sdl().SetTextureAlphaMod(k.texture.get(), alpha);
                if (cmd.rotationDeg != 0.0f) {
                    SDL_FPoint center{pivot.x - dst.x, pivot.y - dst.y};
                    Sdl().RenderCopyExF(sdl, k.texture.get(), nullptr, &dst, -cmd.rotationDeg, &center,
                                        SDL_FLIP_NONE);
                } else {
                    Sdl().RenderCopyF(sdl, k.texture.get(), nullptr, &dst);
                }
            }
            y += static_cast<float>(lineSkip);
        }
    }

    // ---- pictures for quads

    Picture SpriteTexture(const std::string& name) {
        auto it = sprites.find(name);
        if (it == sprites.end()) {
            Sprite sprite;
            if (!config.contentDir.empty() && SafeSpriteName(name)) {
                std::filesystem::path file = config.contentDir / "sprites" / (name + ".png");
                std::ifstream in(file, std::ios::binary);
                if (in) {
                    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                               std::istreambuf_iterator<char>());
                    std::string error;
                    std::unique_ptr<Texture2D> png = DecodePng(bytes, &error);
                    if (png && png->width() > 0 && png->height() > 0)
                        KeptFromRgba(sprite.picture, png->pixels().data(), png->width(), png->height());
                    else
                        Log::Warning("sprites: " + file.string() + " is not a usable PNG (" + error +
                                     "); drawn as a placeholder");
                }
            }
            it = sprites.emplace(name, std::move(sprite)).first;
        }
        it->second.lastUsed = frames;
        return {it->second.picture.texture ? &it->second.picture : nullptr};
    }

    Picture RuntimeTexture(const Texture2D& t) {
        Runtime& r = runtime[t.GetInstanceID()];
        r.lastUsed = frames;
        if (!r.picture.texture || r.version != t.version() || r.picture.w != t.width() ||
            r.picture.h != t.height()) {
            KeptFromRgba(r.picture, t.pixels().data(), t.width(), t.height());
            r.version = t.version();
        }
        return {r.picture.texture ? &r.picture : nullptr};
    }

    static uint32_t SizeKey(int w, int h) {
        return static_cast<uint32_t>(w) << 16 | static_cast<uint32_t>(h);
    }

    static Sized* FindSized(std::vector<Sized>& list, uint32_t size, SDL_Color tint) {
        for (Sized& e : list)
            if (e.Is(size, tint)) return &e;
        return nullptr;
    }

    // A large picture goes at the end of a frame that does not draw it (KeepWithinBudget); those of a
    // placeholder growing in go before its picture at the next size is made, so the frame does not hold
    // both.
    void DropStaleLarge(std::vector<Sized>& pictures) const {
        std::erase_if(pictures, [this](const Sized& e) {
            return e.picture.lastUsed < frames && e.picture.picture.Bytes() >= kLargePictureBytes;
        });
    }

    // The placeholder's picture for the quad. With `quick`, for the own blits alone: only its pixel when it
    // is one colour (a box without a border or a label), drawn as a fill; and while it changes size from
    // frame to frame (a tween), its grid picture, resampled on the way instead of copied at each size.
    Picture Placeholder(const DrawCommand& cmd, bool quick) {
        // SDL draws a rect whole pixels wide and high, the fractions cut off; a copy of that size is
        // blitted unscaled.
        const int w = std::clamp(Pixels(std::floor(cmd.rect.width)), 1, kMaxPlaceholderSide);
        const int h = std::clamp(Pixels(std::floor(cmd.rect.height)), 1, kMaxPlaceholderSide);
        const SpriteStyle& style = StyleOf(cmd.sprite);
        const std::string& label = !style.text.empty() ? style.text
                                   : cmd.label.empty() ? cmd.sprite
                                                       : cmd.label;
        // A flipped quad flips its picture, so a label is written into it flipped the same way and reads
        // the right way round on the screen.
        const bool written = style.label && !label.empty();
        const SDL_Color white{255, 255, 255, 255}, tint = ToSdl(cmd.color);
        // Every pixel of a box without a border is the fill: all of them lie half a pixel inside.
        if (quick && !written && style.shape == PlaceholderShape::Rect && style.borderWidth == 0.0f) {
            Picture pic;
            pic.solid = pic.tinted = true;
            pic.pixel = TintPixel(ShapePixel(style, 1.0f, 1.0f), tint);
            pic.w = w;
            pic.h = h;
            return pic;
        }
        const bool mirrorX = written && cmd.flipX, mirrorY = written && cmd.flipY;
        std::string key = cmd.sprite + '\x1f' + label;
        if (mirrorX || mirrorY) key += mirrorX && mirrorY ? "\x1fxy" : mirrorX ? "\x1fx" : "\x1fy";
        Placeholders& all = placeholders[key];
        all.lastUsed = frames;
        const uint32_t size = SizeKey(w, h);
        auto use = [this](Sized& e) {
            e.picture.lastUsed = frames;
            Picture pic;
            pic.kept = &e.picture.picture;
            pic.tinted = true;
            return pic;
        };
        if (Sized* d = FindSized(all.drawn, size, tint)) return use(*d);

        const int gw = GridSide(w), gh = GridSide(h);
        const uint32_t gridSize = SizeKey(gw, gh);
        // While it changes size from frame to frame, the grid picture is drawn resampled.
        const bool tween = quick && all.lastCopied + 2 >= frames && all.lastCopied > 0;
        // A placeholder only ever drawn at one size keeps its copy at that size alone: its grid picture
        // stays once it is drawn itself or copied at a second size.
        const bool keepGrid = gridSize == size || all.lastCopied > 0;
        Sized* base = FindSized(all.grid, gridSize, white);
        Sized made{gridSize, white, {}};
        if (!base) {
            DropStaleLarge(all.grid);
            DropStaleLarge(all.drawn);
            MakePlaceholder(made.picture.picture, style, label, gw, gh, mirrorX, mirrorY);
            ++picturesMade;
            base = &made;
            // One that could not be made is remembered, not tried again each frame.
            if (keepGrid || !made.picture.picture.texture) {
                all.grid.push_back(std::move(made));
                base = &all.grid.back();
            }
        }
        base->picture.lastUsed = frames;
        if (!base->picture.picture.texture) return {};
        Sized* source = base;
        // A tinted copy is the untinted picture resampled and then tinted, pixel by pixel as the tinted
        // grid picture would give it; that one is made only where it is drawn itself.
        Sized* tinted = base->Is(gridSize, tint) ? base : FindSized(all.grid, gridSize, tint);
        if (tinted) source = tinted;
        if (!tinted && (gridSize == size || tween)) {
            Sized e{gridSize, tint, {}};
            if (NewKept(e.picture.picture, gw, gh)) {
                Tint(PixelsOf(base->picture.picture), PixelsOf(e.picture.picture), tint);
                Seal(e.picture.picture);
            }
            all.grid.push_back(std::move(e));
            source = tinted = &all.grid.back();
        }
        if (tinted) {
            source->picture.lastUsed = frames;
            if (!source->picture.picture.texture) return {};
        }
        if (gridSize == size) return use(*source);
        if (tween) {
            Picture pic = use(*source);
            pic.resampled = true;
            pic.w = w;
            pic.h = h;
            return pic;
        }
        all.lastCopied = frames;

        // The copy at the drawn size, in place of the one used longest ago when there are enough.
        DropStaleLarge(all.drawn);
        Sized d{size, tint, {}};
        if (!NewKept(d.picture.picture, w, h)) return {};
        const ArgbPixels copy = PixelsOf(d.picture.picture);
        Resample(PixelsOf(source->picture.picture), copy);
        if (!tinted) Tint(copy, copy, tint);
        Seal(d.picture.picture);
        Sized* slot = nullptr;
        if (all.drawn.size() < kDrawnSizes)
            slot = &all.drawn.emplace_back();
        else
            slot = &*std::min_element(all.drawn.begin(), all.drawn.end(), [](const Sized& a, const Sized& b) {
                return a.picture.lastUsed < b.picture.lastUsed;
            });
        *slot = std::move(d);
        return use(*slot);
    }

    void SweepPlaceholders() {
        styleOf.clear();
        auto unusedFor = [this](uint64_t keep) {
            return [this, keep](const Sized& e) { return e.picture.lastUsed + keep < frames; };
        };
        for (auto it = placeholders.begin(); it != placeholders.end();) {
            Placeholders& all = it->second;
            std::erase_if(all.grid, unusedFor(kKeepPictureFrames));
            std::erase_if(all.drawn, unusedFor(kKeepFrames));
            it = all.lastUsed + kKeepFrames < frames || (all.grid.empty() && all.drawn.empty())
                     ? placeholders.erase(it)
                     : std::next(it);
        }
    }

    static uint32_t* Row(const ArgbPixels& px, int y) {
        return px.pixels + static_cast<ptrdiff_t>(y) * px.pitch;
    }

    // A nearest-pixel copy scaled to the target's size: each target pixel takes the source pixel under
    // its centre.
    static void Resample(const ArgbPixels& from, const ArgbPixels& to) {
        if (!from.pixels || !to.pixels) return;
        std::vector<int> columns(static_cast<size_t>(to.width));
        for (int x = 0; x < to.width; ++x)
            columns[static_cast<size_t>(x)] =
                static_cast<int>((int64_t{2} * x + 1) * from.width / (int64_t{2} * to.width));
        for (int y = 0; y < to.height; ++y) {
            const int sy = static_cast<int>((int64_t{2} * y + 1) * from.height / (int64_t{2} * to.height));
            const uint32_t* src = Row(from, sy);
            uint32_t* dst = Row(to, y);
            for (int x = 0; x < to.width; ++x)
                dst[x] = src[columns[static_cast<size_t>(x)]];
        }
    }

    // Each channel times the tint's, rounded.
    static uint32_t TintPixel(uint32_t p, SDL_Color t) {
        auto mul = [](uint32_t v, uint32_t k) { return (v * k + 127) / 255; };
        return (mul(p >> 24, t.a) << 24) | (mul((p >> 16) & 255, t.r) << 16) |
               (mul((p >> 8) & 255, t.g) << 8) | mul(p & 255, t.b);
    }

    static void Tint(const ArgbPixels& from, const ArgbPixels& to, SDL_Color t) {
        if (!from.pixels || !to.pixels) return;
        for (int y = 0; y < from.height; ++y) {
            const uint32_t* src = Row(from, y);
            uint32_t* dst = Row(to, y);
            for (int x = 0; x < from.width; ++x)
                dst[x] = TintPixel(src[x], t);
        }
    }

    // A placeholder's pixel at `outer` coverage of the shape and `inner` of the fill within the border.
    static uint32_t ShapePixel(const SpriteStyle& style, float outer, float inner) {
        const Color f = style.fill, b = style.border;
        // Border and fill mixed with their alphas, then cut by the outline.
        float ab = b.a * (1 - inner), af = f.a * inner;
        float a = ab + af;
        Color c = a > 0 ? Color((b.r * ab + f.r * af) / a, (b.g * ab + f.g * af) / a,
                                (b.b * ab + f.b * af) / a, a * outer)
                        : Color::clear();
        return (uint32_t{ToByte(c.a)} << 24) | (uint32_t{ToByte(c.r)} << 16) | (uint32_t{ToByte(c.g)} << 8) |
               uint32_t{ToByte(c.b)};
    }

    void MakePlaceholder(Kept& k, const SpriteStyle& style, const std::string& label, int w, int h,
                         bool mirrorX, bool mirrorY) {
        if (!NewKept(k, w, h)) return;
        const ArgbPixels px = PixelsOf(k);
        if (!px.pixels) {
            k = Kept{};
            return;
        }
        const float hx = static_cast<float>(w) * 0.5f, hy = static_cast<float>(h) * 0.5f;
        for (int py = 0; py < h; ++py) {
            uint32_t* row = Row(px, py);
            for (int x = 0; x < w; ++x) {
                float d = ShapeDistance(style.shape, static_cast<float>(x) + 0.5f - hx,
                                        static_cast<float>(py) + 0.5f - hy, hx, hy, style.radius);
                row[x] = ShapePixel(style, std::clamp(0.5f - d, 0.0f, 1.0f),
                                    std::clamp(0.5f - (d + style.borderWidth), 0.0f, 1.0f));
            }
        }
        if (style.label && !label.empty() && w >= 12 && h >= 10)
            if (SurfacePtr s = SurfaceOf(px)) WriteLabel(s.get(), style, label, mirrorX, mirrorY);
        Seal(k);
    }

    // A copy turned over along the axes asked for.
    static SurfacePtr Mirrored(SDL_Surface* from, bool mirrorX, bool mirrorY) {
        SurfacePtr argb(Sdl().ConvertSurfaceFormat(from, SDL_PIXELFORMAT_ARGB8888, 0));
        if (!argb) return nullptr;
        SurfacePtr to(Sdl().CreateRGBSurfaceWithFormat(0, argb->w, argb->h, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!to) return nullptr;
        for (int y = 0; y < argb->h; ++y) {
            const int sy = mirrorY ? argb->h - 1 - y : y;
            auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                          sy * argb->pitch);
            auto* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to->pixels) + y * to->pitch);
            for (int x = 0; x < argb->w; ++x)
                dst[x] = src[mirrorX ? argb->w - 1 - x : x];
        }
        return to;
    }

    void WriteLabel(SDL_Surface* s, const SpriteStyle& style, const std::string& label, bool mirrorX,
                    bool mirrorY) {
        const int which = ContainsHangul(label) ? 1 : 0;
        int size = std::clamp(s->h * 3 / 10, 8, 28);
        TTF_Font* font = Font(which, size);
        if (!font) return;
        const int room = std::max(1, s->w - 4);
        int tw = 0, th = 0;
        if (Ttf().SizeUTF8(font, label.c_str(), &tw, &th) == 0 && tw > room) {
            size = std::max(8, size * room / tw);
            font = Font(which, size);
            if (!font) return;
        }
        SDL_Color c = ToSdl(style.labelColor);
        SurfacePtr text(Ttf().RenderUTF8_Blended_Wrapped(font, label.c_str(), c, static_cast<Uint32>(room)));
        if (text && (mirrorX || mirrorY)) text = Mirrored(text.get(), mirrorX, mirrorY);
        if (!text) return;
        // Where the flip of the whole picture puts it back in the middle.
        SDL_Rect dst{(s->w - text->w) / 2, (s->h - text->h) / 2, text->w, text->h};
        if (mirrorX) dst.x = s->w - dst.x - text->w;
        if (mirrorY) dst.y = s->h - dst.y - text->h;
        Sdl().SetSurfaceBlendMode(text.get(), SDL_BLENDMODE_BLEND);
        Sdl().BlitSurface(text.get(), nullptr, s, &dst);
    }

    void DrawQuad(const DrawCommand& cmd) {
        if (!(cmd.rect.width > 0.0f) || !(cmd.rect.height > 0.0f)) return;
        Picture pic;
        if (const Texture2D* t = cmd.texture.get(); t && t->width() > 0 && t->height() > 0)
            pic = RuntimeTexture(*t);
        else if (!cmd.sprite.empty())
            pic = SpriteTexture(cmd.sprite);
        if (!pic.kept && !cmd.sprite.empty()) pic = Placeholder(cmd, ownBlits);

        std::vector<Vector2> poly = FillPolygon(cmd.fill, cmd.fillAmount, cmd.fillOrigin, cmd.fillClockwise);
        if (poly.size() < 3) return;
        const SDL_Color mod = pic.tinted ? SDL_Color{255, 255, 255, 255} : ToSdl(cmd.color);
        if (pic.ownOnly()) {
            if (cmd.fill != FillMethod::Radial360 && DrawPicture(cmd, poly, pic, mod)) return;
            pic = Placeholder(cmd, false);  // where SDL has to draw it, it draws the picture
        }
        // SDL's software triangles sample textures a texel off, so pictures go through its exact copy
        // (bars crop the picture); triangles draw plain shapes and the rare pictured radial fill.
        if (!pic.kept || cmd.fill == FillMethod::Radial360)
            DrawPolygon(cmd, poly, pic.texture(), mod);
        else
            DrawPicture(cmd, poly, pic, mod);
    }

    // The quad's point at unit-square coordinates, turned around the pivot, in SDL's top-left pixels.
    SDL_FPoint ScreenPoint(const DrawCommand& cmd, Vector2 uv, float cs, float sn) const {
        const Rect& r = cmd.rect;
        const float px = r.x + cmd.pivot.x * r.width, py = r.y + cmd.pivot.y * r.height;
        float dx = r.x + uv.x * r.width - px, dy = r.y + uv.y * r.height - py;
        float rx = dx * cs - dy * sn, ry = dx * sn + dy * cs;
        return {px + rx, static_cast<float>(height) - (py + ry)};
    }

    void DrawPolygon(const DrawCommand& cmd, const std::vector<Vector2>& poly, SDL_Texture* tex,
                     SDL_Color color) {
        const float rad = cmd.rotationDeg * Mathf::Deg2Rad;
        const float cs = std::cos(rad), sn = std::sin(rad);
        if (tex) Sdl().SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
        SDL_Vertex verts[16];
        const size_t n = std::min(poly.size(), std::size(verts));
        for (size_t i = 0; i < n; ++i) {
            const Vector2 uv = poly[i];
            verts[i].position = ScreenPoint(cmd, uv, cs, sn);
            verts[i].color = color;
            verts[i].tex_coord = {cmd.flipX ? 1.0f - uv.x : uv.x, cmd.flipY ? uv.y : 1.0f - uv.y};
        }
        int indices[3 * std::size(verts)];
        int count = 0;
        for (size_t i = 1; i + 1 < n; ++i) {
            indices[count++] = 0;
            indices[count++] = static_cast<int>(i);
            indices[count++] = static_cast<int>(i + 1);
        }
        // SDL fills a blended triangle in a scratch picture of its clipped bounds and blends that on, so
        // a screen-sized shade would cost a screen-sized picture. Drawn in bands of rows, each clipped to
        // its band, the scratch is a band's: SDL tests each pixel against the whole triangle's edges
        // whatever the clip, so the same pixels are covered and mixed the same way.
        SettleClear();
        float top = verts[0].position.y, bottom = top;
        for (size_t i = 1; i < n; ++i) {
            top = std::min(top, verts[i].position.y);
            bottom = std::max(bottom, verts[i].position.y);
        }
        // A row's margin either way: SDL rounds the corners to its own grid.
        const int y0 = std::max(clipNow.y, static_cast<int>(std::floor(top)) - 1);
        const int y1 = std::min(clipNow.y + clipNow.h, static_cast<int>(std::ceil(bottom)) + 2);
        if (tex || !ownBlits || y1 - y0 <= 2 * kPolygonBand) {
            Sdl().RenderGeometry(sdl, tex, verts, static_cast<int>(n), indices, count);
            return;
        }
        for (int y = y0; y < y1; y += kPolygonBand) {
            const SDL_Rect band{clipNow.x, y, clipNow.w, std::min(kPolygonBand, y1 - y)};
            Sdl().RenderSetClipRect(sdl, &band);
            Sdl().RenderGeometry(sdl, tex, verts, static_cast<int>(n), indices, count);
        }
        const SDL_Rect was{clipNow.x, clipNow.y, clipNow.w, clipNow.h};
        const bool whole = was.x == 0 && was.y == 0 && was.w == width && was.h == height;
        Sdl().RenderSetClipRect(sdl, whole ? nullptr : &was);
    }

    // The frame's pixels, for the own blits.
    ArgbPixels Frame() const {
        return {static_cast<uint32_t*>(target->pixels), width, height, target->pitch / 4};
    }

    // The frame's clear, done before anything is drawn over it, as SDL's would be (every pixel, the clip
    // aside); the frame's pixels under `cover`, within the clip, are left to the opaque drawing that comes
    // next.
    void SettleClear(PixelRect cover = {}) {
        if (!clearPending) return;
        clearPending = false;
        ArgbPixels frame = Frame();
        const PixelRect all{0, 0, width, height};
        const PixelRect c = Intersect(cover, clipNow);
        if (c.w <= 0 || c.h <= 0) {
            FillPixels(frame, all, all, clearPixel);
            return;
        }
        FillPixels(frame, {0, 0, width, c.y}, all, clearPixel);
        FillPixels(frame, {0, c.y + c.h, width, height - c.y - c.h}, all, clearPixel);
        FillPixels(frame, {0, c.y, c.x, c.h}, all, clearPixel);
        FillPixels(frame, {c.x + c.w, c.y, width - c.x - c.w, c.h}, all, clearPixel);
    }

    // SDL_RenderCopyF's copy of `src` of a picture to `dst`, upright and unflipped, done by the own blit
    // (or fill, for a picture of one pixel) wherever SDL would use its plain blend: an unscaled copy without
    // colour or alpha modulation. False, with nothing drawn, where it would not.
    bool OwnCopy(const Picture& pic, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod,
                 bool flipX = false, bool flipY = false) {
        if (!ownBlits || (mod.r & mod.g & mod.b & mod.a) != 255) return false;
        // SDL's software renderer cuts the rect to whole pixels towards zero, and scales when the sizes
        // differ then.
        const PixelRect at{static_cast<int>(dst.x), static_cast<int>(dst.y), static_cast<int>(dst.w),
                           static_cast<int>(dst.h)};
        if (at.w != src.w || at.h != src.h) return false;
        ArgbPixels frame = Frame();
        Sdl().RenderFlush(sdl);
        if (pic.solid) {
            SettleClear(pic.pixel >> 24 == 255 ? at : PixelRect{});
            FillPixels(frame, at, clipNow, pic.pixel);
            return true;
        }
        const ArgbPixels px = PixelsOf(*pic.kept);
        if (!px.pixels) return false;
        SettleClear(pic.kept->opaque ? at : PixelRect{});
        if (pic.resampled) {
            pic.kept->runs.BlitResampled(px, pic.w, pic.h, {src.x, src.y, src.w, src.h}, frame, at.x, at.y,
                                         clipNow, flipX, flipY);
            return true;
        }
        pic.kept->runs.Blit(px, {src.x, src.y, src.w, src.h}, frame, at.x, at.y, clipNow, flipX, flipY);
        return true;
    }
    bool OwnCopy(const Kept& k, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color mod) {
        Picture pic;
        pic.kept = &k;
        return OwnCopy(pic, src, dst, mod);
    }

    // A picture over the part of the quad a bar fill shows (all of it without one). False only for a
    // picture of one pixel that the own fill cannot draw.
    bool DrawPicture(const DrawCommand& cmd, const std::vector<Vector2>& poly, const Picture& pic,
                     SDL_Color color) {
        float u0 = 1, v0 = 1, u1 = 0, v1 = 0;
        for (const Vector2& p : poly) {
            u0 = std::min(u0, p.x);
            v0 = std::min(v0, p.y);
            u1 = std::max(u1, p.x);
            v1 = std::max(v1, p.y);
        }
        int tw = pic.w, th = pic.h;
        SDL_Texture* tex = pic.texture();
        if (tex) Sdl().QueryTexture(tex, nullptr, nullptr, &tw, &th);
        // The texels under the shown part; texture rows run top down, and a flip mirrors the pick.
        const float su0 = cmd.flipX ? 1 - u1 : u0, su1 = cmd.flipX ? 1 - u0 : u1;
        const float sv0 = cmd.flipY ? v0 : 1 - v1, sv1 = cmd.flipY ? v1 : 1 - v0;
        SDL_Rect src;
        src.x = static_cast<int>(std::lround(su0 * static_cast<float>(tw)));
        src.y = static_cast<int>(std::lround(sv0 * static_cast<float>(th)));
        src.w = std::max(1, static_cast<int>(std::lround(su1 * static_cast<float>(tw))) - src.x);
        src.h = std::max(1, static_cast<int>(std::lround(sv1 * static_cast<float>(th))) - src.y);
        src.x = std::min(src.x, tw - src.w);
        src.y = std::min(src.y, th - src.h);

        const Rect& r = cmd.rect;
        SDL_FRect dst{r.x + u0 * r.width, static_cast<float>(height) - (r.y + v1 * r.height),
                      (u1 - u0) * r.width, (v1 - v0) * r.height};
        const int flip = (cmd.flipX ? SDL_FLIP_HORIZONTAL : 0) | (cmd.flipY ? SDL_FLIP_VERTICAL : 0);
        const bool upright = cmd.rotationDeg == 0.0f && flip == 0;
        // Unturned, SDL's flip is a mirrored copy of the picture in the same place.
        if (cmd.rotationDeg == 0.0f && OwnCopy(pic, src, dst, color, cmd.flipX, cmd.flipY)) return true;
        if (!tex) return false;
        Sdl().SetTextureColorMod(tex, color.r, color.g, color.b);
        Sdl().SetTextureAlphaMod(tex, color.a);
        // A turned copy has see-through corners, so only upright opaque pictures skip blending.
        const bool replace = pic.kept->opaque && color.a == 255 && cmd.rotationDeg == 0.0f;
        Sdl().SetTextureBlendMode(tex, replace ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SettleClear();
        if (upright) {
            Sdl().RenderCopyF(sdl, tex, &src, &dst);
        } else {
            const SDL_FPoint pivot{r.x + cmd.pivot.x * r.width - dst.x,
                                   static_cast<float>(height) - (r.y + cmd.pivot.y * r.height) - dst.y};
            Sdl().RenderCopyExF(sdl, tex, &src, &dst, -cmd.rotationDeg, &pivot,
                                static_cast<SDL_RendererFlip>(flip));
        }
        return true;
    }

    // Screen clip in SDL's top-left pixels; false when nothing of the frame is left to draw in.
    bool ApplyClip(const Rect& clip) {
        if (!(clip.width > 0.0f) || !(clip.height > 0.0f)) {
            Sdl().RenderSetClipRect(sdl, nullptr);
            clipNow = {0, 0, width, height};
            return true;
        }
        int x0 = std::max(0, Pixels(clip.x));
        int x1 = std::min(width, Pixels(clip.xMax()));
        int y0 = std::max(0, height - Pixels(clip.yMax()));
        int y1 = std::min(height, height - Pixels(clip.y));
        if (x1 <= x0 || y1 <= y0) return false;
        SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
        Sdl().RenderSetClipRect(sdl, &rect);
        clipNow = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    // Drops the pictures used longest ago while the kept ones take more than the budget. Each is made
    // again, the same, when it is drawn again.
    void KeepWithinBudget() {
        size_t total = 0;
        struct Candidate {
            bool made;  // drawn pixel by pixel; a placeholder's copy at a drawn size is one resample
            uint64_t lastUsed;
            size_t bytes;
            Kept* picture;
        };
        std::vector<Candidate> all;
        auto add = [&](uint64_t lastUsed, Kept& k, bool made = true) {
            const size_t bytes = k.Bytes();
            total += bytes;
            if (bytes > 0 && lastUsed < frames) all.push_back({made, lastUsed, bytes, &k});
        };
        for (auto& [key, e] : runs)
            add(e.lastUsed, e.picture);
        for (auto& [key, e] : runtime)
            add(e.lastUsed, e.picture);
        for (auto& [key, e] : sprites)
            add(e.lastUsed, e.picture);
        for (auto& [key, p] : placeholders) {
            for (Sized& e : p.grid)
                add(e.picture.lastUsed, e.picture.picture);
            for (Sized& e : p.drawn)
                add(e.picture.lastUsed, e.picture.picture, false);
        }
        keptBytes = total;
        // A large picture (a window's frame growing in, a backdrop) is kept only while frames draw it:
        // a few of them would fill the budget that many small ones (a board's tiles in a tween) share.
        auto large = [](const Candidate& c) { return c.bytes >= kLargePictureBytes; };
        if (total <= config.pictureBudget && std::none_of(all.begin(), all.end(), large)) return;
        // Large pictures first, then copies, cheap to make again, before the pictures they come from.
        std::sort(all.begin(), all.end(), [&](const Candidate& a, const Candidate& b) {
            if (large(a) != large(b)) return large(a);
            return a.made != b.made ? !a.made : a.lastUsed < b.lastUsed;
        });
        for (const Candidate& c : all) {
            if (total <= config.pictureBudget && !large(c)) break;
            total -= c.bytes;
            *c.picture = Kept{};
            c.picture->dropped = true;
        }
        keptBytes = total;
        // Entries whose picture went are dropped whole, so the next draw makes the picture anew rather
        // than taking the name for one without a picture.
        auto gone = [](auto& m) {
            for (auto it = m.begin(); it != m.end();)
                it = it->second.picture.dropped ? m.erase(it) : std::next(it);
        };
        gone(runs);
        gone(runtime);
        gone(sprites);
        // A placeholder drawn at one size keeps its copy at that size when its grid picture goes.
        auto dropped = [](const Sized& e) { return e.picture.picture.dropped; };
        for (auto it = placeholders.begin(); it != placeholders.end();) {
            std::erase_if(it->second.grid, dropped);
            std::erase_if(it->second.drawn, dropped);
            it = it->second.grid.empty() && it->second.drawn.empty() ? placeholders.erase(it) : std::next(it);
        }
    }

    template <class Map>
    void SweepMap(Map& m) {
        for (auto it = m.begin(); it != m.end();)
            it = it->second.lastUsed + kKeepFrames < frames ? m.erase(it) : std::next(it);
    }

    void Render(const DrawList& frame) {
        StartDrawing();
        if (!EnsureTarget(frame.width, frame.height)) return;
        UseStyles(frame.styles);
        ++frames;
        Sdl().RenderSetClipRect(sdl, nullptr);
        SDL_Color clear = ToSdl(frame.clearColor);
        Sdl().SetRenderDrawColor(sdl, clear.r, clear.g, clear.b, 255);
        if (ownBlits) {
            // Cleared as the first drawing comes, around it when it hides what it covers.
            clearPending = true;
            clearPixel = 0xff000000u | uint32_t{clear.r} << 16 | uint32_t{clear.g} << 8 | clear.b;
        } else {
            Sdl().RenderClear(sdl);
        }
        for (const DrawCommand& cmd : frame.commands) {
            if (!Sane(cmd) || !ApplyClip(cmd.clip)) continue;
            if (cmd.kind == DrawKind::Text)
                DrawText(cmd);
            else
                DrawQuad(cmd);
            // Each placeholder is then made as by a renderer that never drew it, the same pixels.
            if (!config.keepPictures) placeholders.clear();
        }
        SettleClear();
        Sdl().RenderSetClipRect(sdl, nullptr);
        Sdl().RenderFlush(sdl);
        if (!config.keepPictures) {
            DropCaches();
            layouts.clear();
        }
        if (frames % kKeepFrames == 0) {
            SweepMap(runtime);
            SweepPlaceholders();
            SweepMap(runs);
            SweepMap(layouts);
        }
        KeepWithinBudget();
    }
};

SoftwareRenderer::SoftwareRenderer(SoftwareRendererConfig config)
    : impl_(std::make_unique<Impl>(std::move(config))) {}

SoftwareRenderer::~SoftwareRenderer() = default;

void SoftwareRenderer::Render(const DrawList& frame) {
    impl_->Render(frame);
}

uint64_t SoftwareRenderer::framesRendered() const {
    return impl_->frames;
}

uint64_t SoftwareRenderer::placeholderPicturesMade() const {
    return impl_->picturesMade;
}

size_t SoftwareRenderer::keptPictureBytes() const {
    return impl_->keptBytes;
}

SDL_Surface* SoftwareRenderer::surface() const {
    return impl_->frames > 0 ? impl_->target : nullptr;
}

void SoftwareRenderer::CaptureInto(Texture2D& out) const {
    SDL_Surface* s = surface();
    if (!s) {
        out.Resize(0, 0);
        return;
    }
    out.Resize(s->w, s->h);
    std::vector<uint8_t>& px = out.mutablePixels();
    Sdl().ConvertPixels(s->w, s->h, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                        px.data(), s->w * 4);
    for (size_t i = 3; i < px.size(); i += 4)
        px[i] = 255;
}

}  // namespace engine
