// The swipe step and the slides: the slide rule decides, the board moves and merges the figures and writes
// the values back.
#include <algorithm>

#include "board/block_manager.h"
#include "board/tile_value.h"
#include "combat/move_controll.h"
#include "foundation/inven_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"

namespace {

constexpr int kComboFrames = 45;
// Also written into the stat.speed of a figure that slides.
constexpr float kSlideSpeed = 20.0f;
constexpr float kBoxJoinSpeed = 16.0f;

// Without stage data the board counts as not idle.
bool Idle(const StageData* stage) {
    return stage && stage->mode == StageMode::IdleBattle;
}

}  // namespace

RiseRule BlockManager::CurrentRiseRule() const {
    // Covers every tier up to maxValue, at most 99, because one slide can merge several values;
    // MergeBlock looks up just the tier it merges. Outside idle mode the owned set stays empty.
    RiseRule rule;
    rule.idle = Idle(stageData);
    if (rule.idle)
        for (int tier = 1; tier <= std::min(maxValue, 99); ++tier)
            rule.ownedTiers.set(static_cast<size_t>(tier), InvenData::GetCountByTier(tier) > 0);
    return rule;
}

void BlockManager::SwipeStep() {
    // Taken before any figure moves, and put in the history only if the slide changes something.
    BackUpBlock snapshot = Snapshot();
    mergeHeros.clear();
    // The vertical part wins: (-1, 1) is Up. A zero gesture would come out as Right, so the caller
    // must have a real one.
    SlideDirection direction = gesture.y > 0   ? SlideDirection::Up
                               : gesture.y < 0 ? SlideDirection::Down
                               : gesture.x < 0 ? SlideDirection::Left
                                               : SlideDirection::Right;
    if (isReverseTouch) {
        switch (direction) {
            case SlideDirection::Up:
                direction = SlideDirection::Down;
                break;
            case SlideDirection::Down:
                direction = SlideDirection::Up;
                break;
            case SlideDirection::Left:
                direction = SlideDirection::Right;
                break;
            case SlideDirection::Right:
                direction = SlideDirection::Left;
                break;
        }
    }
    // The gesture is used up here, whether or not the board then moves.
    gesture = engine::Vector2::zero();
    // Starts from zero so that the test for the combo below sees this step's merges and not an
    // earlier one's.
    mergeValue = 0;
    const bool changed = SlideBoard(direction);
    isMoveBlock = false;
    if (!changed) {
        // blankCount was recounted by SlideBoard just now. With a blank cell left, the flag keeps
        // its former value.
        if (blankCount == 0) isNoMoreMove = true;
        return;
    }
    isNoMoreMove = false;
    AddBackUp(std::move(snapshot));
    isMoveBlock = true;
    AddNewBlock();
    data.moveCount += 1;
    SoundManager* sound = SoundManager::instance();
    if (sound) sound->PlaySlide();
    // MergeBox does not touch mergeValue, so joining boxes alone neither plays this sound nor
    // extends the combo. The sound gets the count before it grows.
    if (mergeValue >= 1) {
        if (sound) sound->PlayMerge(mergeCombo);
        mergeCombo += 1;
        mergeComboFrame = kComboFrames;
    }
}

bool BlockManager::SlideBoard(SlideDirection direction) {
    // The whole slide is worked out on plain values first. The steps then carry the figures along,
    // and the resulting grid has the last word on the cell values.
    const SlideResult rule = Slide(Values(), direction, maxValue, CurrentRiseRule());
    // Order matters: each step shifts figures between cells, and a later one finds them where the
    // earlier ones left them.
    for (const SlideStep& step : rule.Steps()) {
        switch (step.kind) {
            case SlideStep::Kind::Move:
                MoveBlock(step.value, step.index, step.to);
                break;
            case SlideStep::Kind::Merge:
                MergeBlock(step.value, step.index, step.from, step.to);
                break;
            case SlideStep::Kind::BoxMerge:
                MergeBox(step.value, step.index, step.from, step.to);
                data.boxMergeCount += 1;
                break;
            case SlideStep::Kind::Bump:
                Bump(step.index, step.from);
                break;
        }
    }
    valuesCount.fill(0);
    blankCount = 0;
    // Merges are counted separately because MergeBlock already zeroes the cell of the joining
    // tile, which the comparison below would then not notice.
    bool changed = rule.merges > 0 || rule.boxMerges > 0;
    for (int i = 0; i < kBoardCells; ++i) {
        BlockControll* cell = Cell(i);
        if (!cell) continue;
        if (HeroControll* figure = cell->hero.get(); figure && figure->Health() <= 0) {
            // Killed by a bump: the cell is blank, and that alone is no change.
            cell->Clear();
            ++blankCount;
            continue;
        }
        const int v = rule.grid[static_cast<size_t>(i)];
        // MoveBlock leaves the values alone, so a plain move shows up here: a 3 going from cell 2
        // to an empty cell 0 differs in both cells.
        if (cell->value != v) changed = true;
        cell->value = v;
        if (v >= 0 && v < static_cast<int>(valuesCount.size())) ++valuesCount[static_cast<size_t>(v)];
        if (v <= 0) ++blankCount;
    }
    return changed;
}

// The figure at fromIndex strikes the one at index with its own stats. One that dies keeps its
// cell until the final pass of SlideBoard clears it.
void BlockManager::Bump(int index, int fromIndex) {
    BlockControll* front = Cell(index);
    BlockControll* behind = Cell(fromIndex);
    HeroControll* hit = front ? front->hero.get() : nullptr;
    HeroControll* hitter = behind ? behind->hero.get() : nullptr;
    if (hit && hitter) hit->DamageHit(hitter->stat);
}

int BlockManager::MoveBlock(int value, int fromIndex, int toIndex) {
    if (fromIndex == toIndex) return value;
    BlockControll* from = Cell(fromIndex);
    BlockControll* to = Cell(toIndex);
    if (!from || !to) return value;
    // The target is emptied first, then takes the figure, and only then does the source let go of
    // it, so the figure ends up in one cell.
    to->ClearHero();
    HeroControll* figure = from->hero.get();
    to->hero = figure;
    from->ForgetHero();
    if (figure) {
        figure->stat.speed = kSlideSpeed;
        if (MoveControll* mover = figure->moveControll.get()) mover->MoveTo(to->Position(), kSlideSpeed);
        Send("MoveEnemy", kits::RpcTarget::Others, value, figure->key, fromIndex, toIndex, data.score);
    }
    return value;
}

int BlockManager::MergeBlock(int value, int index, int fromIndex, int toIndex) {
    BlockControll* front = Cell(index);
    BlockControll* behind = Cell(fromIndex);
    BlockControll* dest = Cell(toIndex);
    if (!front || !behind || !dest) return value;
    RiseRule rule;
    rule.idle = Idle(stageData);
    // The bounds keep the index inside the owned set, which is used up to 99.
    if (rule.idle && value >= 0 && value < 100)
        rule.ownedTiers.set(static_cast<size_t>(value), InvenData::GetCountByTier(value) > 0);
    const MergeRise rise = MergeResult(value, maxValue, rule);
    // reached drives the highest value and the combo, while the tile actually placed, which can
    // differ, is what scores.
    mergeValue = std::max(mergeValue, rise.reached);
    highValue = std::max(highValue, rise.reached);
    const int t = rise.tile;
    data.score += t;

    HeroControll* first = front->hero.get();
    HeroControll* joining = behind->hero.get();
    // Read before any cell is cleared, since the destination may be the front cell itself. The
    // times add up: 3 and 2 seconds give the merged figure 5.
    const bool shielded = (first && first->isShield) || (joining && joining->isShield);
    const float shieldSeconds = (first ? first->shieldTime : 0.0f) + (joining ? joining->shieldTime : 0.0f);

    dest->ClearHero();
    HeroControll* made = dest->SetHero(t, 1, front->Position());
    dest->SetAddFX();
    if (made) {
        mergeHeros.emplace_back(made);
        if (shielded) made->DoShield(shieldSeconds);
    }
    // When both are the same cell it already holds the merged figure, and clearing it would remove
    // that.
    if (toIndex != index) front->ClearHero();
    if (joining) {
        board_fx::DropCarried(joining);
        if (MoveControll* mover = joining->moveControll.get())
            mover->MoveToRemove(dest->transform()->localPosition().xy(), kSlideSpeed);
        // The joining figure is still gliding in and removes itself on arrival, so its cell only
        // forgets it.
        behind->ForgetHero();
        behind->value = 0;
        dest->MakeFX("FXMerge");
        if (made)
            Send("AddEnemy", kits::RpcTarget::Others, t, made->key, index, fromIndex, toIndex, data.score);
    } else if (made) {
        Send("MoveEnemy", kits::RpcTarget::Others, t, made->key, index, toIndex, data.score);
    }
    return t;
}

int BlockManager::MergeBox(int value, int index, int fromIndex, int toIndex) {
    BlockControll* front = Cell(index);
    BlockControll* behind = Cell(fromIndex);
    BlockControll* dest = Cell(toIndex);
    if (!front || !behind || !dest) return value + 1;
    // The level comes from the idle stage or is 1; the levels of the two boxes are not consulted.
    const int level = Idle(stageData) ? StageData::idleStage() : 1;
    dest->ClearHero();
    dest->SetBox(value + 1, level, front->Position());
    dest->SetAddFX();
    if (toIndex != index) front->ClearHero();
    // Without a joining figure the new box still appears, but with no effect or sound.
    if (HeroControll* joining = behind->hero.get()) {
        board_fx::DropCarried(joining);
        if (MoveControll* mover = joining->moveControll.get())
            mover->MoveToRemove(dest->transform()->localPosition().xy(), kBoxJoinSpeed);
        dest->MakeFX("FXMerge");
        behind->ForgetHero();
        if (SoundManager* sound = SoundManager::instance()) sound->PlayMergeBox();
    }
    return value + 1;
}
