#pragma once
// The screen as a picture: ScreenCaptureManager saves a screenshot as a PNG in the pictures folder's
// "Screenshots" (asking for the storage permission first, and opening the app's page of the system
// settings when the player refuses) and has the system index it; AndroidScreenShareManager hands a
// screenshot to the share sheet, or posts the feed share; ScreenShot names high-resolution shots. Their
// operations are there for scene buttons.
#include <filesystem>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/result.h"

class ScreenCaptureManager : public engine::Component {
  public:
    static constexpr const char* kStoragePermission = "android.permission.WRITE_EXTERNAL_STORAGE";

    ScreenCaptureManager();

    bool onCapture = false;  // a save is under way

    void PressBtnCapture();
    engine::Routine CRSaveScreenshot();
    void OpenAppSetting();

    // pictures/Screenshots/<product name>_<yyyyMMddHHmmss>.png for the local time now; an error for a
    // product name that would lead outside that folder.
    static engine::Result<std::filesystem::path> ScreenshotPath();
    // The file written last; empty before any.
    const std::filesystem::path& lastFile() const { return lastFile_; }

  private:
    std::filesystem::path lastFile_;
};

class AndroidScreenShareManager : public engine::Component {
  public:
    AndroidScreenShareManager();

    void ShareScreenShare();
    engine::Routine TakeSSAndShare();
    void ShareScreenShareToFacebook();
};

class ScreenShot : public engine::Component {
  public:
    int resWidth = 512;
    int resHeight = 512;
    bool takeHiResShot = false;  // a request nothing reads

    void Awake() override;
    void TakeHiResShot() { takeHiResShot = true; }
    static std::string ScreenShotName(int width, int height);
};
