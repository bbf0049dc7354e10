#pragma once
// The whole game in a folder of its own, started the way the title starts it (the app manager with both
// pools filled, the first fade cleared), then sent to the scene under test by the app manager's loads.
// Squads are written to the store, as the squad editor leaves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "board/block_manager.h"
#include "engine/physics/physics2d.h"
#include "engine/render/camera.h"
#include "engine/storage/preference_store.h"
#include "engine/storage/preferences.h"
#include "engine/ui/ui_rect_transform.h"
#include "foundation/game_manager.h"
#include "foundation/object_pooler.h"
#include "foundation/player_data.h"
#include "screens/talk_manager.h"
#include "tests/foundation/game_fixture.h"

namespace scenetest {

inline engine::EngineConfig Config(const std::filesystem::path& dir, uint64_t seed) {
    engine::EngineConfig c = testgame::GameConfig(dir);
    c.randomSeed = seed;
    return c;
}

class SceneGame {
  public:
    explicit SceneGame(uint64_t seed = 1) : SceneGame(seed, {}) {}
    // On the data folder `dataDir` (one of its own when empty), as a later start of the app sees it.
    SceneGame(uint64_t seed, const std::filesystem::path& dataDir)
        : seed_(seed), game_(Config(dataDir.empty() ? dir_.path() : dataDir, seed)) {
        game_.driver.RegisterScene("Elsewhere", [](engine::Scene) {
            engine::GameObject::Create("Main Camera")->AddComponent<engine::Camera>();
        });
        if (!dataDir.empty()) {
            // Stores on disk, so that a second game on the folder finds what the first one saved.
            auto encrypted = engine::SqlitePreferenceStore::Open(dataDir / "prefs.db", {});
            auto plain = engine::SqlitePreferenceStore::Open(dataDir / "prefs_plain.db", {});
            EXPECT_TRUE(encrypted && plain);
            if (encrypted && plain)
                engine().System<engine::Preferences>().Install(std::move(*encrypted), std::move(*plain));
        }
        game_.StartWithAppManager();
        EXPECT_TRUE(StepUntil([] {
            const ObjectPooler* units = ObjectPooler::Instance();
            const ObjectFastPooler* effects = ObjectFastPooler::Instance();
            return units && effects && units->isLoadComplete && effects->isLoadComplete &&
                   !GameManager::instance()->IsFading();
        }));
        player().Load();
        LeaveOutTutorials();
    }

    // The tutorials the modes raise by themselves, which would stop a battle under test at their first
    // step. They are taken out of the talk table, so that a raise finds no rows: a test of a tutorial
    // brings its own steps.
    static constexpr int kTutorials[] = {1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 27, 28, 29, 32, 33};
    void LeaveOutTutorials() {
        TalkEventData* table = TalkEventData::Instance();
        if (!table) return;
        auto tutorial = [](const STalkDBData& row) {
            return std::find(std::begin(kTutorials), std::end(kTutorials), row.Key) != std::end(kTutorials);
        };
        std::copy_if(table->db.begin(), table->db.end(), std::back_inserter(leftOut_), tutorial);
        std::erase_if(table->db, tutorial);
    }
    // The shipped rows of the tutorials `keys` back in the table, for a test of those tutorials.
    void PutBackTutorials(std::initializer_list<int> keys) {
        TalkEventData* table = TalkEventData::Instance();
        if (!table) return;
        for (const STalkDBData& row : leftOut_)
            if (std::find(keys.begin(), keys.end(), row.Key) != keys.end()) table->db.push_back(row);
    }

    // The shipped table again, tutorials included, for a test of the tutorials themselves.
    static void PutBackTutorials() {
        TalkEventData* table = TalkEventData::Instance();
        if (!table) return;
        table->db.clear();
        for (const TalkDBData& r : table->nativeDB.dataArray)
            table->db.push_back({r.key, r.func, r.arg, r.ko, r.en, r.es, r.pt, r.it, r.fr});
    }

    engine::Engine& engine() { return game_.engine(); }
    const std::vector<std::string>& errors() const { return game_.errors; }
    PlayerData& player() { return *PlayerData::Instance(); }

    void Step(int frames = 1) { game_.driver.StepFrames(frames); }
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 1200) {
        return game_.driver.StepUntil(done, maxFrames);
    }

    // Squad `index` holds `keys` from slot 0 on (empty keys leave a slot empty); saved.
    void SetSquad(int index, const std::vector<std::string>& keys) {
        PlayerData& p = player();
        p.ResetDec(index);
        for (size_t i = 0; i < keys.size(); ++i)
            if (!keys[i].empty()) p.SetDecSlot(index, static_cast<int>(i), keys[i], 1);
        p.SaveDecs();
    }
    void SelectSquad(int index) {
        player().selectedHeroDecIndex = index;
        player().SaveRes();
    }

    // The app manager's plain load; the random draws start from the test's seed in the new scene.
    void Load(std::string_view scene) {
        engine::Random::Gameplay().Seed(seed_);
        GameManager::LoadScene(scene);
        Step(2);
    }
    // Behind the fade, stepped until it has cleared.
    void LoadBehindFade(std::string_view scene) {
        engine::Random::Gameplay().Seed(seed_);
        GameManager::LoadSceneAsync(scene);
        EXPECT_TRUE(StepUntil([scene] { return engine::SceneManager::GetActiveScene().name() == scene; }));
        EXPECT_TRUE(StepUntil([] { return !GameManager::instance()->IsFading(); }));
    }

    // The screen point (pixels) over the middle of a cell's tile.
    static engine::Vector2 ScreenOf(const BlockManager& board, int index) {
        const engine::Collider2D* collider = board.Cell(index)->GetComponent<engine::Collider2D>();
        const engine::Vector2 world = collider->bounds().center();
        return engine::Camera::main()->WorldToScreenPoint({world.x, world.y, 0}).xy();
    }
    // A press on the middle of a UI object (or the one at its path), released in the next frame.
    void Click(std::string_view path) {
        engine::GameObject* go = game_.driver.Find(path);
        ASSERT_NE(go, nullptr) << path;
        Click(go);
    }
    void Click(const engine::GameObject* go) {
        const engine::Rect r = engine::GetRectTransform(go)->worldRect();
        game_.driver.Click({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    }
    // Pressed at `from` in one frame, released at `to` in the next.
    void Touch(engine::Vector2 from, engine::Vector2 to) {
        engine().input().QueuePointerDown(from);
        Step();
        engine().input().QueuePointerUp(to);
        Step();
    }

  private:
    std::vector<STalkDBData> leftOut_;
    uint64_t seed_;
    testsupport::TempDir dir_;
    testgame::Game game_;
};

// The squad of tiers 1 to 14, one hero a tier.
inline const std::vector<std::string> kTiers1To14 = {
    "SheepFarmer", "SheepMilita", "SheepFootman", "SheepKnight", "SheepPike", "FlyingSheep", "WizardSheep",
    "SheepSiege",  "WindGolem",   "WindDragon",   "SheepKing",   "Castle",    "Tower",       "Gate"};

// Values from rows written top to bottom, "r0c0 r0c1 ... / r1c0 ...".
inline std::string Grid(const BlockManager& board) {
    std::string out;
    for (int i = 0; i < kBoardCells; ++i) {
        if (i > 0) out += i % kBoardSide == 0 ? " / " : " ";
        out += std::to_string(board.Cell(i)->value);
    }
    return out;
}

}  // namespace scenetest
