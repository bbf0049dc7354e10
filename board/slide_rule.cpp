#include "board/slide_rule.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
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

// Steps a table line may write past the list's end: the other three lines walked give at most two a tile.
static_assert(2 * (kBoardCells - kBoardSide) + kBoardSide <= SlideResult::kMaxSteps);

// A step goes out as three 32-bit words: the kind and cells, the value, the result.
static_assert(sizeof(SlideStep) == 12 && offsetof(SlideStep, index) == 1 && offsetof(SlideStep, from) == 2 &&
              offsetof(SlideStep, to) == 3 && offsetof(SlideStep, value) == 4 &&
              offsetof(SlideStep, result) == 8);
static_assert(sizeof(slide_table::StepBlock) == 4 * sizeof(SlideStep));

// Lines walked tile by tile: those the table leaves out, and all of them without the table.
template <SlideDirection D, int kLine>
void WalkOne(const BoardValues& values, int maxValue, const RiseRule& rise, SlideResult& out) {
    int v[kBoardSide + 1];
    for (int p = 0; p < kBoardSide; ++p)
        v[p] = values[static_cast<size_t>(LineCell(D, kLine, p))];
    v[kBoardSide] = 0;
    WalkLine(v, kCells[static_cast<size_t>(D)][kLine], maxValue, rise, out);
}

template <SlideDirection D>
void WalkAll(const BoardValues& values, int maxValue, const RiseRule& rise, SlideResult& out) {
    [&]<int... kLine>(std::integer_sequence<int, kLine...>) {
        (WalkOne<D, kLine>(values, maxValue, rise, out), ...);
    }
    (std::make_integer_sequence<int, kBoardSide>{});
}

#if defined(__SSE2__)

// What the table lines gather before it goes into the result.
struct TableTotals {
    int steps = 0;
    uint32_t tally = 0;                        // the plans' tallies added up
    __m128i scoreGain = _mm_setzero_si128();   // by slot
    __m128i mergeValue = _mm_setzero_si128();  // by slot
};

inline __m128i Load(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

inline void Store(void* p, __m128i v) {
    _mm_storeu_si128(static_cast<__m128i*>(p), v);
}

// Lanes turned round: 3, 2, 1, 0.
inline __m128i Turned(__m128i v) {
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3));
}

// Lane i of out[j] is lane j of in[i].
inline void Transpose(__m128i a0, __m128i a1, __m128i a2, __m128i a3, __m128i (&out)[kBoardSide]) {
    const __m128i a = _mm_unpacklo_epi32(a0, a1);
    const __m128i b = _mm_unpackhi_epi32(a0, a1);
    const __m128i c = _mm_unpacklo_epi32(a2, a3);
    const __m128i d = _mm_unpackhi_epi32(a2, a3);
    out[0] = _mm_unpacklo_epi64(a, c);
    out[1] = _mm_unpackhi_epi64(a, c);
    out[2] = _mm_unpacklo_epi64(b, d);
    out[3] = _mm_unpackhi_epi64(b, d);
}

// A line of plain tiles by its plan: the plan's step block for this line with the tiles' values filled in,
// written whole. No jump depends on the tiles, the cost of a random board; the slots past the plan's count
// write steps past the list's end, which the next line writes over. `pair` holds the line's four values as
// 16-bit words, twice: its 32-bit lanes are positions 0 and 1, 2 and 3, 0 and 1, 2 and 3. Gives the line's
// tiles after the slide, front first. Tiles and results are at most 16, so 16-bit minimum and maximum
// serve.
template <SlideDirection D, int kLine>
__attribute__((always_inline)) inline __m128i TableLine(const slide_table::Plan& plan, __m128i front,
                                                        __m128i back, __m128i top, SlideResult& out,
                                                        TableTotals& totals) {
    // The tile each slot takes, by the plan's factors: 0 on an empty slot.
    const __m128i moved = _mm_add_epi32(_mm_madd_epi16(front, Load(plan.fromFront.data())),
                                        _mm_madd_epi16(back, Load(plan.fromBack.data())));
    // A pair rises one tier, capped at the top (MergeResult outside the idle mode); a lone tile is at most
    // the top already.
    const __m128i reached = _mm_add_epi32(moved, Load(plan.rise.data()));
    const __m128i result = _mm_min_epi16(reached, top);

    // The four steps are twelve words: kind and cells, value, result, four times over; the block holds the
    // kinds and cells, the line gives the values and results.
    const __m128i first = _mm_unpacklo_epi32(moved, result);   // slots 0 and 1: value, result, value, result
    const __m128i second = _mm_unpackhi_epi32(moved, result);  // slots 2 and 3
    const __m128i* block = reinterpret_cast<const __m128i*>(
        plan.blocks[static_cast<size_t>(D) * kBoardSide + kLine].steps.data());
    const __m128i keepMiddle = _mm_set_epi32(0, -1, -1, 0);
    const __m128i dropSecond = _mm_set_epi32(-1, -1, 0, -1);
    char* steps = reinterpret_cast<char*>(out.steps.data() + totals.steps);
    Store(steps, _mm_or_si128(Load(block), _mm_and_si128(_mm_slli_si128(first, 4), keepMiddle)));
    Store(steps + 16,
          _mm_or_si128(Load(block + 1), _mm_or_si128(_mm_srli_si128(first, 8), _mm_slli_si128(second, 12))));
    Store(steps + 32,
          _mm_or_si128(Load(block + 2),
                       _mm_and_si128(_mm_shuffle_epi32(second, _MM_SHUFFLE(3, 2, 1, 1)), dropSecond)));

    const __m128i pairs = Load(plan.pairs.data());
    totals.scoreGain = _mm_add_epi32(totals.scoreGain, _mm_and_si128(result, pairs));
    totals.mergeValue = _mm_max_epi16(totals.mergeValue, _mm_and_si128(reached, pairs));
    totals.steps += plan.count;
    totals.tally += plan.tally;
    return result;
}

// Lines l and l + 1 as 16-bit words, and their keys.
struct LinePair {
    __m128i words;
    unsigned keys[2];
};

inline LinePair Pair(__m128i line, __m128i next) {
    LinePair pair;
    pair.words = _mm_packs_epi32(line, next);
    // Four bits a position: the sums of two neighbours first, then of the two halves.
    __m128i sums = _mm_madd_epi16(pair.words, _mm_set_epi16(4096, 256, 16, 1, 4096, 256, 16, 1));
    sums = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(2, 3, 0, 1)));
    pair.keys[0] = static_cast<unsigned>(_mm_extract_epi16(sums, 0));
    pair.keys[1] = static_cast<unsigned>(_mm_extract_epi16(sums, 4));
    return pair;
}

template <SlideDirection D>
void SlideByTable(const BoardValues& values, int maxValue, const RiseRule& rise, SlideResult& out) {
    constexpr bool kVertical = D == SlideDirection::Up || D == SlideDirection::Down;
    const slide_table::Plans& table = slide_table::LinePlans();
    const slide_table::Plan* plans = table.plans.data();
    __m128i rows[kBoardSide];
    for (int r = 0; r < kBoardSide; ++r)
        rows[r] = Load(values.data() + kBoardSide * r);
    // lines[l]: line l, front first.
    __m128i lines[kBoardSide];
    if constexpr (D == SlideDirection::Up) {
        Transpose(rows[0], rows[1], rows[2], rows[3], lines);
    } else if constexpr (D == SlideDirection::Down) {
        Transpose(rows[3], rows[2], rows[1], rows[0], lines);
    } else {
        for (int i = 0; i < kBoardSide; ++i)
            lines[i] = D == SlideDirection::Left ? rows[i] : Turned(rows[i]);
    }
    // The table takes tiles 0 to 15 none of which is above the top. Bits above the lowest four catch a
    // negative value (a damaged board) as well.
    const __m128i notPlain = _mm_set1_epi32(~slide_table::kTopPlain);
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi32(maxValue);
    const bool lowTop = maxValue < slide_table::kTopPlain;
    // Lanes of tiles 0 to 15, and (for a top below 15) none above the top.
    const auto plain = [&](__m128i tiles) {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(tiles, notPlain), zero)) == 0xFFFF;
    };
    const auto underTop = [&](__m128i tiles) {
        return !lowTop || _mm_movemask_epi8(_mm_cmpgt_epi32(tiles, limit)) == 0;
    };
    const auto plainLine = [&](__m128i line) { return plain(line) && underTop(line); };
    // The whole board at once: its highest tile is a 16-bit maximum once every tile is 0 to 15.
    const bool allPlain =
        plain(_mm_or_si128(_mm_or_si128(rows[0], rows[1]), _mm_or_si128(rows[2], rows[3]))) &&
        underTop(_mm_max_epi16(_mm_max_epi16(rows[0], rows[1]), _mm_max_epi16(rows[2], rows[3])));
    const LinePair pairs[2] = {Pair(lines[0], lines[1]), Pair(lines[2], lines[3])};
    const __m128i top = _mm_set1_epi32(std::min(maxValue, slide_table::kTopPlain + 1));
    TableTotals totals;
    const auto line = [&]<int kLine>(std::integral_constant<int, kLine>) __attribute__((always_inline)) {
        const LinePair& pair = pairs[kLine / 2];
        const int half = kLine % 2 == 0 ? 0x00 : 0xAA;
        return TableLine<D, kLine>(plans[table.byLine[pair.keys[kLine % 2]]],
                                   _mm_shuffle_epi32(pair.words, half),
                                   _mm_shuffle_epi32(pair.words, half + 0x55), top, out, totals);
    };
    if (allPlain) {
        // Every line by table, written out without a jump.
        const __m128i after[kBoardSide] = {
            line(std::integral_constant<int, 0>{}), line(std::integral_constant<int, 1>{}),
            line(std::integral_constant<int, 2>{}), line(std::integral_constant<int, 3>{})};
        if constexpr (kVertical) {
            __m128i grid[kBoardSide];
            Transpose(after[0], after[1], after[2], after[3], grid);
            for (int r = 0; r < kBoardSide; ++r)
                Store(out.grid.data() + kBoardSide * r,
                      grid[D == SlideDirection::Up ? r : kBoardSide - 1 - r]);
        } else {
            for (int r = 0; r < kBoardSide; ++r)
                Store(out.grid.data() + kBoardSide * r,
                      D == SlideDirection::Left ? after[r] : Turned(after[r]));
        }
    } else {
        [&]<int... kLine>(std::integer_sequence<int, kLine...>) {
            (
                [&] {
                    if (plainLine(lines[kLine])) {
                        alignas(16) int tiles[kBoardSide];
                        _mm_store_si128(reinterpret_cast<__m128i*>(tiles),
                                        line(std::integral_constant<int, kLine>{}));
                        for (int p = 0; p < kBoardSide; ++p)
                            out.grid[static_cast<size_t>(LineCell(D, kLine, p))] = tiles[p];
                        return;
                    }
                    // The walk counts into the result itself, so the table lines' steps go in first.
                    out.stepCount = totals.steps;
                    WalkOne<D, kLine>(values, maxValue, rise, out);
                    totals.steps = out.stepCount;
                }(),
                ...);
        }
        (std::make_integer_sequence<int, kBoardSide>{});
    }
    const int merges = static_cast<int>(totals.tally >> 8 & 0xFF);
    const int moves = static_cast<int>(totals.tally & 0xFF) - merges;
    __m128i score =
        _mm_add_epi32(totals.scoreGain, _mm_shuffle_epi32(totals.scoreGain, _MM_SHUFFLE(1, 0, 3, 2)));
    score = _mm_add_epi32(score, _mm_shuffle_epi32(score, _MM_SHUFFLE(2, 3, 0, 1)));
    __m128i best =
        _mm_max_epi16(totals.mergeValue, _mm_shuffle_epi32(totals.mergeValue, _MM_SHUFFLE(1, 0, 3, 2)));
    best = _mm_max_epi16(best, _mm_shuffle_epi32(best, _MM_SHUFFLE(2, 3, 0, 1)));
    out.stepCount = totals.steps;
    if (allPlain) {
        // Nothing else has counted into the result: its fields are set, not added to, so that none is read
        // back just after the stores that cleared it.
        out.moves = moves;
        out.merges = merges;
        out.scoreGain = _mm_cvtsi128_si32(score);
        out.mergeValue = _mm_cvtsi128_si32(best);
        out.changed = merges > 0 || (totals.tally >> 16) != 0;
        return;
    }
    out.moves += moves;
    out.merges += merges;
    out.scoreGain += _mm_cvtsi128_si32(score);
    out.mergeValue = std::max(out.mergeValue, _mm_cvtsi128_si32(best));
    out.changed = out.merges > 0 || out.boxMerges > 0 || out.grid != values;
}

#endif

template <SlideDirection D, bool kUseTable>
__attribute__((always_inline)) inline void SlideLines(const BoardValues& values, int maxValue,
                                                      const RiseRule& rise, SlideResult& out) {
#if defined(__SSE2__)
    // Plain tiles merge with an equal one whenever they meet, and rise one tier; a top tier below the
    // highest plain tile leaves the tiles above it to the walk.
    if (kUseTable && !rise.idle) return SlideByTable<D>(values, maxValue, rise, out);
#endif
    WalkAll<D>(values, maxValue, rise, out);
    out.changed = out.merges > 0 || out.boxMerges > 0 || out.grid != values;
}

template <bool kUseTable>
__attribute__((always_inline)) inline SlideResult SlideBoard(const BoardValues& values, SlideDirection d,
                                                             int maxValue, const RiseRule& rise) {
    SlideResult out;
    switch (d) {
        case SlideDirection::Up:
            SlideLines<SlideDirection::Up, kUseTable>(values, maxValue, rise, out);
            break;
        case SlideDirection::Down:
            SlideLines<SlideDirection::Down, kUseTable>(values, maxValue, rise, out);
            break;
        case SlideDirection::Left:
            SlideLines<SlideDirection::Left, kUseTable>(values, maxValue, rise, out);
            break;
        case SlideDirection::Right:
            SlideLines<SlideDirection::Right, kUseTable>(values, maxValue, rise, out);
            break;
    }
    return out;
}

}  // namespace

SlideResult Slide(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    return SlideBoard<true>(values, d, maxValue, rise);
}

SlideResult SlideWalked(const BoardValues& values, SlideDirection d, int maxValue, const RiseRule& rise) {
    return SlideBoard<false>(values, d, maxValue, rise);
}

int FindNewTileCell(const BoardValues& values, int start, bool forward, int avoid) {
    int cell = ((start % kBoardCells) + kBoardCells) % kBoardCells;
    for (int i = 0; i < kBoardCells; ++i) {
        if (values[static_cast<size_t>(cell)] == 0 && cell != avoid) return cell;
        cell = forward ? (cell + 1) % kBoardCells : (cell + kBoardCells - 1) % kBoardCells;
    }
    return -1;
}
