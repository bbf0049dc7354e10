#pragma once
// What the arena's screens need of the rank rows of levels.json: thresholds that rise, a trophy of its own
// per rank that the trophy skeleton can show, and a reward that is gold or a box the table and the box
// skeleton know.
#include <string>

#include "engine/core/engine.h"

struct LevelDB;
namespace engine {
struct SkeletonData;
}
class BoxData;

// Empty when the first `maxRankLevel` rows serve; otherwise what is wrong, naming the row. A missing
// skeleton skips its skin check.
std::string CheckArenaRankRows(const LevelDB& table, const BoxData* boxes, const engine::SkeletonData* trophy,
                               const engine::SkeletonData* box, int maxRankLevel = 20);

// The check on the loaded content, failing the start with the file's name.
void CheckArenaRankContent(engine::Engine& e);
