#include "screens/talk_manager.h"

#include <algorithm>
#include <charconv>

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/game_hooks.h"
#include "foundation/game_manager.h"
#include "foundation/json_helper.h"
#include "foundation/level_data.h"
#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "foundation/unreadable_value.h"
#include "screens/skill_info.h"

namespace {

struct TalkState {
    bool isPlay = false;
};

constexpr const char* kStatsKey = "TalkStats";

int ParseNumber(std::string_view text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

void SetShown(const engine::Ref<engine::GameObject>& go, bool shown) {
    if (engine::GameObject* g = go.get()) g->SetActive(shown);
}

void SetText(const engine::Ref<engine::Text>& text, std::string_view value) {
    if (engine::Text* t = text.get()) t->text = std::string(value);
}

void PlayCard() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayCard();
}

void PlayButton() {
    if (SoundManager* sound = SoundManager::instance()) sound->PlayButton();
}

}  // namespace

// ---------------------------------------------------------------- table

TalkEventData::TalkEventData(TalkDB table) : nativeDB(std::move(table)) {
    for (const TalkDBData& r : nativeDB.dataArray)
        db.push_back({r.key, r.func, r.arg, r.ko, r.en, r.es, r.pt, r.it, r.fr});
}

const STalkDBData* TalkEventData::FindByKey(int key) const {
    for (const STalkDBData& row : db)
        if (row.Key == key) return &row;
    return nullptr;
}

void LoadTalkEventData(engine::Engine& e) {
    constexpr std::string_view kFile = "talk.json";
    const engine::OrderedJson json = ReadContentJson(kFile);
    TalkDB table;
    if (engine::Status read = engine::FromJsonValue(json, table); !read)
        ThrowContentError(kFile, read.message());
    const auto& rows = json["dataArray"];
    for (size_t i = 0; i < table.dataArray.size(); ++i) {
        TalkDBData& row = table.dataArray[i];
        const std::string at = "row " + std::to_string(i);
        if (!rows[i].contains("key")) ThrowContentError(kFile, at + " has no \"key\"");
        // Text columns may be left out; a misspelt one would silently show English.
        for (const auto& column : rows[i].items()) {
            const std::string& name = column.key();
            const bool known =
                std::apply([&](const auto&... f) { return ((name == f.name) || ...); }, TalkDBData::Fields());
            if (!known) ThrowContentError(kFile, at + " has an unknown column \"" + name + "\"");
        }
        for (auto [name, column] :
             {std::pair{"ko", &row.ko}, {"es", &row.es}, {"pt", &row.pt}, {"it", &row.it}, {"fr", &row.fr}})
            if (!rows[i].contains(name)) *column = row.en;
    }
    e.data().Emplace<TalkEventData>(std::move(table));
    // The events already played go with a cloud restore, so a new device does not play them again.
    PlayerData::CarryInSaveFile(kStatsKey, PlayerData::SaveKind::String);
}

// ---------------------------------------------------------------- manager

bool& TalkManager::isPlay() {
    return PerEngine<TalkState>().isPlay;
}

TalkManager::TalkManager() {
    RegisterMessage("DoNext", &TalkManager::DoNext);
    RegisterMessage("DoClose", &TalkManager::DoClose);
    RegisterMessage("DoOK", &TalkManager::DoOK);
    RegisterMessage("DoNO", &TalkManager::DoNO);
    RegisterMessage("DoPoint", &TalkManager::DoPoint);
    RegisterMessage("DoComplete", &TalkManager::DoComplete);
    RegisterMessage("DoPlay", &TalkManager::DoPlay);
}

void TalkManager::Awake() {
    if (!eventData) eventData = TalkEventData::Instance();
    SetShown(talkUI, false);
    SetShown(idleUI, false);
    isPlay() = false;
    if (engine::Animator* a = anim.get()) a->SetEnabled(false);
    if (engine::SkeletonAnimation* figure = skeletonGraphic.get()) figure->Initialize();
    Load();
    SetShown(testPlayButton, false);
}

void TalkManager::Update() {
    if (engine::GameObject* window = talkUI.get(); window && window->activeInHierarchy())
        GameManager::UpdateBackKey(gameObject(), "DoClose");
}

const std::string& TalkManager::TextOf(const STalkDBData& step) {
    const SettingData* setting = SettingData::Instance();
    switch (setting ? setting->GetLanguage() : engine::SystemLanguage::English) {
        case engine::SystemLanguage::French:
            return step.Fr;
        case engine::SystemLanguage::Korean:
            return step.Ko;
        case engine::SystemLanguage::Portuguese:
            return step.Pt;
        case engine::SystemLanguage::Spanish:
            return step.Es;
        default:
            return step.En;
    }
}

// ---- hooks

bool TalkManager::StartPlayer() {
    isPlay() = true;
    routine_ = StartCoroutine(PlayEvent());
    // Started, even when it ran to its end at once.
    return true;
}

bool TalkManager::DoEvent(int key, bool isNoCheck) {
    if (isPlay()) return false;
    if (!isNoCheck && IsCompleted(key)) return true;
    if (!HasWindow() || !LoadByKey(key)) return true;
    okObject = nullptr;
    return StartPlayer();
}

bool TalkManager::DoSelect(int key, engine::GameObject* obj, std::string_view eventName) {
    if (isPlay() || !HasWindow() || !LoadByKey(key)) return false;
    okObject = obj;
    okEventName = std::string(eventName);
    return StartPlayer();
}

bool TalkManager::DoChallenge(std::string_view sender, engine::GameObject* obj, std::string_view eventName) {
    if (isPlay()) return false;
    // Scaffolding: the friend list comes with the arena's friends; until then every sender is a stranger.
    const int key = 40;
    if (!HasWindow() || !LoadByKey(key)) return false;
    fromName = std::string(sender);
    okObject = obj;
    okEventName = std::string(eventName);
    return StartPlayer();
}

bool TalkManager::IsCompleted(int key) const {
    return std::find(completedEvents.begin(), completedEvents.end(), key) != completedEvents.end();
}

void TalkManager::SetCompleted(int key) {
    if (!IsCompleted(key)) completedEvents.push_back(key);
}

void TalkManager::Talk(std::string_view talk) {
    PlayCard();
    SetText(talkText, talk);
    if (engine::Animator* a = anim.get()) a->SetTrigger("Talk");
}

void TalkManager::Info(std::string_view talk) {
    for (const auto& picture : infoImages)
        SetShown(picture, false);
    PlayCard();
    if (engine::Animator* a = anim.get()) a->SetTrigger("Info");
    SetText(infoText, talk);
    SetShown(okButton, true);
    SetShown(selectButton, false);
}

void TalkManager::Select(std::string_view talk) {
    if (engine::Animator* a = anim.get()) a->SetTrigger("Select");
    SetText(infoText, talk);
    SetShown(okButton, false);
    SetShown(selectButton, true);
}

void TalkManager::ShowPictures(std::string_view name) {
    for (const auto& picture : infoImages)
        if (engine::GameObject* p = picture.get()) p->SetActive(p->name() == name);
}

void TalkManager::DoClose() {
    if (routine_) StopCoroutine(routine_);
    routine_ = {};
    PlayButton();
    SetShown(talkUI, false);
    if (engine::Animator* a = anim.get()) a->SetEnabled(false);
    isPlay() = false;
}

void TalkManager::DoNext() {
    PlayButton();
    isPressOK = true;
    // At most once per start: the receiver may close the event or leave the scene.
    engine::Ref<engine::GameObject> receiver = okObject;
    okObject = nullptr;
    if (engine::GameObject* target = receiver.get(); target && !target->IsDestroying())
        target->SendMessage(okEventName);
}

void TalkManager::DoComplete() {
    // Only the last scene change still ahead matters: each would replace the one before.
    for (size_t i = list.size(); i-- > static_cast<size_t>(std::max(eventIndex, 0));)
        if (list[i].Func == "LoadScene") {
            GameManager::LoadSceneAsync(list[i].Arg);
            break;
        }
    SetCompleted(talkKey);
    DoClose();
    Save();
}

const STalkDBData* TalkManager::FindByKey(int key) const {
    const TalkEventData* table = eventData ? eventData : TalkEventData::Instance();
    return table ? table->FindByKey(key) : nullptr;
}

bool TalkManager::LoadByKey(int key) {
    list.clear();
    if (const TalkEventData* table = eventData ? eventData : TalkEventData::Instance())
        for (const STalkDBData& row : table->db)
            if (row.Key == key) list.push_back(row);
    talkKey = key;
    return !list.empty();
}

void TalkManager::Save() const {
    if (completedEvents.empty()) return;
    PlayerData::SaveString(kStatsKey, JsonHelper::ToJson(completedEvents));
}

void TalkManager::Load() {
    completedEvents.clear();
    const std::string stored = engine::Prefs::Encrypted().GetString(kStatsKey, "");
    if (stored.empty()) return;
    if (auto keys = JsonHelper::FromJson<int>(stored)) {
        for (int key : *keys)
            completedEvents.push_back(key);
    } else {
        KeepUnreadable(kStatsKey, stored);
    }
}

// ---- the event player

engine::Routine TalkManager::PlayEvent() {
    SetShown(talkUI, true);
    SetShown(idleUI, false);
    isPlay() = true;
    if (engine::Animator* a = anim.get()) a->SetEnabled(true);
    eventIndex = 0;
    while (eventIndex >= 0 && static_cast<size_t>(eventIndex) < list.size()) {
        SetShown(talkUI, true);
        const STalkDBData step = list[static_cast<size_t>(eventIndex)];
        isPressOK = false;
        if (step.Func.empty()) {
            ++eventIndex;
            continue;
        }
        const std::string text = TextOf(step);
        if (engine::RectTransform* hand = handPoint.get())
            if (engine::GameObject* holder = hand->gameObject()->parentObject()) holder->SetActive(false);

        bool waitForContinue = false;
        if (step.Func == "SoulStone") {
            if (PlayerData* player = PlayerData::Instance())
                player->AddSoulStone(ParseNumber(step.Arg), "튜토리얼 보상");
            ++eventIndex;
            continue;
        } else if (step.Func == "Gold") {
            if (PlayerData* player = PlayerData::Instance()) player->AddGold(ParseNumber(step.Arg));
            ++eventIndex;
            continue;
        } else if (step.Func == "Complete") {
            SetCompleted(step.Key);
            ++eventIndex;
            continue;
        } else if (step.Func == "Talk") {
            Talk(text);
            if (engine::SkeletonAnimation* figure = skeletonGraphic.get();
                figure && figure->skeletonData() && step.Arg.size() >= 2)
                figure->SetAnimation(0, step.Arg, true);
            waitForContinue = true;
        } else if (step.Func == "Info") {
            Info(text);
            ShowPictures(step.Arg);
            waitForContinue = true;
        } else if (step.Func == "Select") {
            Select(text);
            ShowPictures(step.Arg);
            waitForContinue = true;
        } else if (step.Func == "HeroInfo") {
            // The spell info popup for display; a name that is no spell shows the first, Remove.
            if (engine::Animator* a = anim.get()) a->SetTrigger("Idle");
            if (SkillInfo* info = SkillInfo::Find()) info->Open(ExtensionMethods::ToEnum<Skill>(step.Arg));
        } else if (step.Func == "LoadScene") {
            // In a duel the controller leaves its room, and the leaving loads the main menu. Scaffolding: the
            // practice duel's event 34 is an info and this scene change until the event player's steps place
            // its heroes and enemies.
            if (!GameHooks::Get().leaveDuelRoom()) GameManager::LoadSceneAsync(step.Arg);
        }
        // Scaffolding: the other step words (pointers, board and menu actions, waits, scene changes) come
        // with the event player's steps; until then each goes on after a frame.
        if (waitForContinue) co_await engine::WaitUntil([this] { return isPressOK; });
        ++eventIndex;
        co_await engine::NextFrame();
    }
    DoClose();
    Save();
}
