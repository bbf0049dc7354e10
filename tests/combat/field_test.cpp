// The SP gauge, the field-controller base with its battle background, and the units' network seam.
#include <gtest/gtest.h>

#include "combat/camera_manager.h"
#include "combat/play_battle_manager.h"
#include "combat/sp_manager.h"
#include "engine/ui/ui.h"
#include "foundation/object_pooler.h"
#include "foundation/sound_manager.h"
#include "kits/network_view.h"
#include "kits/scripted_peer.h"
#include "kits/services.h"
#include "tests/combat/combat_fixture.h"

using namespace combattest;

namespace {

engine::Vector3 At(float x, float y = 0) {
    return {x, y, 0};
}

BattleHarness Quiet() {
    BattleOptions o;
    o.trace = false;
    return BattleHarness(o);
}

// "on", "off", "hidden" or the clip an icon is playing through.
std::vector<std::string> Icons(SPManager& gauge) {
    std::vector<std::string> out;
    for (const auto& stone : gauge.stones) {
        if (!stone->gameObject()->activeSelf()) {
            out.push_back("hidden");
            continue;
        }
        const std::string clip = stone->skeleton->GetCurrent(0)->animationName();
        out.push_back(clip == "SoulStone" ? "on" : clip == "SoulStoneBlack" ? "off" : clip);
    }
    return out;
}

float Fill(SPManager& gauge) {
    return gauge.chargeBar->transform()->localScale().x;
}

}  // namespace

TEST(SPGauge, IconsBarAndTexts) {
    BattleHarness h = Quiet();
    PlayerData& player = Player();
    player.maxSP = 5;
    player.SetSP(2.5f);
    SPManager* gauge = BuildSPGauge(engine::CreateCanvas("HUD"), {0, 0}, 7);
    EXPECT_EQ(SPManager::instance(), gauge);
    h.StepSeconds(0.1);
    using V = std::vector<std::string>;
    EXPECT_EQ(Icons(*gauge), (V{"on", "on", "off", "off", "off", "hidden", "hidden"}));
    EXPECT_FLOAT_EQ(Fill(*gauge), 0.5f);
    EXPECT_EQ(gauge->mpText->text, "2");
    EXPECT_EQ(gauge->maxMpText->text, "5");

    player.SetSP(4.2f);
    gauge->Refresh();
    gauge->AddStone(-3);  // three points spent
    EXPECT_FLOAT_EQ(player.SP(), 1.2f);
    EXPECT_EQ(Icons(*gauge),
              (V{"on", "SoulStoneUse", "SoulStoneUse", "SoulStoneUse", "off", "hidden", "hidden"}));

    player.SetSP(2.9f);
    gauge->Refresh();
    gauge->AddStone(0.2f);  // a point gained
    EXPECT_EQ(Icons(*gauge)[2], "SoulStoneActive");
    h.StepSeconds(0.2);
    EXPECT_EQ(Icons(*gauge)[2], "on");  // the lit loop follows
    const V before = Icons(*gauge);
    gauge->AddStone(0.3f);  // within the same point: no icon changes
    EXPECT_EQ(Icons(*gauge), before);

    player.SetSP(4.5f);  // by another path: the bar is full until the icons catch up
    h.StepSeconds(0.1);
    EXPECT_FLOAT_EQ(Fill(*gauge), 1.0f);
    EXPECT_EQ(Icons(*gauge)[3], "off");
    gauge->Refresh();
    h.StepSeconds(0.1);
    EXPECT_FLOAT_EQ(Fill(*gauge), 0.5f);

    player.SetSP(5);  // full: all lit, the bar empty
    gauge->Refresh();
    h.StepSeconds(0.1);
    EXPECT_EQ(Icons(*gauge), (V{"on", "on", "on", "on", "on", "hidden", "hidden"}));
    EXPECT_FLOAT_EQ(Fill(*gauge), 0.0f);

    player.maxSP = 7;  // two slots open on the next tick
    h.StepSeconds(0.05);
    EXPECT_EQ(Icons(*gauge)[5], "SoulStoneAdd");
    EXPECT_EQ(Icons(*gauge)[6], "SoulStoneAdd");
    EXPECT_EQ(gauge->maxMp, 7);
}

TEST(Field, InitDataResetsThePlayersSide) {
    BattleHarness h = Quiet();
    auto* field = engine::GameObject::Create("Field")->AddComponent<PlayBattleManager>();
    field->playerData = &Player();
    field->stageData = &Stage();
    Player().maxSP = 9;
    Player().SetSP(6);
    Stage().playerLevel = 5;
    Stage().rewardGold = Stage().rewardCube = Stage().rewardStar = 3;
    field->InitData();
    EXPECT_EQ(Stage().playerLevel, 1);
    EXPECT_EQ(Stage().rewardGold + Stage().rewardCube + Stage().rewardStar, 0);
    EXPECT_EQ(Player().maxSP, 1);
    EXPECT_EQ(Player().SP(), 0);
}

TEST(Field, TheBattleBackgroundByStageKey) {
    BattleHarness h = Quiet();
    for (const char* name : {"BgOne", "BgTwo"})
        h.engine().RegisterTemplate(name, [name](engine::GameObject& root) {
            auto* stage = root.AddComponent<StageManager>();
            engine::GameObject* point = engine::GameObject::Create(name, &root);
            stage->spawnPoints = {point->transform(), root.transform()};
            stage->polygonCollider = root.AddComponent<engine::PolygonCollider2D>();
            stage->bgm = engine::AudioClip::Find("bgm_battle");
            stage->bossBgm = engine::AudioClip::Find("bgm_boss");
        });
    auto* field = engine::GameObject::Create("Field")->AddComponent<PlayBattleManager>();
    field->stageData = &Stage();
    field->cameraManager = h.cameraManager();
    engine::TargetGroup* group = h.cameraManager()->targetGroup.get();
    SoundManager* sound = SoundManager::instance();
    const engine::Transform* firstPoint = group->targets[0].target.get();

    Stage().stages = {{"A", "BgOne"}, {"A", "BgTwo"}, {"B", "BgTwo"}};
    field->LoadStageBG("Nowhere");  // no match and no background: nothing moves
    EXPECT_EQ(Stage().stageName, "Nowhere");
    EXPECT_EQ(field->stageManager.get(), nullptr);
    EXPECT_EQ(group->targets[0].target.get(), firstPoint);
    EXPECT_EQ(sound->prevClip, nullptr);

    field->LoadStageBG("A");  // the first of two of that name
    engine::Ref<StageManager> first = field->stageManager;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->gameObject()->name(), "A");
    EXPECT_EQ(first->spawnPoints[0]->gameObject()->name(), "BgOne");
    EXPECT_EQ(group->targets[0].target.get(), first->spawnPoints[0].get());
    EXPECT_EQ(h.cameraManager()->cameras[0]->boundingShape.get(), first->polygonCollider.get());
    EXPECT_EQ(sound->prevClip, first->bgm);

    field->LoadStageBG("A");  // again: a fresh copy, and the music is asked to change once more
    h.Step();
    EXPECT_FALSE(first);
    ASSERT_TRUE(field->stageManager);
    EXPECT_EQ(field->stageManager->spawnPoints[0]->gameObject()->name(), "BgOne");
    EXPECT_EQ(sound->nextClip, field->stageManager->bgm);

    engine::Ref<StageManager> kept = field->stageManager;
    sound->nextClip = nullptr;
    field->LoadStageBG("Nowhere");  // unknown: the present one stays and is shown again
    EXPECT_EQ(field->stageManager.get(), kept.get());
    EXPECT_EQ(sound->nextClip, kept->bgm);

    field->PlayBossBGM();
    EXPECT_EQ(sound->prevClip, kept->bossBgm);
}

TEST(Field, TheGamesBackgroundHasWhatTheModesNeed) {
    BattleHarness h = Quiet();
    auto* field = engine::GameObject::Create("Field")->AddComponent<PlayBattleManager>();
    field->stageData = &Stage();
    field->cameraManager = h.cameraManager();
    for (const StageDBData& row : Stage().stageDb.dataArray) {
        field->LoadStageBG(row.key);
        ASSERT_TRUE(field->stageManager) << row.key;
        EXPECT_EQ(field->stageManager->gameObject()->name(), row.key);
    }
    StageManager* bg = field->stageManager.get();
    ASSERT_EQ(bg->spawnPoints.size(), 2u);
    EXPECT_LT(bg->spawnPoints[0]->position().x, bg->spawnPoints[1]->position().x);
    EXPECT_GE(bg->playerSquadPos.size(), 16u);
    EXPECT_GE(bg->enemySquadPos.size(), 16u);
    EXPECT_EQ(bg->squadGroupPos.size(), 2u);
    ASSERT_TRUE(bg->polygonCollider);
    EXPECT_FALSE(bg->polygonCollider->enabled());  // the camera reads it; nothing touches it
    ASSERT_NE(bg->bgm, nullptr);
    ASSERT_NE(bg->bossBgm, nullptr);
    EXPECT_NE(bg->bgm, bg->bossBgm);
}

// Units are this player's off the network; in a duel room a unit of the other player's view neither takes
// health from hits nor acts on its own decisions, unless the service is offline.
TEST(UnitNetwork, OwnershipDecidesWhoActs) {
    BattleHarness h = Quiet();
    kits::Services& services = kits::Services::Get();
    kits::Realtime& rt = services.realtime();
    HeroControll* mine = h.Spawn(Whos::Player, "SheepFarmer", 1, At(-3));
    HeroControll* theirs = h.Spawn(Whos::Enemy, "Skull", 1, At(3));
    for (HeroControll* u : {mine, theirs})
        u->stat.speed = 0;  // they stay where they are unless told
    h.Step();
    ASSERT_NE(mine->networkView(), nullptr);
    EXPECT_TRUE(mine->isMine);
    EXPECT_FALSE(UnitOrders::Online(*theirs));  // not in a room

    kits::ScriptedPeer host(services.hub(), "S1", "Host", rt.settings().appIdRealtime, rt.AppVersion());
    ASSERT_TRUE(host.Connect());
    kits::RoomOptions two;
    two.maxPlayers = 2;
    ASSERT_TRUE(host.CreateRoom("duel", two));
    rt.SetUserId("S2");
    ASSERT_TRUE(rt.Connect());
    for (int i = 0; i < 10 && !rt.IsConnectedAndReady(); ++i)
        h.Step();
    ASSERT_TRUE(rt.JoinRoom("duel"));
    for (int i = 0; i < 10 && !rt.InRoom(); ++i)
        h.Step();
    ASSERT_TRUE(rt.InRoom());
    theirs->networkView()->SetViewID(1001);  // the host's
    h.Step();
    EXPECT_TRUE(mine->isMine);
    EXPECT_FALSE(theirs->isMine);
    EXPECT_TRUE(UnitOrders::Online(*theirs));
    theirs->noDamageFrame = 0;
    h.Hit(theirs, h.Stat("SheepKnight", 3));
    EXPECT_EQ(theirs->health, theirs->stat.maxHealth);
    UnitOrders::MoveTo(*theirs, At(0), 2);
    UnitOrders::MoveTo(*mine, At(0), 2);
    h.StepSeconds(0.2);
    EXPECT_EQ(theirs->transform()->position(), At(3));
    EXPECT_GT(mine->transform()->position().x, -3);

    rt.SetOfflineMode(true);
    EXPECT_FALSE(UnitOrders::Online(*theirs));
    ObjectPooler::Instance()->Despawn(theirs->gameObject());  // back in the pool, off the network
    EXPECT_EQ(theirs->networkView()->ViewID(), 0);
}
