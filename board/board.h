#pragma once
// Registration of the merge board: its effect templates and its settings (data/board.json), and the scene
// builder that puts a board of 16 cells into the scene being built.
#include <string>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"

class BlockEnemyManager;
class BlockManager;

// The board's settings: the cell pitch, and the enemy rows of the default enemy list (tile value 200 + i
// shows entry i) that a scene without a list of its own gives the battle state.
class BoardSettings : public engine::DataObject {
  public:
    struct Values {
        float cellSize = 1.6f;
        std::vector<std::string> enemyList;
        static constexpr auto Fields() {
            return std::tuple{engine::Field("cellSize", &Values::cellSize),
                              engine::Field("enemyList", &Values::enemyList)};
        }
    };
    explicit BoardSettings(Values v) : values(std::move(v)) {}
    Values values;

    // The loaded settings, or the defaults.
    static const Values& Get();
};

void RegisterBoard(engine::Engine& e);

struct BoardLayout {
    engine::Vector3 position{0, -2.6f, 0};  // the middle of the board
    float cellSize = 0;                     // 0: the settings' pitch
};

// The board object with its 16 cells (each with its collider tagged "GroundBlock", its centre, its dark
// overlay, shield and fire effects and its animator), built into the scene being built.
BlockManager* BuildBoard(const BoardLayout& layout = {});
// The opponent's mirror: the same 16 cells, which belong to no own board.
BlockEnemyManager* BuildEnemyBoard(const BoardLayout& layout = {});

// Fills the battle state's enemy list with the settings' enemy rows.
void UseDefaultEnemyList();
