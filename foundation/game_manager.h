#pragma once
// The app manager: the one component that lives for the whole run. It changes scenes (plainly or behind
// the fade), keeps the back-key window stack, tells the clock and countdown texts, opens the
// platform-services overlay and keeps small picture utilities.
//
// Class-level ("static") state is reached through static accessors returning references
// (GameManager::backPopups(), isBackKey(), nextSceneName()); it is kept per engine.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/result.h"
#include "engine/render/texture.h"
#include "foundation/fade_image.h"
#include "foundation/global_define.h"

class PlayerData;
class StageData;
class HerosData;
class BoxData;
class Localization;
class SDKUserSObj;
class PopupManager;

// One back-key stack entry: the window's object and the method to invoke on it (none: hide it), and where it
// was drawn when it entered the stack (-1: below every canvas).
struct BACKPOPUP {
    engine::Ref<engine::GameObject> obj;
    std::optional<std::string> func;
    int layer = -1;
};

enum class LOG_ACTION { PLAY = 1, SHOP_BUY = 2 };

class GameManager : public engine::Component {
  public:
    GameManager();

    // The live app manager: the stored one, else the first active one found (stored then). Never creates one.
    static GameManager* instance();

    // Scene settings.
    PlayerData* playerData = nullptr;
    StageData* stageData = nullptr;
    HerosData* herosData = nullptr;
    BoxData* boxData = nullptr;
    Localization* localization = nullptr;
    engine::Ref<engine::GameObject> waitUI;  // the full-screen waiting overlay
    SDKUserSObj* SDKUser = nullptr;
    engine::Ref<FadeImage> fadeImage;  // else the first one below the app manager

    int downloadingTexutureState = 0;  // 0 running, 1 done, -1 failed
    std::shared_ptr<engine::Texture2D> downloadTexture;

    static engine::Ref<PopupManager>& quitPopup();
    static std::vector<BACKPOPUP>& backPopups();
    static bool& isBackKey();
    static std::string& nextSceneName();

    void Awake() override;
    void Start() override;
    void InitBackKey();
    // The quit popup's confirming operation.
    void OnQuit();

    // Scene changes. The plain load: every pooled object back to the pools, then the scene in place of
    // the open ones. The fade-and-load: the same behind the fade overlay (see PlayLoadSceneAndFade).
    static void LoadScene(std::string_view sceneName);
    static void LoadSceneAsync(std::string_view sceneName);
    void LoadSceneAndFade();
    // Fade in; load nextSceneName() held back; wait for the fade and for the load to reach 0.9; return
    // the pooled objects; allow the activation; fade out. Not started.
    engine::Routine PlayLoadSceneAndFade();
    void Fade(FADE fadeType);
    bool IsFading() const;

    // Called every frame by each open window with its object and its closing method (null: hide it), or
    // with two nulls by a screen that only wants the quit popup. The calls in the frame the back key goes
    // down build the stack; in the frame it comes up the entry appended last is closed.
    static void UpdateBackKey(engine::GameObject* popup, const char* funcName);
    // True once, in the frame the back key comes up after a press was seen.
    static bool IsBackKey();

    // The clock: the local time now minus the epoch taken as UTC and converted to local time, in whole
    // seconds. The 1970 count is 32 bits (it runs out in January 2038, where it stops at its maximum).
    static int GetCurrentTime();
    static double GetCurrentTimeSec();
    // The same from 2020-01-01: the stamp of the saves.
    static int GetVersionTime();
    // "hh:mm:ss" (hours not wrapped), "D-<days>" from one day up, "mm:ss" (minutes not wrapped); a
    // negative count (a time that is due) shows as zero.
    static std::string GetTimeString(int timeSec);
    static std::string GetTimeStringDay(int timeSec);
    static std::string GetTimeStringMin(int timeSec);

    // The text cipher of the save file and the board's undo files: AES-128-CBC with PKCS#7, key and IV both
    // the first 16 bytes of the UTF-8 password (zero-filled when shorter), UTF-8 plain text, Base64 cipher
    // text. Without a password the default one, the setting "textCipherPassword", is used; a missing setting
    // is an error, never a built-in value. Decrypt fails on text that is not Base64, on an empty text, on a
    // wrong password or damaged data (bad padding), and on plain bytes that are not UTF-8.
    static engine::Result<std::string> Encrypt(std::string_view textToEncrypt);
    static engine::Result<std::string> Encrypt(std::string_view textToEncrypt, std::string_view key);
    static engine::Result<std::string> Decrypt(std::string_view textToDecrypt);
    static engine::Result<std::string> Decrypt(std::string_view textToDecrypt, std::string_view key);

    // Loads the platform-services overlay on top of the open scenes, opened on the ranking.
    void OpenHalvex();
    // The overlay's settings: `app`'s, else the loaded ones (null when neither).
    static SDKUserSObj* OverlaySettings(const GameManager* app);
    // Starts loading the overlay on top of the open scenes, opened on the window its settings name.
    static void LoadOverlayScene();
    // The overlay language for the string table's language; others keep the overlay's current one.
    GlobalDefine::UILanguage GetLanguage() const;
    void SetLog(LOG_ACTION action, std::string_view type, int value, int total);

    // Pictures in the persistent data folder; null for a missing file or one that is not a PNG.
    static std::shared_ptr<engine::Texture2D> LoadPNG(std::string_view pictureName);
    static void SaveTextureAsPNG(const engine::Texture2D& texture, std::string_view pictureName);
    void DownloadImage(std::string_view url);
    engine::Routine PlayDownloadImage(std::string url);
};
