#pragma once
// Tutorials, hints, confirmations and short dialogues, played from the talk table (data/talk.json): all rows
// of one key, in table order, are one event, each row one step. Screens and modes raise events by key
// through the hooks below; the keys of completed events are saved under "TalkStats", so a tutorial plays
// once per player while popups and confirmations can show again and again.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/animation/skeleton.h"
#include "engine/codec/json_record.h"
#include "engine/ui/ui.h"
#include "foundation/singletons.h"

class HeroControll;

// One row of the talk sheet as delivered.
struct TalkDBData {
    int key = 0;
    std::string func, arg, ko, en, es, pt, it, fr;
    static constexpr auto Fields() {
        using R = TalkDBData;
        return std::tuple{
            engine::Field("key", &R::key), engine::Field("func", &R::func), engine::Field("arg", &R::arg),
            engine::Field("ko", &R::ko),   engine::Field("en", &R::en),     engine::Field("es", &R::es),
            engine::Field("pt", &R::pt),   engine::Field("it", &R::it),     engine::Field("fr", &R::fr)};
    }
};

struct TalkDB {
    std::string SheetName;
    std::string WorksheetName;
    std::vector<TalkDBData> dataArray;
    static constexpr auto Fields() {
        using R = TalkDB;
        return std::tuple{engine::Field("SheetName", &R::SheetName),
                          engine::Field("WorksheetName", &R::WorksheetName),
                          engine::Field("dataArray", &R::dataArray)};
    }
};

// The row the event player reads. An empty `Func` is a step the player skips.
struct STalkDBData {
    int Key = 0;
    std::string Func, Arg, Ko, En, Es, Pt, It, Fr;
};

class TalkEventData : public SingletonScriptableObject<TalkEventData> {
  public:
    TalkEventData() = default;
    explicit TalkEventData(TalkDB table);

    TalkDB nativeDB;
    std::vector<STalkDBData> db;  // the talk table, in table order

    // The rows arrive with the data object.
    void SetDB() {}
    // The first row of `key`, or null.
    const STalkDBData* FindByKey(int key) const;
};

class TalkManager : public MonoSingleton<TalkManager> {
  public:
    TalkManager();

    // True from the start of an event, popup, selection or challenge prompt until it closes; shared by every
    // copy and read by code that has no manager at hand.
    static bool& isPlay();

    // ---- event state
    TalkEventData* eventData = nullptr;
    std::vector<STalkDBData> list;  // the current event's steps
    std::vector<int> completedEvents;
    int talkKey = 0;
    int eventIndex = 0;
    bool isPressOK = false;
    engine::Ref<engine::GameObject> okObject;  // gets `okEventName` on the first continue press
    std::string okEventName;
    std::string fromName;
    // A touch step waiting for the tap on its marker: on the own board or on the opponent's.
    bool isTouchBlock = false;
    bool isTouchEnemyBlock = false;
    engine::Ref<HeroControll> touchHero;
    int testEvent = 0;
    engine::Ref<engine::GameObject> testPlayButton;

    // ---- the talk window (a manager without `talkUI` plays nothing)
    engine::Ref<engine::GameObject> talkUI;
    engine::Ref<engine::Text> talkText;
    engine::Ref<engine::Text> infoText;
    engine::Ref<engine::Text> mailText;
    engine::Ref<engine::Text> fromText;
    engine::Ref<engine::GameObject> okButton;
    engine::Ref<engine::GameObject> selectButton;
    engine::Ref<engine::Animator> anim;
    std::vector<engine::Ref<engine::GameObject>> infoImages;  // chosen by object name
    engine::Ref<engine::SkeletonAnimation> skeletonGraphic;   // the guide figure
    engine::Ref<engine::GameObject> darkFrame;
    engine::Ref<engine::RectTransform> handPoint;
    engine::Ref<engine::GameObject> idleUI;
    std::vector<engine::Ref<engine::GameObject>> idleUIList;
    engine::Ref<engine::GameObject> towerUI;
    std::vector<engine::Ref<engine::GameObject>> towerUIList;
    engine::Ref<engine::GameObject> arenaUI;
    std::vector<engine::Ref<engine::GameObject>> arenaUIList;
    engine::Ref<engine::RectTransform> pointUI;  // the marker of a touch step

    // Hides the window and the idle overlay, clears the playing flag and reads "TalkStats".
    void Awake() override;
    // The back key closes the window while it shows.
    void Update() override;

    // ---- hooks
    // False while an event plays; true without showing anything for a completed key (unless `isNoCheck`)
    // or a key without rows; otherwise plays the event and returns true, even when it ended at once (a
    // raiser that retried would pay twice).
    bool DoEvent(int key, bool isNoCheck);
    bool DoOpen(int key) { return DoEvent(key, true); }
    bool DoPopup(int key) { return DoEvent(key, true); }
    // False while an event plays or when the key has no rows; the first continue press sends `eventName`
    // to `obj`. Completion is not tested.
    bool DoSelect(int key, engine::GameObject* obj, std::string_view eventName);
    // A challenge from a friend (39) or a stranger (40).
    bool DoChallenge(std::string_view sender, engine::GameObject* obj, std::string_view eventName);
    bool IsCompleted(int key) const;
    bool IsPlay() const { return isPlay(); }
    // A speech line: card sound, the text, trigger "Talk".
    void Talk(std::string_view talk);
    // A panel with the continue button.
    void Info(std::string_view talk);
    // A panel with the yes/no pair.
    void Select(std::string_view talk);
    // A challenge prompt with its sender and the yes/no pair.
    void Challenge(std::string_view talk, std::string_view from);
    // The same letter with the continue button.
    void MailBox(std::string_view talk, std::string_view from);
    // The tap on the touch marker: the pointed unit is used on its board, then the step goes on.
    void TouchHero();
    // Marks a key completed; not saved here.
    void SetCompleted(int key);
    // Stops the event where it is and hides the window; neither completes nor saves.
    void DoClose();
    // The continue press.
    void DoNext();
    void DoOK() { DoClose(); }
    void DoNO() { DoClose(); }
    void DoPoint() { DoClose(); }
    // Skips to the end: the last scene change left in the event, the key marked, closed and saved.
    void DoComplete();
    void DoPlay() { DoEvent(testEvent, true); }
    const STalkDBData* FindByKey(int key) const;
    bool LoadByKey(int key);
    // Writes the completed keys; nothing while there are none.
    void Save() const;
    void Load();

    // The step's text in the saved interface language (French, Korean, Portuguese and Spanish have their own
    // column, every other language reads English).
    static const std::string& TextOf(const STalkDBData& step);

  private:
    bool HasWindow() const { return static_cast<bool>(talkUI); }
    bool StartPlayer();
    engine::Routine PlayEvent();
    // The pointer and the action of a "Point" step; true when the step went on into another event.
    engine::Routine PlayPoint(STalkDBData step, bool& spliced);
    void ShowPictures(std::string_view name);
    void ShowHand(bool shown);
    // The hand or the marker centred on a screen point.
    static void PlaceAt(engine::RectTransform* mark, engine::Vector2 screen);

    engine::Coroutine routine_;
};

// The guide figure of the tutorial panels: it plays its merge each time it shows.
class TutorialHero : public engine::Component {
  public:
    bool isBattle = false;
    engine::Ref<engine::SkeletonAnimation> skeletonGraphic;
    void OnEnable() override;
};

// Loads data/talk.json into the registry; a text column a row leaves out takes its English text. Refuses
// steps the player could not play: unknown words, bad numbers, unknown scenes, spells, pictures and heroes,
// and rewards that an interrupted event would pay again.
void LoadTalkEventData(engine::Engine& e);

// The pictures the talk window's panels show, by name.
std::span<const char* const> TalkPictureNames();
// The number of pages of "IdleUI", "TowerUI" and "ArenaUI".
inline constexpr int kTalkIdlePages = 5, kTalkTowerPages = 3, kTalkArenaPages = 4;
