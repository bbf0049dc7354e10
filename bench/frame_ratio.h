#pragma once
// The `ratio` counter of a frame benchmark: the time of one iteration (one frame) over the 16.7 ms a frame
// has at 60 frames a second, so 0.01 is 1 % of the frame. Counted on the CPU time of the timed part, which a
// busy machine disturbs less than the wall clock.
#include <benchmark/benchmark.h>

namespace benchframe {

inline void ReportFrameRatio(benchmark::State& state) {
    // A rate divides by the seconds measured, an iteration-invariant one multiplies by the iterations, and
    // the inversion turns frames-per-budget into budget used per frame.
    state.counters["ratio"] = benchmark::Counter(
        0.0167, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace benchframe
