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
static_assert(sizeof(slide_table::StepWords) == 16);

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

// A line's four steps are 48 bytes, three registers, each shuffled from 16 bytes: its tiles' values and
// results in turns (value, result, slot after slot) in the low half, and two of its step words in the
// high half, those of slots 0 and 1 for the first register (which ends in slot 1's word) and of slots 2
// and 3 for the others (which begin after it).
constexpr std::array<Shuffle, 3> kToSteps = [] {
    std::array<Shuffle, 3> shuffles{};
    for (size_t at = 0; at < 4 * sizeof(SlideStep); ++at) {
        const size_t slot = at / sizeof(SlideStep);
        const size_t field = at % sizeof(SlideStep);
        uint8_t from = kZero;
        if (field < sizeof(uint32_t)) from = static_cast<uint8_t>(8 + 4 * (slot % 2) + field);
        if (field == offsetof(SlideStep, value)) from = static_cast<uint8_t>(2 * slot);
        if (field == offsetof(SlideStep, result)) from = static_cast<uint8_t>(2 * slot + 1);
        shuffles[at / 16][at % 16] = from;
    }
    return shuffles;
}();

// The table path wants byte shuffles; the three-operand forms save it register copies.
#define SLIDE_KERNEL __attribute__((target("avx,popcnt")))

SLIDE_KERNEL inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

SLIDE_KERNEL inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// The board's values as 16-bit words (rows 0 and 1, rows 2 and 3), and what each is above the cap by, as
// unsigned words: a negative value (a damaged board) is a large one, and the packing keeps every value
// out of 0 to 15 out of it.
struct Cells {
    __m128i words01;
    __m128i words23;
    __m128i over01;
    __m128i over23;
};

SLIDE_KERNEL inline Cells ReadCells(const BoardValues& values, int maxValue) {
    Cells cells;
    cells.words01 = _mm_packs_epi32(Load(values.data()), Load(values.data() + 4));
    cells.words23 = _mm_packs_epi32(Load(values.data() + 8), Load(values.data() + 12));
    const __m128i cap = _mm_set1_epi16(static_cast<int16_t>(std::min(maxValue, slide_table::kTopPlain)));
    cells.over01 = _mm_subs_epu16(cells.words01, cap);
    cells.over23 = _mm_subs_epu16(cells.words23, cap);
    return cells;
}

// Every line by table, as bytes by slot, line by line (lines that are not plain come out as garbage).
struct TableLines {
    __m128i lines;    // the values by position
    __m128i moved;    // the tile that ends on the slot (each of a pair), 0 on none
    __m128i merged;   // all ones where a pair ends
    __m128i reached;  // what the slot's tile or pair reaches
    __m128i result;   // the tile written
    const slide_table::Shape* shape[kBoardSide];
};

SLIDE_KERNEL inline TableLines ReadLines(const slide_table::Plans& table, const Cells& cells, __m128i toLines,
                                         int maxValue) {
    TableLines t;
    t.lines = _mm_shuffle_epi8(_mm_packus_epi16(cells.words01, cells.words23), toLines);
    // Each line's shape: a byte of bits a position (empty, equal to the next, to the one after, to the
    // last; bits past the line's end left out), the bytes weighed into ten bits as ShapeOf lays them.
    const __m128i empty = _mm_cmpeq_epi8(t.lines, _mm_setzero_si128());
    const __m128i next1 = _mm_cmpeq_epi8(t.lines, _mm_srli_epi32(t.lines, 8));
    const __m128i next2 = _mm_cmpeq_epi8(t.lines, _mm_srli_epi32(t.lines, 16));
    const __m128i next3 = _mm_cmpeq_epi8(t.lines, _mm_srli_epi32(t.lines, 24));
    const __m128i bits = _mm_or_si128(_mm_or_si128(_mm_and_si128(empty, _mm_set1_epi32(0x01010101)),
                                                   _mm_and_si128(next1, _mm_set1_epi32(0x00020202))),
                                      _mm_or_si128(_mm_and_si128(next2, _mm_set1_epi32(0x00000404)),
                                                   _mm_and_si128(next3, _mm_set1_epi32(0x00000008))));
    const __m128i shapes =
        _mm_madd_epi16(_mm_maddubs_epi16(bits, _mm_set1_epi32(0x04011001)), _mm_set1_epi32(0x00800001));
    const uint64_t shapes01 = static_cast<uint64_t>(_mm_cvtsi128_si64(shapes));
    const uint64_t shapes23 = static_cast<uint64_t>(_mm_extract_epi64(shapes, 1));
    t.shape[0] = &table.shapes[shapes01 & 0xFFFFFFFF];
    t.shape[1] = &table.shapes[shapes01 >> 32];
    t.shape[2] = &table.shapes[shapes23 & 0xFFFFFFFF];
    t.shape[3] = &table.shapes[shapes23 >> 32];
    // Line l's slots take the bytes 4 x l further on.
    const __m128i slots = _mm_add_epi8(
        _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t.shape[0]->slots)),
                                              _mm_cvtsi32_si128(static_cast<int>(t.shape[1]->slots))),
                           _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(t.shape[2]->slots)),
                                              _mm_cvtsi32_si128(static_cast<int>(t.shape[3]->slots)))),
        _mm_set_epi32(0x0C0C0C0C, 0x08080808, 0x04040404, 0));
    t.moved = _mm_shuffle_epi8(t.lines, slots);
    t.merged = _mm_cmpgt_epi8(slots, _mm_set1_epi8(slide_table::kMerge - 1));
    t.reached = _mm_sub_epi8(t.moved, t.merged);
    t.result = _mm_min_epu8(t.reached,
                            _mm_set1_epi8(static_cast<char>(std::min(maxValue, slide_table::kTopPlain + 1))));
    return t;
}

SLIDE_KERNEL inline void WriteGrid(const TableLines& t, size_t dir, SlideResult& out) {
    for (size_t row = 0; row < kBoardSide; ++row)
        Store(out.grid.data() + kBoardSide * row, _mm_shuffle_epi8(t.result, Load(kToGrid[dir][row].data())));
}

// Steps are written line by line, each line's four whole; the slots past its count write steps past the
// list's end, which the next line writes over.
struct StepWriter {
    __m128i turns[kBoardSide];            // each line's values and results in turns, twice
    const slide_table::StepWords* words;  // the direction's
};

SLIDE_KERNEL inline StepWriter MakeStepWriter(const slide_table::Plans& table, const TableLines& t,
                                              size_t dir) {
    StepWriter w;
    const __m128i turns01 = _mm_unpacklo_epi8(t.moved, t.result);
    const __m128i turns23 = _mm_unpackhi_epi8(t.moved, t.result);
    w.turns[0] = _mm_unpacklo_epi64(turns01, turns01);
    w.turns[1] = _mm_unpackhi_epi64(turns01, turns01);
    w.turns[2] = _mm_unpacklo_epi64(turns23, turns23);
    w.turns[3] = _mm_unpackhi_epi64(turns23, turns23);
    w.words = &table.steps[dir * kBoardSide * slide_table::kMaxPlans];
    return w;
}

SLIDE_KERNEL inline void WriteSteps(const StepWriter& w, const TableLines& t, int line, SlideStep* steps) {
    const __m128i words =
        Load(w.words[static_cast<size_t>(line * slide_table::kMaxPlans + t.shape[line]->plan)].words.data());
    const __m128i turns = w.turns[line];
    const __m128i first = _mm_unpacklo_epi64(turns, words);
    const __m128i last = _mm_unpackhi_epi64(turns, words);
    char* to = reinterpret_cast<char*>(steps);
    Store(to, _mm_shuffle_epi8(first, Load(kToSteps[0].data())));
    Store(to + 16, _mm_shuffle_epi8(last, Load(kToSteps[1].data())));
    Store(to + 32, _mm_shuffle_epi8(last, Load(kToSteps[2].data())));
}

// The hero merges of the table lines `merged` keeps.
struct Merges {
    int count;
    int scoreGain;
    int mergeValue;
};

SLIDE_KERNEL inline Merges CountMerges(const TableLines& t, __m128i merged) {
    Merges m;
    m.count = std::popcount(static_cast<unsigned>(_mm_movemask_epi8(merged)));
    const __m128i sums = _mm_sad_epu8(_mm_and_si128(t.result, merged), _mm_setzero_si128());
    m.scoreGain = _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
    // The highest byte reached: each word's higher byte, turned round from 255 so that the lowest word
    // is the highest.
    const __m128i reached = _mm_and_si128(t.reached, merged);
    const __m128i pairs = _mm_max_epu8(reached, _mm_srli_epi16(reached, 8));
    const __m128i turned = _mm_andnot_si128(pairs, _mm_set1_epi16(0xFF));
    m.mergeValue = 0xFF - (_mm_cvtsi128_si32(_mm_minpos_epu16(turned)) & 0xFFFF);
    return m;
}

// Some lines hold other tiles: those are walked, in their turn, so that the steps stay in line order.
SLIDE_KERNEL __attribute__((noinline)) void SlideSomeByTable(const BoardValues& values, SlideDirection d,
                                                             int maxValue, const RiseRule& rise,
                                                             SlideResult& out) {
    const slide_table::Plans& table = slide_table::LinePlans();
    const size_t dir = static_cast<size_t>(d);
    const Cells cells = ReadCells(values, maxValue);
    const __m128i toLines = Load(kToLines[dir].data());
    const TableLines t = ReadLines(table, cells, toLines, maxValue);
    WriteGrid(t, dir, out);
    const StepWriter writer = MakeStepWriter(table, t, dir);
    const __m128i plainCells =
        _mm_cmpeq_epi8(_mm_packs_epi16(cells.over01, cells.over23), _mm_setzero_si128());
    const unsigned plainBits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_shuffle_epi8(plainCells, toLines)));
    int at = 0;
    int tableSteps = 0;
    int plainLines[kBoardSide];
    for (int line = 0; line < kBoardSide; ++line) {
        plainLines[line] = (plainBits >> (4 * line) & 0xF) == 0xF ? -1 : 0;
        if (plainLines[line] != 0) {
            WriteSteps(writer, t, line, out.steps.data() + at);
            at += t.shape[line]->count;
            tableSteps += t.shape[line]->count;
            continue;
        }
        // The walk writes the cells its tiles end on, over the table's garbage.
        for (const int cell : kCells[dir][static_cast<size_t>(line)])
            out.grid[static_cast<size_t>(cell)] = 0;
        out.stepCount = at;
        WalkOne(values, d, line, maxValue, rise, out);
        at = out.stepCount;
    }
    const Merges merges = CountMerges(
        t,
        _mm_and_si128(t.merged, _mm_set_epi32(plainLines[3], plainLines[2], plainLines[1], plainLines[0])));
    out.stepCount = at;
    out.moves += tableSteps - merges.count;
    out.merges += merges.count;
    out.scoreGain += merges.scoreGain;
    out.mergeValue = std::max(out.mergeValue, merges.mergeValue);
    out.changed = out.merges > 0 || out.boxMerges > 0 || out.grid != values;
}

// A slide with its plain lines by table, any direction with the same code, so that no jump depends on the
// direction. Tiles are bytes here: the table takes tiles 0 to 15, none above the top, and results are at
// most 16.
SLIDE_KERNEL void SlideByTable(const BoardValues& values, SlideDirection d, int maxValue,
                               const RiseRule& rise, SlideResult& out) {
    // Fetched before the board is read: the first use builds the table in a call, and no register then
    // has to be kept across it.
    const slide_table::Plans& table = slide_table::LinePlans();
    const Cells cells = ReadCells(values, maxValue);
    const __m128i over = _mm_or_si128(cells.over01, cells.over23);
    if (!_mm_testz_si128(over, over)) {
        SlideSomeByTable(values, d, maxValue, rise, out);
        return;
    }
    // Every line by table, written out without a jump.
    const size_t dir = static_cast<size_t>(d);
    const TableLines t = ReadLines(table, cells, Load(kToLines[dir].data()), maxValue);
    WriteGrid(t, dir, out);
    const StepWriter writer = MakeStepWriter(table, t, dir);
    int at = 0;
    for (int line = 0; line < kBoardSide; ++line) {
        WriteSteps(writer, t, line, out.steps.data() + at);
        at += t.shape[line]->count;
    }
    const Merges merges = CountMerges(t, t.merged);
    out.stepCount = at;
    out.moves = at - merges.count;
    out.merges = merges.count;
    out.scoreGain = merges.scoreGain;
    out.mergeValue = merges.mergeValue;
    // Each slot against the cell it is written on.
    out.changed = _mm_movemask_epi8(_mm_cmpeq_epi8(t.result, t.lines)) != 0xFFFF;
}

#undef SLIDE_KERNEL

// Whether the processor runs the table path; the walk serves where it does not.
const bool kTableKernel = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") && __builtin_cpu_supports("popcnt");
}();

#endif

void WalkBoard(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise,
               SlideResult& out) {
    switch (d) {
        case SlideDirection::Up:
            return WalkAll<SlideDirection::Up>(values, maxValue, rise, out);
        case SlideDirection::Down:
            return WalkAll<SlideDirection::Down>(values, maxValue, rise, out);
        case SlideDirection::Left:
            return WalkAll<SlideDirection::Left>(values, maxValue, rise, out);
        case SlideDirection::Right:
            return WalkAll<SlideDirection::Right>(values, maxValue, rise, out);
    }
}

}  // namespace

SlideResult Slide(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    SlideResult out;
#if defined(SLIDE_TABLE_KERNEL)
    // Plain tiles merge with an equal one whenever they meet, and rise one tier, outside the idle mode; a
    // top below 0 leaves no cell plain, not even an empty one.
    if (kTableKernel && !rise.idle && maxValue >= 0 && static_cast<unsigned>(d) < 4) {
        SlideByTable(values, d, maxValue, rise, out);
        return out;
    }
#endif
    WalkBoard(values, d, maxValue, rise, out);
    return out;
}

SlideResult SlideWalked(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    SlideResult out;
    WalkBoard(values, d, maxValue, rise, out);
    return out;
}

int FindNewTileCell(const BoardValues& values, int start, bool forward, int avoid) {
    int cell = ((start % kBoardCells) + kBoardCells) % kBoardCells;
    for (int i = 0; i < kBoardCells; ++i) {
        if (values[static_cast<size_t>(cell)] == 0 && cell != avoid) return cell;
        cell = forward ? (cell + 1) % kBoardCells : (cell + kBoardCells - 1) % kBoardCells;
    }
    return -1;
}
