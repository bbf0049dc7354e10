/*
 * Runs one arena duel on the player's own client. Start prepares the squad, the points and the
 * duel's kind, and LateUpdate then hands the points to the board in each frame. While the state is
 * Play, ArenaFrame repaints the bars, turns a new move into a SetScore call over the network view,
 * lets MergeSpells cast what the merged figures carry, and last decides whether the duel is over.
 * Win and Defeat swap the duel panel for the result panel.
 */
#include "arena/arena_battle_manager.h"

#include <cmath>

#include "arena/arena_win_ui.h"
#include "engine/storage/preferences.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/heros_data.h"
#include "foundation/inven_data.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/stage_data.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"

namespace {

kits::Realtime& Service() {
    return kits::Services::Get().realtime();
}

using mode_widgets::Show;

// A ticket is spent unless tickets are unlimited until a time still ahead.
bool TicketsUnlimited() {
    // The comparison is strict: at the very moment the end is reached, tickets are spent again.
    return GameManager::GetCurrentTime() < InvenData::UnlimitedTicketEnd();
}

}  // namespace

ArenaBattleManager::ArenaBattleManager() {
    // The names must match the ones the duel panel's ranking and back buttons are built with.
    RegisterMessage("OpenHalvex", &ArenaBattleManager::OpenHalvex);
    RegisterMessage("LeaveRoom", &ArenaBattleManager::LeaveRoom);
}

void ArenaBattleManager::Start() {
    kits::Realtime& rt = Service();
    engine::PreferenceStore& prefs = engine::Prefs::Encrypted();
    rt.SetLocalPlayerProperties({{BattleGameState::PLAYER_LOADED_LEVEL, true}});
    GameHooks::Get().hideBanner();

    if (playerData) playerData->SetSP(0);
    if (stageData) otherPlayer = stageData->otherPlayer;
    BlockManager* board = blockManager.get();
    if (board) board->isUseSpell = true;
    if (stageData) stageData->SetStageMode(StageMode::ArenaBattle);
    if (playerData) playerData->selectedHeroDecIndex = kArenaSquad;
    if (herosData) herosData->SetHeroSlotFromPlayerDec(kArenaSquad);
    if (playerData) playerData->SetAP(0);
    // MergeSpells raises these two counts during a duel and they live in InvenData, so without the
    // reset a duel would begin with the last one's.
    InvenData::Set("Attack", 0);
    InvenData::Set("TierUp", 0);
    stoneStartTime = 0;
    if (otherPlayer)
        if (engine::Text* name = enemyNameText.get()) name->text = otherPlayer->nickName;
    if (engine::Text* name = playerNameText.get()) name->text = rt.NickName();
    Show(arenaUI, true);
    if (ArenaWinUI* panel = arenaWinUI.get()) panel->gameObject()->SetActive(false);
    Show(overTimeUI, false);
    Show(overTimeFX, false);

    // Inside an online room the duel is a real one, whatever a stale flag says.
    const bool online = rt.InRoom() && !rt.OfflineMode();
    // The flag defaults to true, so a player who has none stored gets the practice duel. It is
    // cleared as soon as it is used, and the menu's practice buttons set it again.
    isPractics = !online && prefs.GetBool("IsPractics", true);
    if (isPractics) {
        prefs.SetBool("IsPractics", false);
        rt.SetOfflineMode(true);
        GameHooks::Get().doTalkEvent(34, true);
        if (board) board->highValue = kPracticeHighValue;
    }
    isFriendlyBattle = prefs.GetBool("IsFriendlyBattle", false);
    // A room of rank 0 is a friend's invitation: the friend who accepted it plays for nothing too.
    if (const kits::RealtimeRoom* room = online ? rt.CurrentRoom() : nullptr) {
        // A room without a rank leaves the stored flag as it is, and the fallback of -1 keeps an
        // unreadable rank from passing for 0.
        auto rank = room->customProperties.find("Rank");
        if (rank != room->customProperties.end() && rank->second.AsInt(-1) == 0) {
            isFriendlyBattle = true;
            // Stored as well as set, because the lobby reads it after the duel to open the friend
            // window again.
            prefs.SetBool("IsFriendlyBattle", true);
        }
    }
    // The ticket is paid on entering the duel, so both flags must be settled before this line. The
    // lobby has already turned away a player who holds none.
    if (!isFriendlyBattle && !isPractics && !TicketsUnlimited() && playerData)
        playerData->SetTicket(playerData->Ticket() - 1);
    // Tells the league card to open the lobby straight away when the menu is next built.
    prefs.SetBool("IsArena", true);
    if (SoundManager* sound = SoundManager::instance()) sound->PlayNextBGM(bgm, true);
    if (board) seenMoves_ = board->data.moveCount;
}

void ArenaBattleManager::StartBattle() {
    BattleManager::StartBattle();
    // Starting the board clears its highest value; the practice duel's is set again.
    if (BlockManager* board = blockManager.get(); board && isPractics) board->highValue = kPracticeHighValue;
}

// The stage data is asked first, since otherPlayer is what Start found there; that one serves once
// the stage data holds no player.
std::string ArenaBattleManager::OtherNickName() const {
    if (stageData && stageData->otherPlayer) return stageData->otherPlayer->nickName;
    return otherPlayer ? otherPlayer->nickName : std::string();
}

// After the base's Update and the board's own, so that a move of this frame is seen in this frame.
void ArenaBattleManager::LateUpdate() {
    kits::Realtime& rt = Service();
    // Set again in each frame, so a practice duel stays offline even if the mode is changed while
    // it runs.
    if (isPractics) rt.SetOfflineMode(true);
    Show(backButton, !rt.IsConnected());
    BlockManager* board = blockManager.get();
    const bool playing = stageData && stageData->state == BattleState::Play;
    if (!playing) {
        Show(overTimeUI, false);
        Show(overTimeFX, false);
    }
    if (!board) return;
    // SP grows in fractions and is rounded down: 3.9 SP gives the board 3 points. ArenaFrame then
    // replaces soulPoint with the AP while the duel is in play.
    const int sp = playerData ? static_cast<int>(std::floor(playerData->SP())) : 0;
    board->itemPoint = sp;
    board->soulPoint = sp;
    if (playing) {
        ArenaFrame(*board);
    } else {
        // Outside play the count is followed without acting on it, so no score is sent for old
        // moves when play begins.
        seenMoves_ = board->data.moveCount;
    }
}

void ArenaBattleManager::ArenaFrame(BlockManager& board) {
    if (playerData) board.soulPoint = playerData->AP();
    // Falls back to the winning score when no maximum is set, which also keeps the divisions below
    // from dividing by zero.
    const float full = static_cast<float>(maxBlockValue > 0 ? maxBlockValue : kWinScore);
    if (engine::Image* bar = playerScoreBar.get()) bar->SetFillAmount(static_cast<float>(playerScore) / full);
    if (engine::Image* bar = enemyScoreBar.get()) bar->SetFillAmount(static_cast<float>(enemyScore) / full);
    // The marker moves 22 units a point: score 1 stands at -93 and score 5 at -5. The enemy's runs
    // mirrored, from 93 to 5, as its bar fills from the right.
    if (engine::GameObject* fx = playerScoreFX.get())
        fx->transform()->SetLocalPosition({(playerScore - 1) * 22.0f - 93.0f, 0.8f, 0});
    if (engine::GameObject* fx = enemyScoreFX.get())
        fx->transform()->SetLocalPosition({93.0f - 22.0f * (enemyScore - 1), 0.8f, 0});
    if (engine::Image* bar = stoneBar.get()) bar->SetFillAmount(stoneTimer / kStoneBarSeconds);
    if (engine::Text* text = stoneText.get())
        text->text = std::to_string(playerData ? static_cast<int>(std::floor(playerData->SP())) : 0);
    Show(leftTimerUI, isLeftOhterPlayer);
    if (isLeftOhterPlayer)
        if (engine::Image* bar = leftTimerBar.get())
            bar->SetFillAmount(static_cast<float>(leftOtherTimer) / kWalkoverSeconds);

    // A changed move count stands for a finished move. The score is one below the board's highest
    // value, so a highest value of 10 gives 9. playerScore is not written here but left to the
    // SetScore call.
    if (board.data.moveCount != seenMoves_) {
        seenMoves_ = board.data.moveCount;
        const int score = board.highValue - 1;
        if (score != playerScore)
            if (kits::NetworkView* view = networkView()) view->RPC("SetScore", kits::RpcTarget::All, score);
        if (isMergeAttack) MergeSpells();
    }

    // Before time runs out a client reports its own win at once. Afterwards the higher score wins,
    // and only the master client reports it, so that two clients do not send two results. A level
    // score, say 7 to 7, keeps overtime going until a point makes it 8 to 7.
    if (limitTime > 0 && playerScore >= kWinScore) {
        Win();
        SendEndBattle(OwnUserId());
    } else if (limitTime <= 0) {
        const bool level = playerScore == enemyScore;
        Show(overTimeUI, level);
        Show(overTimeFX, level);
        if (!level && Service().IsMasterClient())
            SendEndBattle(playerScore > enemyScore ? OwnUserId() : OtherUserId());
    }
}

void ArenaBattleManager::MergeSpells() {
    BlockManager* board = blockManager.get();
    if (!board) return;
    // The list is taken over before a spell is cast, so a figure merged by a spell's own board
    // call lands in the board's list and not in the one being walked.
    std::vector<engine::Ref<HeroControll>> made = std::move(board->mergeHeros);
    board->mergeHeros.clear();
    for (const auto& ref : made) {
        HeroControll* figure = ref.get();
        if (!figure) continue;
        const std::string& spell = figure->stat.spellName;
        // The attack count copies the AP after the raise, while the tier-up count is kept in
        // InvenData alone.
        if (spell == "Attack") {
            if (playerData) {
                playerData->AddAP(1);
                InvenData::Set("Attack", playerData->AP());
            }
            board->Refresh();
        } else if (spell == "TierUp") {
            InvenData::Add("TierUp", 1);
            board->Refresh();
        } else if (spell == "Sword") {
            board->Attack(figure, false);
        } else if (spell == "Arrow") {
            board->AttackRange(figure, false);
        } else if (spell == "ShieldBlock") {
            board->ShieldBlock(figure, nullptr);
        } else if (spell == "Lock") {
            board->DoLockEnemy();
        } else if (spell == "Fire") {
            board->DoFireBlock();
        } else if (spell == "Fog") {
            board->DoBlackFog();
        } else if (spell == "Reverse") {
            board->DoReverse();
        } else {
            continue;  // no spell, or one cast by a tap: the icon stays
        }
        if (engine::Image* icon = figure->spellIcon.get()) icon->gameObject()->SetActive(false);
    }
}

// The panel is switched on before it is filled, as Start left it inactive. The winner's board gets
// Light and the loser's Dead; Defeat does the same the other way round.
void ArenaBattleManager::Win() {
    BattleManager::Win();
    Show(arenaUI, false);
    if (ArenaWinUI* panel = arenaWinUI.get()) {
        panel->gameObject()->SetActive(true);
        panel->Win();
    }
    if (BlockEnemyManager* mirror = blockEnemyManager.get()) mirror->Dead();
    if (BlockManager* board = blockManager.get()) board->Light();
}

void ArenaBattleManager::Defeat() {
    BattleManager::Defeat();
    Show(arenaUI, false);
    if (ArenaWinUI* panel = arenaWinUI.get()) {
        panel->gameObject()->SetActive(true);
        panel->Defeat();
    }
    if (BlockManager* board = blockManager.get()) board->Dead();
    if (BlockEnemyManager* mirror = blockEnemyManager.get()) mirror->Light();
}

void ArenaBattleManager::OpenHalvex() {
    if (GameManager* manager = GameManager::instance()) manager->OpenHalvex();
}
