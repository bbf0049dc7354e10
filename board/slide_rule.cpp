#include "board/slide_rule.h"

#include <algorithm>
#include <bit>
#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "board/slide_table.h"
#include "board/tile_value.h"

MergeRise MergeResult(int value, int maxValue, const RiseRule& rise) {
    MergeRise m;
    m.reached = rise.Rises(value, maxValue) ? value + 1 : value;
    m.tile = std::min(m.reached, maxValue);
    return m;
}

namespace {

void Add(SlideResult& out, SlideStep::Kind kind, int value, int index, int from, int to, int result) {
    SlideStep& step = out.steps[static_cast<size_t>(out.stepCount++)];
    step.kind = kind;
    step.index = static_cast<int8_t>(index);
    step.from = static_cast<int8_t>(from);
    step.to = static_cast<int8_t>(to);
    step.value = value;
    step.result = result;
}

using LineCells = std::array<std::array<int, kBoardSide>, kBoardSide>;

constexpr LineCells CellsOf(SlideDirection d) {
    LineCells cells{};
    for (int line = 0; line < kBoardSide; ++line)
        for (int p = 0; p < kBoardSide; ++p)
            cells[static_cast<size_t>(line)][static_cast<size_t>(p)] = LineCell(d, line, p);
    return cells;
}

constexpr std::array<LineCells, 4> kCells = {CellsOf(SlideDirection::Up), CellsOf(SlideDirection::Down),
                                             CellsOf(SlideDirection::Left), CellsOf(SlideDirection::Right)};

// The first filled position after `after`, or -1.
int NextFilled(const int* v, int after) {
    for (int p = after + 1; p < kBoardSide; ++p)
        if (v[p] != 0) return p;
    return -1;
}

// Tile by tile: any line, whatever it holds.
void WalkLine(const int* v, const std::array<int, kBoardSide>& cells, int maxValue, const RiseRule& rise,
              SlideResult& out) {
    int to = 0;
    int cur = NextFilled(v, -1);
    while (cur >= 0) {
        const int curCell = cells[static_cast<size_t>(cur)];
        const int toCell = cells[static_cast<size_t>(to)];
        const int c = v[cur];
        const int next = NextFilled(v, cur);
        if (next < 0) {
            out.grid[static_cast<size_t>(toCell)] = c;
            Add(out, SlideStep::Kind::Move, c, curCell, -1, toCell, c);
            ++out.moves;
            break;
        }
        const int nextCell = cells[static_cast<size_t>(next)];
        const int n = v[next];
        if (c == n && c <= maxValue) {
            const MergeRise m = MergeResult(c, maxValue, rise);
            out.grid[static_cast<size_t>(toCell)] = m.tile;
            Add(out, SlideStep::Kind::Merge, c, curCell, nextCell, toCell, m.tile);
            ++out.merges;
            out.mergeValue = std::max(out.mergeValue, m.reached);
            out.scoreGain += m.tile;
            cur = NextFilled(v, next);
        } else if (c == n && c >= tile::kBoxFirst && c <= tile::kBoxMergeLast) {
            out.grid[static_cast<size_t>(toCell)] = c + 1;
            Add(out, SlideStep::Kind::BoxMerge, c, curCell, nextCell, toCell, c + 1);
            ++out.boxMerges;
            cur = NextFilled(v, next);
        } else {
            if ((tile::IsEnemy(c) && n < tile::kEnemyFirst) || (c < tile::kBoxFirst && tile::IsEnemy(n))) {
                Add(out, SlideStep::Kind::Bump, 0, curCell, nextCell, -1, 0);
                ++out.bumps;
            }
            out.grid[static_cast<size_t>(toCell)] = c;
            Add(out, SlideStep::Kind::Move, c, curCell, -1, toCell, c);
            ++out.moves;
            cur = next;
        }
        ++to;
    }
}

// Lines walked tile by tile: those the table leaves out, and all of them without the table.
__attribute__((always_inline)) inline void WalkOne(const BoardValues& values, SlideDirection d, int line,
                                                   int maxValue, const RiseRule& rise, SlideResult& out) {
    const std::array<int, kBoardSide>& cells = kCells[static_cast<size_t>(d)][static_cast<size_t>(line)];
    int v[kBoardSide + 1];
    for (int p = 0; p < kBoardSide; ++p)
        v[p] = values[static_cast<size_t>(cells[static_cast<size_t>(p)])];
    v[kBoardSide] = 0;
    WalkLine(v, cells, maxValue, rise, out);
}

template <SlideDirection D>
void WalkAll(const BoardValues& values, int maxValue, const RiseRule& rise, SlideResult& out) {
    for (int line = 0; line < kBoardSide; ++line)
        WalkOne(values, D, line, maxValue, rise, out);
    out.changed = out.merges > 0 || out.boxMerges > 0 || out.grid != values;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SLIDE_TABLE_KERNEL 1

// Steps a table line may write past the list's end: the other three lines walked give at most two a tile.
static_assert(2 * (kBoardCells - kBoardSide) + kBoardSide <= SlideResult::kMaxSteps);

// A step goes out as three 32-bit words: the kind and cells, the value, the result.
static_assert(sizeof(SlideStep) == 12 && offsetof(SlideStep, index) == 1 && offsetof(SlideStep, from) == 2 &&
              offsetof(SlideStep, to) == 3 && offsetof(SlideStep, value) == 4 &&
              offsetof(SlideStep, result) == 8);
static_assert(sizeof(slide_table::StepBlock) == 4 * sizeof(SlideStep));

// Byte shuffles of the sixteen cells, one register of bytes: a shuffle byte names the byte it takes, or
// has its top bit set for a 0.
using Shuffle = std::array<uint8_t, 16>;
constexpr uint8_t kZero = 0x80;

// By direction: the cells line by line, front first (byte 4 x line + position).
constexpr std::array<Shuffle, 4> kToLines = [] {
    std::array<Shuffle, 4> shuffles{};
    for (int d = 0; d < 4; ++d)
        for (int line = 0; line < kBoardSide; ++line)
            for (int p = 0; p < kBoardSide; ++p)
                shuffles[static_cast<size_t>(d)][static_cast<size_t>(kBoardSide * line + p)] =
                    static_cast<uint8_t>(LineCell(static_cast<SlideDirection>(d), line, p));
    return shuffles;
}();

// By direction and row: the row's four cells as 32-bit values, from the slots line by line.
constexpr std::array<std::array<Shuffle, kBoardSide>, 4> kToGrid = [] {
    std::array<std::array<Shuffle, kBoardSide>, 4> shuffles{};
    for (auto& rows : shuffles)
        for (Shuffle& row : rows)
            row.fill(kZero);
    for (int d = 0; d < 4; ++d)
        for (int line = 0; line < kBoardSide; ++line)
            for (int p = 0; p < kBoardSide; ++p) {
                const int cell = LineCell(static_cast<SlideDirection>(d), line, p);
                shuffles[static_cast<size_t>(d)][static_cast<size_t>(cell / kBoardSide)]
                        [static_cast<size_t>(4 * (cell % kBoardSide))] =
                            static_cast<uint8_t>(kBoardSide * line + p);
            }
    return shuffles;
}();

// A line's four steps are 48 bytes, three registers; by the line's half of a register of slot values and
// results taken in turns (value, result, slot after slot, two lines) and by register: the values into the
// steps' value words, the results into their result words, 0 elsewhere.
constexpr std::array<std::array<Shuffle, 3>, 2> kToSteps = [] {
    std::array<std::array<Shuffle, 3>, 2> shuffles{};
    for (int half = 0; half < 2; ++half)
        for (int part = 0; part < 3; ++part)
            for (int b = 0; b < 16; ++b) {
                const int at = 16 * part + b;
                const int slot = at / static_cast<int>(sizeof(SlideStep));
                const size_t field = at % sizeof(SlideStep);
                uint8_t from = kZero;
                if (field == offsetof(SlideStep, value)) from = static_cast<uint8_t>(8 * half + 2 * slot);
                if (field == offsetof(SlideStep, result))
                    from = static_cast<uint8_t>(8 * half + 2 * slot + 1);
                shuffles[static_cast<size_t>(half)][static_cast<size_t>(part)][static_cast<size_t>(b)] = from;
            }
    return shuffles;
}();

// The table path wants byte shuffles, and the three-operand forms save it copies.
#define SLIDE_KERNEL __attribute__((target("avx2,popcnt")))

SLIDE_KERNEL inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

SLIDE_KERNEL inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// One line's steps: its plan's block with the tiles' values and results filled in, written whole. The
// slots past the plan's count write steps past the list's end, which the next line writes over.
SLIDE_KERNEL inline void WriteSteps(SlideStep* steps, __m128i turns, int half,
                                    const slide_table::StepBlock& block) {
    const auto& shuffles = kToSteps[static_cast<size_t>(half)];
    char* to = reinterpret_cast<char*>(steps);
    const char* from = reinterpret_cast<const char*>(block.steps.data());
    for (int part = 0; part < 3; ++part)
        Store(to + 16 * part,
              _mm_or_si128(_mm_shuffle_epi8(turns, Load(shuffles[static_cast<size_t>(part)].data())),
                           Load(from + 16 * part)));
}

// The highest byte of `bytes`.
SLIDE_KERNEL inline int HighestByte(__m128i bytes) {
    // Each word's higher byte, turned round from 255 so that the lowest word is the highest byte.
    const __m128i pairs = _mm_max_epu8(bytes, _mm_srli_epi16(bytes, 8));
    const __m128i turned = _mm_andnot_si128(pairs, _mm_set1_epi16(0xFF));
    return 0xFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(turned)) & 0xFFFF);
}

SLIDE_KERNEL inline int SumOfBytes(__m128i bytes) {
    const __m128i sums = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

// A slide with its plain lines by table, any direction with the same code, so that no jump depends on the
// direction; lines with other tiles are walked. Tiles are bytes here: the table takes tiles 0 to 15, none
// above the top, and results are at most 16.
SLIDE_KERNEL SlideResult SlideByTable(const BoardValues& values, SlideDirection d, int maxValue,
                                      const RiseRule& rise) {
    using slide_table::kTopPlain;
    const slide_table::Plans& table = slide_table::LinePlans();
    const size_t dir = static_cast<size_t>(d);
    SlideResult out;

    const __m128i words01 = _mm_packs_epi32(Load(values.data()), Load(values.data() + 4));
    const __m128i words23 = _mm_packs_epi32(Load(values.data() + 8), Load(values.data() + 12));
    // What each cell is above the cap by, as unsigned words: a negative value (a damaged board) is a large
    // one, and the packing keeps every value out of 0 to 15 out of it.
    const __m128i cap = _mm_set1_epi16(static_cast<int16_t>(std::min(maxValue, kTopPlain)));
    const __m128i over01 = _mm_subs_epu16(words01, cap);
    const __m128i over23 = _mm_subs_epu16(words23, cap);
    const __m128i toLines = Load(kToLines[dir].data());
    const __m128i lines = _mm_shuffle_epi8(_mm_packus_epi16(words01, words23), toLines);

    // Each line's shape: a byte of bits a position (empty, equal to the next, to the one after, to the
    // last; bits past the line's end left out), the bytes weighed into ten bits as ShapeOf lays them.
    const __m128i zero = _mm_setzero_si128();
    const __m128i empty = _mm_cmpeq_epi8(lines, zero);
    const __m128i next1 = _mm_cmpeq_epi8(lines, _mm_srli_epi32(lines, 8));
    const __m128i next2 = _mm_cmpeq_epi8(lines, _mm_srli_epi32(lines, 16));
    const __m128i next3 = _mm_cmpeq_epi8(lines, _mm_srli_epi32(lines, 24));
    const __m128i bits = _mm_or_si128(_mm_or_si128(_mm_and_si128(empty, _mm_set1_epi32(0x01010101)),
                                                   _mm_and_si128(next1, _mm_set1_epi32(0x00020202))),
                                      _mm_or_si128(_mm_and_si128(next2, _mm_set1_epi32(0x00000404)),
                                                   _mm_and_si128(next3, _mm_set1_epi32(0x00000008))));
    const __m128i shapes =
        _mm_madd_epi16(_mm_maddubs_epi16(bits, _mm_set1_epi32(0x04011001)), _mm_set1_epi32(0x00800001));
    const uint64_t shapes01 = static_cast<uint64_t>(_mm_cvtsi128_si64(shapes));
    const uint64_t shapes23 = static_cast<uint64_t>(_mm_extract_epi64(shapes, 1));
    const slide_table::Shape* shape[kBoardSide] = {
        &table.shapes[shapes01 & 0xFFFFFFFF], &table.shapes[shapes01 >> 32],
        &table.shapes[shapes23 & 0xFFFFFFFF], &table.shapes[shapes23 >> 32]};
    // Line l's slots take the bytes 4 x l further on.
    const __m128i slots = _mm_add_epi8(
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(shape[0]->slots)),
                                              _mm_cvtsi32_si128(static_cast<int>(shape[1]->slots))),
                           _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(shape[2]->slots)),
                                              _mm_cvtsi32_si128(static_cast<int>(shape[3]->slots)))),
        _mm_set_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0));
    // By slot, line by line: the tile that ends there (each of a pair), 0 on none; all ones where a pair
    // ends; what the pair reaches, and the tile written.
    const __m128i moved = _mm_shuffle_epi8(lines, slots);
    __m128i merged = _mm_cmpgt_epi8(slots, _mm_set1_epi8(slide_table::kMerge - 1));
    const __m128i reached = _mm_sub_epi8(moved, merged);
    const __m128i result =
        _mm_min_epu8(reached, _mm_set1_epi8(static_cast<char>(std::min(maxValue, kTopPlain + 1))));
    for (int row = 0; row < kBoardSide; ++row)
        Store(out.grid.data() + kBoardSide * row,
              _mm_shuffle_epi8(result, Load(kToGrid[dir][static_cast<size_t>(row)].data())));
    const __m128i turns[2] = {_mm_unpacklo_epi8(moved, result), _mm_unpackhi_epi8(moved, result)};
    const auto& blocks = table.blocks;
    const size_t firstBlock = dir * kBoardSide;

    const __m128i over = _mm_or_si128(over01, over23);
    if (_mm_testz_si128(over, over)) {
        // Every line by table, written out without a jump.
        int at = 0;
        for (int line = 0; line < kBoardSide; ++line) {
            const slide_table::Shape& s = *shape[line];
            WriteSteps(out.steps.data() + at, turns[line / 2], line % 2,
                       blocks[firstBlock + static_cast<size_t>(line)][s.plan]);
            at += s.count;
        }
        const int merges = std::popcount(static_cast<unsigned>(_mm_movemask_epi8(merged)));
        out.stepCount = at;
        out.moves = at - merges;
        out.merges = merges;
        out.scoreGain = SumOfBytes(_mm_and_si128(result, merged));
        out.mergeValue = HighestByte(_mm_and_si128(reached, merged));
        // Each slot against the cell it is written on.
        out.changed = _mm_movemask_epi8(_mm_cmpeq_epi8(result, lines)) != 0xFFFF;
        return out;
    }

    // Some lines hold other tiles: those are walked, in their turn, so that the steps stay in line order.
    const __m128i plainCells = _mm_cmpeq_epi8(_mm_packs_epi16(over01, over23), zero);
    const unsigned plainBits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(plainCells, toLines)));
    int at = 0;
    int tableSteps = 0;
    int plainLines[kBoardSide];
    for (int line = 0; line < kBoardSide; ++line) {
        plainLines[line] = (plainBits >> (4 * line) & 0xF) == 0xF ? -1 : 0;
        if (plainLines[line] != 0) {
            const slide_table::Shape& s = *shape[line];
            WriteSteps(out.steps.data() + at, turns[line / 2], line % 2,
                       blocks[firstBlock + static_cast<size_t>(line)][s.plan]);
            at += s.count;
            tableSteps += s.count;
            continue;
        }
        // The walk writes the cells its tiles end on, over the table's guess.
        for (const int cell : kCells[dir][static_cast<size_t>(line)])
            out.grid[static_cast<size_t>(cell)] = 0;
        out.stepCount = at;
        WalkOne(values, d, line, maxValue, rise, out);
        at = out.stepCount;
    }
    merged = _mm_and_si128(merged, _mm_set_epi32(plainLines[3], plainLines[2], plainLines[1], plainLines[0]));
    const int merges = std::popcount(static_cast<unsigned>(_mm_movemask_epi8(merged)));
    out.stepCount = at;
    out.moves += tableSteps - merges;
    out.merges += merges;
    out.scoreGain += SumOfBytes(_mm_and_si128(result, merged));
    out.mergeValue = std::max(out.mergeValue, HighestByte(_mm_and_si128(reached, merged)));
    out.changed = out.merges > 0 || out.boxMerges > 0 || out.grid != values;
    return out;
}

#undef SLIDE_KERNEL

// The table path needs byte shuffles (and, to save copies, the three-operand forms) from the processor.
const bool kTableKernel = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}();

#endif

template <SlideDirection D>
SlideResult WalkedAs(const BoardValues& values, int maxValue, const RiseRule& rise) {
    SlideResult out;
    WalkAll<D>(values, maxValue, rise, out);
    return out;
}

}  // namespace

SlideResult Slide(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
#if defined(SLIDE_TABLE_KERNEL)
    // Plain tiles merge with an equal one whenever they meet, and rise one tier, outside the idle mode; a
    // top below 0 leaves no cell plain, not even an empty one.
    if (kTableKernel && !rise.idle && maxValue >= 0 && static_cast<unsigned>(d) < 4)
        return SlideByTable(values, d, maxValue, rise);
#endif
    return SlideWalked(values, d, maxValue, rise);
}

SlideResult SlideWalked(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    switch (d) {
        case SlideDirection::Up:
            return WalkedAs<SlideDirection::Up>(values, maxValue, rise);
        case SlideDirection::Down:
            return WalkedAs<SlideDirection::Down>(values, maxValue, rise);
        case SlideDirection::Left:
            return WalkedAs<SlideDirection::Left>(values, maxValue, rise);
        case SlideDirection::Right:
            return WalkedAs<SlideDirection::Right>(values, maxValue, rise);
    }
    return {};
}

int FindNewTileCell(const BoardValues& values, int start, bool forward, int avoid) {
    int cell = ((start % kBoardCells) + kBoardCells) % kBoardCells;
    for (int i = 0; i < kBoardCells; ++i) {
        if (values[static_cast<size_t>(cell)] == 0 && cell != avoid) return cell;
        cell = forward ? (cell + 1) % kBoardCells : (cell + kBoardCells - 1) % kBoardCells;
    }
    return -1;
}
