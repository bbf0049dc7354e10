/*
 * Checks that the leading rows of the level table can serve as arena ranks. CheckArenaRankContent
 * takes the loaded tables and skeletons from the engine and throws on a fault. CheckArenaRankRows
 * works on its arguments alone and returns the first fault as text.
 */
#include "arena/arena_rank_content.h"

#include <set>

#include "engine/animation/animation_system.h"
#include "engine/animation/skeleton.h"
#include "foundation/content.h"
#include "foundation/level_data.h"
#include "screens/box_data.h"

std::string CheckArenaRankRows(const LevelDB& table, const BoxData* boxes, const engine::SkeletonData* trophy,
                               const engine::SkeletonData* box, int maxRankLevel) {
    const auto& rows = table.dataArray;
    // Guards the indexing below: for 20 ranks a table of 19 rows ends here, while rows past the
    // 20th are not looked at.
    if (rows.size() < static_cast<size_t>(maxRankLevel))
        return "has " + std::to_string(rows.size()) + " rows, fewer than the " +
               std::to_string(maxRankLevel) + " arena ranks";
    std::set<std::string> trophies;
    for (size_t i = 0; i < static_cast<size_t>(maxRankLevel); ++i) {
        const LevelDBData& row = rows[i];
        const std::string at = "row of level " + std::to_string(row.level);
        // Index 0 must hold level 1, so a gap, a swap or a repeated level shows at the first
        // position it disturbs.
        if (row.level != static_cast<int>(i) + 1) return at + " stands at position " + std::to_string(i + 1);
        if (i > 0 && row.rank <= rows[i - 1].rank) return at + " has a \"rank\" that does not rise";
        if (row.trophy.empty()) return at + " has no \"trophy\"";
        if (!trophies.insert(row.trophy).second) return at + " repeats the trophy '" + row.trophy + "'";
        if (trophy && !trophy->HasSkin(row.trophy))
            return at + " names the trophy '" + row.trophy + "', which the trophy skeleton has no skin of";
        if (row.rewardcount <= 0) return at + " has no \"rewardcount\" above 0";
        // Gold needs no box lookup; its count has already been checked above.
        if (row.reward == "Gold") continue;
        // Without a box table every reward other than gold fails, unlike a missing skeleton.
        if (!boxes || !boxes->FindByKey(row.reward))
            return at + " has the reward '" + row.reward + "', neither \"Gold\" nor a box of boxes.json";
        if (box && !box->HasSkin(row.reward))
            return at + " has the reward box '" + row.reward + "', which the box skeleton has no skin of";
    }
    return {};
}

void CheckArenaRankContent(engine::Engine& e) {
    const LevelData* levels = e.data().FindFirst<LevelData>();
    if (!levels) return;
    auto& animation = e.System<engine::AnimationSystem>();
    const std::string wrong =
        CheckArenaRankRows(levels->db, e.data().FindFirst<BoxData>(), animation.Skeleton("trophy").get(),
                           animation.Skeleton("box").get(), levels->maxArenaRankLevel);
    if (!wrong.empty()) ThrowContentError("levels.json", wrong);
}
