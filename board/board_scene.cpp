// The board's content: effect templates, settings, and the scene builder of the 16 cells.
#include <algorithm>
#include <cmath>

#include "board/arena_spell_controll.h"
#include "board/block_enemy_manager.h"
#include "board/block_manager.h"
#include "board/board.h"
#include "board/board_only_scenes.h"
#include "board/skill_button.h"
#include "combat/effects.h"
#include "engine/animation/particles.h"
#include "engine/animation/sprite_renderer.h"
#include "engine/physics/physics2d.h"
#include "foundation/content.h"
#include "foundation/heros_data.h"
#include "foundation/stage_data.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

constexpr std::string_view kFile = "board.json";
// Each cell's animator runs this graph, and the state names given to AddBehaviour in BuildCells
// are states of it, so a state renamed in the graph must be renamed there too.
constexpr const char* kCellGraph = "block";

// How a cell's tile looks through the states of its graph: the reveal grows it, a creation pulses it, the
// victory light flashes it and the defeat darkens it (and keeps it dark).
class CellLook final : public engine::StateMachineBehaviour {
  public:
    // One kind can serve several states: BuildCells uses Reveal for both Popup and Popdown, and
    // Pulse for both Create and Start.
    enum class Kind { Rest, Reveal, Pulse, Flash, Darken };
    CellLook(engine::SpriteRenderer* tile, Kind kind) : tile_(tile), kind_(kind) {}

    // Posing on entry as well as on update means the tile takes the new state's look at once,
    // without a frame left over from the state before.
    void OnStateEnter(engine::Animator&, const engine::AnimatorStateInfo& state, int) override {
        Pose(state);
    }
    void OnStateUpdate(engine::Animator&, const engine::AnimatorStateInfo& state, int) override {
        Pose(state);
    }

  private:
    // Scale and colour are both written in full on every call, starting from size 1 and white, so
    // a state never inherits what the previous one left behind. Going back to Rest is therefore
    // enough to undo a flash or the darkening.
    void Pose(const engine::AnimatorStateInfo& state) {
        engine::SpriteRenderer* tile = tile_.get();
        if (!tile) return;
        // A state can stay current after its time has run out. The clamp then holds the end pose,
        // which is what keeps a defeated board dark.
        const float t = std::clamp(state.normalizedTime, 0.0f, 1.0f);
        float scale = 1.0f;
        engine::Color color = engine::Color::white();
        switch (kind_) {
            case Kind::Rest:
                break;
            case Kind::Reveal: {
                // Out past full size, then back.
                const float u = t - 1.0f;
                // With u running from -1 to 0 the size starts at 1 - 2.7 + 1.7 = 0, passes full
                // size to peak near 1.10 at about t = 0.58, and settles at exactly 1 when u
                // reaches 0.
                scale = 1.0f + 2.7f * u * u * u + 1.7f * u * u;
                break;
            }
            case Kind::Pulse:
                // Half a sine wave: the size is 1 at both ends and 1.08 in the middle, so the tile
                // joins the Rest look without a jump.
                scale = 1.0f + 0.08f * std::sin(t * 3.14159265f);
                break;
            case Kind::Flash: {
                const float k = std::sin(t * 3.14159265f);
                // Blue drops most and red not at all, so the middle of the flash is a warm yellow
                // (1, 0.85, 0.4). At both ends k is 0 and the tile is white again.
                color = {1.0f, 1.0f - 0.15f * k, 1.0f - 0.6f * k, 1.0f};
                scale = 1.0f + 0.05f * k;
                break;
            }
            case Kind::Darken: {
                // Falls evenly from 1 to 0.4 and, unlike the pulse and the flash, does not come
                // back.
                const float k = 1.0f - 0.6f * t;
                color = {k, k, k, 1.0f};
                break;
            }
        }
        tile->transform()->SetLocalScale({scale, scale, 1.0f});
        tile->color = color;
    }

    engine::Ref<engine::SpriteRenderer> tile_;
    Kind kind_;
};

// Common body of the particle templates: the effect and its FXControll sit together on the
// template's root. A looping effect has no end of its own and must be returned by whoever spawned
// it.
void BuildParticle(GameObject& root, const char* sprite, float duration, bool loop, Vector2 size, int order) {
    auto* p = root.AddComponent<engine::ParticleEffect>();
    p->sprite = sprite;
    p->duration = duration;
    p->loop = loop;
    p->size = size;
    p->sortingOrder = order;
    root.AddComponent<FXControll>();
}

// The sorting orders here are chosen against those of the cells: back panel -60, tiles -50, dark
// cover -40, shield 30 and fire 31. One-shot effects start at 35 to show over all of these.
void RegisterEffects(engine::Engine& e) {
    e.RegisterTemplate("FXCreate", [](GameObject& root) {
        BuildParticle(root, "fx_create", 0.5f, false, {1.2f, 1.2f}, 35);
    });
    e.RegisterTemplate("FXCall", [](GameObject& root) {
        BuildParticle(root, "fx_call", 0.6f, false, {1.3f, 1.3f}, 35);
    });
    e.RegisterTemplate("FXMerge", [](GameObject& root) {
        BuildParticle(root, "fx_merge", 0.4f, false, {1.4f, 1.4f}, 36);
    });
    e.RegisterTemplate("SoulExplosion", [](GameObject& root) {
        BuildParticle(root, "fx_soul_explosion", 0.6f, false, {1.5f, 1.5f}, 40);
    });
    // Burns until the cell puts it out and returns it.
    e.RegisterTemplate("FireField", [](GameObject& root) {
        // Order 5 puts the flames over the tile and its dark cover but under the shield and fire
        // marks.
        BuildParticle(root, "fx_fire_field", 1.0f, true, {1.4f, 0.8f}, 5);
    });
    // The arena spells: the marker, the hit and shield flashes on a cell, and the reversal and fog that stay
    // on a board until it returns them (the fog covers the board, figures and all).
    e.RegisterTemplate("SpellAttackFX", [](GameObject& root) {
        auto* spell = root.AddComponent<ArenaSpellControll>();
        spell->animator = root.AddComponent<engine::Animator>();
        // The icon hangs under this node and not under the root, so moving or scaling the centre
        // takes the disc and the icon along together. Order 46 keeps the icon on top of the disc's
        // 45.
        GameObject* body = GameObject::Create("Center", &root);
        auto* disc = body->AddComponent<engine::SpriteRenderer>();
        disc->sprite = "fx_spell_body";
        disc->size = {0.9f, 0.9f};
        disc->sortingOrder = 45;
        spell->center = body;
        auto* icon = GameObject::Create("Icon", body)->AddComponent<engine::SpriteRenderer>();
        icon->sprite = "icon_spell";
        icon->size = {0.6f, 0.6f};
        icon->sortingOrder = 46;
        spell->icon = icon;
        spell->audioClip = engine::AudioClip::Find("sfx_magic");
    });
    e.RegisterTemplate("SwordHit", [](GameObject& root) {
        BuildParticle(root, "fx_sword_hit", 0.5f, false, {1.3f, 1.3f}, 41);
    });
    e.RegisterTemplate("ShieldBlockFX", [](GameObject& root) {
        BuildParticle(root, "fx_shield_block", 0.6f, false, {1.5f, 1.5f}, 42);
    });
    e.RegisterTemplate("ReverseGoundFX", [](GameObject& root) {
        // Order -45 lies between the tiles and their dark cover, so the reversal tints the ground
        // and leaves the cell marks readable.
        BuildParticle(root, "fx_reverse_ground", 1.0f, true, {6.8f, 6.8f}, -45);
    });
    e.RegisterTemplate("FogBlack", [](GameObject& root) {
        BuildParticle(root, "fx_fog_black", 1.0f, true, {7.0f, 7.0f}, 60);
    });
}

// The position is local to the parent. The renderer is returned, and callers that need to switch
// the whole sprite on and off go through its game object.
engine::SpriteRenderer* AddSprite(GameObject* parent, const char* name, const char* sprite, Vector3 at,
                                  Vector2 size, int order) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(at);
    auto* s = go->AddComponent<engine::SpriteRenderer>();
    s->sprite = sprite;
    s->size = size;
    s->sortingOrder = order;
    return s;
}

}  // namespace

// Falls back to the defaults of Values while no settings object has been loaded, so a caller never
// has to check for a missing one.
const BoardSettings::Values& BoardSettings::Get() {
    static const Values defaults{};
    const auto* settings = engine::Engine::Get().data().FindFirst<BoardSettings>();
    return settings ? settings->values : defaults;
}

// The effects, buttons and scenes are registered right away, while the content is read only when
// the engine runs the loader.
void RegisterBoard(engine::Engine& e) {
    RegisterEffects(e);
    RegisterSkillButtons(e);
    RegisterBoardOnlyScenes(e);
    e.RegisterDataLoader([](engine::Engine& engine) {
        auto values = ReadContentRecord<BoardSettings::Values>(kFile);
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // sizes.
        if (!(values.cellSize > 0)) ThrowContentError(kFile, "\"cellSize\" should be above 0");
        if (values.enemyList.size() > static_cast<size_t>(StageData::kEnemyListSize))
            ThrowContentError(kFile, "\"enemyList\" has " + std::to_string(values.enemyList.size()) +
                                         " rows; the battle state keeps " +
                                         std::to_string(StageData::kEnemyListSize));
        // The keys can be checked only against heroes that are already loaded. Without a HerosData
        // the list is accepted as it stands.
        const auto* heroes = engine.data().FindFirst<HerosData>();
        for (const std::string& key : values.enemyList)
            if (heroes && !heroes->FindByKey(key))
                ThrowContentError(kFile,
                                  "\"enemyList\" names '" + key + "', which heroes.json does not have");
        // Moved into the data store last, because the checks above still read the values.
        engine.data().Emplace<BoardSettings>(std::move(values));
    });
}

// Replaces the stage's list: the reset comes first, so keys from an earlier battle do not stay in
// front of the defaults. Without a stage nothing happens.
void UseDefaultEnemyList() {
    StageData* stage = StageData::Instance();
    if (!stage) return;
    stage->ResetEnemyList();
    for (const std::string& key : BoardSettings::Get().enemyList)
        stage->AddEnemyList(key);
}

namespace {

// The 16 cells in index order below `root`; `board` is the own board they belong to (none on the mirror).
std::vector<engine::Ref<BlockControll>> BuildCells(GameObject* root, float size, BlockManager* board) {
    std::vector<engine::Ref<BlockControll>> cells;
    // A figure stands on its cell's position, its feet low on the tile.
    const float tileRise = size * 0.4f;
    for (int row = 0; row < kBoardSide; ++row)
        for (int column = 0; column < kBoardSide; ++column) {
            // Row 0 is the top row, so index 0 is the top left cell and 15 the bottom right one.
            // Index 6 is row 1, column 2: at size 1 its node lies at (0.5, 0.1) and its tile is
            // centred at (0.5, 0.5).
            const int index = column + kBoardSide * row;
            GameObject* go = GameObject::Create("Block " + std::to_string(index), root);
            go->SetTag("GroundBlock");
            const float x = (static_cast<float>(column) - 1.5f) * size;
            const float y = (1.5f - static_cast<float>(row)) * size - tileRise;
            go->transform()->SetLocalPosition({x, y, 0});
            auto* collider = go->AddComponent<engine::BoxCollider2D>();
            collider->size = {size * 0.96f, size * 0.96f};
            // Without the offset the touch area would sit around the figure's feet, not on the
            // tile.
            collider->offset = {0, tileRise};
            // The parity of row plus column gives a chequered pattern. The index alone would give
            // stripes, since a row has an even number of cells.
            engine::SpriteRenderer* tile =
                AddSprite(go, "Tile", (row + column) % 2 ? "tile_cell_b" : "tile_cell_a", {0, tileRise, 0},
                          {size * 0.94f, size * 0.94f}, -50);
            auto* anim = go->AddComponent<engine::Animator>();
            anim->controllerName = kCellGraph;
            using Kind = CellLook::Kind;
            anim->AddBehaviour<CellLook>("Idle", tile, Kind::Rest);
            anim->AddBehaviour<CellLook>("Popup", tile, Kind::Reveal);
            anim->AddBehaviour<CellLook>("Popdown", tile, Kind::Reveal);
            anim->AddBehaviour<CellLook>("Create", tile, Kind::Pulse);
            anim->AddBehaviour<CellLook>("Start", tile, Kind::Pulse);
            anim->AddBehaviour<CellLook>("Light", tile, Kind::Flash);
            anim->AddBehaviour<CellLook>("Dead", tile, Kind::Darken);
            auto* cell = go->AddComponent<BlockControll>();
            cell->board = board;
            cell->anim = anim;
            cell->center = GameObject::Create("Center", go);
            cell->darkUI =
                AddSprite(go, "DarkUI", "cell_dark", {0, tileRise, 0}, {size * 0.94f, size * 0.94f}, -40)
                    ->gameObject();
            cell->defenseFX =
                AddSprite(go, "DefenseFX", "cell_shield", {0, tileRise, 0}, {size * 0.98f, size * 0.98f}, 30)
                    ->gameObject();
            cell->fireFX =
                AddSprite(go, "FireFX", "cell_fire", {0, tileRise * 0.5f, 0}, {size * 0.9f, size * 0.5f}, 31)
                    ->gameObject();
            // The overlays are created visible, so they are switched off here. A fresh cell shows
            // its bare tile.
            for (GameObject* fx : {cell->darkUI.get(), cell->defenseFX.get(), cell->fireFX.get()})
                fx->SetActive(false);
            cells.emplace_back(cell);
        }
    return cells;
}

// The back panel is 0.2 larger than the four cells, a rim of 0.1 on each side: cells of 1.2 give a
// panel of 5.0. The root carries the layout's position, so everything below it can use local
// coordinates.
GameObject* BuildBoardRoot(const char* name, const BoardLayout& layout, float size) {
    GameObject* root = GameObject::Create(name);
    root->transform()->SetPosition(layout.position);
    AddSprite(root, "Back", "board_back", {0, 0, 0}, {size * kBoardSide + 0.2f, size * kBoardSide + 0.2f},
              -60);
    return root;
}

}  // namespace

BlockManager* BuildBoard(const BoardLayout& layout) {
    // A layout size of zero or less stands for the size in the settings.
    const float size = layout.cellSize > 0 ? layout.cellSize : BoardSettings::Get().cellSize;
    GameObject* root = BuildBoardRoot("BlockManager", layout, size);
    auto* board = root->AddComponent<BlockManager>();
    // The manager is added before the cells because each cell keeps a pointer to it.
    board->blocks = BuildCells(root, size, board);
    return board;
}

BlockEnemyManager* BuildEnemyBoard(const BoardLayout& layout) {
    const float size = layout.cellSize > 0 ? layout.cellSize : BoardSettings::Get().cellSize;
    GameObject* root = BuildBoardRoot("BlockEnemyManager", layout, size);
    auto* mirror = root->AddComponent<BlockEnemyManager>();
    // The mirror's cells get no board, so code that reaches a cell's board has to allow for null.
    mirror->blocks = BuildCells(root, size, nullptr);
    return mirror;
}
