/*
 * Turns the finished frame into a PNG and either saves it among the player's pictures or hands it
 * to the share sheet. Buttons reach the operations through registered messages, and the ones that
 * need a picture run as coroutines that first wait for the end of the frame. A save goes through
 * permission, file name, folder, capture, write and media scan in that order, with onCapture set
 * for its whole length. Failed writes, shares and broadcasts are logged as warnings.
 */
#include "services/screen_capture.h"

#include <system_error>

#include "engine/render/draw_list.h"
#include "engine/storage/app_folders.h"
#include "foundation/local_time.h"
#include "kits/services.h"
#include "services/facebook_manager.h"

namespace {

kits::DeviceBridge& Device() {
    return kits::Services::Get().deviceBridge();
}

// An empty result means there is no picture; both routines test for that before they write a file.
engine::Bytes CaptureScreenPng() {
    return engine::Engine::Get().System<engine::Graphics>().CaptureFramePng();
}

engine::AppFolders Folders() {
    return engine::AppFolders::ForConfig(engine::Engine::Get().config());
}

}  // namespace

// PressBtnCapture starts the routine by the name registered here, so the two strings must stay
// equal.
ScreenCaptureManager::ScreenCaptureManager() {
    RegisterMessage("PressBtnCapture", &ScreenCaptureManager::PressBtnCapture);
    RegisterRoutine("CRSaveScreenshot", &ScreenCaptureManager::CRSaveScreenshot);
}

void ScreenCaptureManager::PressBtnCapture() {
    if (!onCapture) StartCoroutine("CRSaveScreenshot");
}

engine::Result<std::filesystem::path> ScreenCaptureManager::ScreenshotPath() {
    return engine::AppFolders::Join(
        Folders().picturesPath() / "Screenshots",
        engine::Application::productName() + "_" + LocalTimeText("yyyyMMddHHmmss") + ".png");
}

engine::Routine ScreenCaptureManager::CRSaveScreenshot() {
    // Each way out below clears the flag again; one that left it set would make PressBtnCapture
    // ignore later presses.
    onCapture = true;
    co_await engine::WaitForEndOfFrame();
    if (!Device().HasPermission(kStoragePermission)) {
        Device().RequestPermission(kStoragePermission);
        // The question's dialog takes the focus; it is answered once the app has it again. Real time: the
        // game may stand still meanwhile.
        co_await engine::WaitForSecondsRealtime(0.2);
        // The short wait comes first because the app may still have the focus right after the
        // request, and this condition would then hold at once.
        co_await engine::WaitUntil([] { return engine::Application::isFocused(); });
        // The request hands back no answer here, so the permission is looked up again. If it is
        // still missing, this save is given up and the settings page opens instead.
        if (!Device().HasPermission(kStoragePermission)) {
            OpenAppSetting();
            onCapture = false;
            co_return;
        }
    }
    const auto named = ScreenshotPath();
    if (!named) {
        engine::Log::Warning("screenshot not saved: " + named.error().message);
        onCapture = false;
        co_return;
    }
    const std::filesystem::path& path = *named;
    // With an error_code the call reports a failure instead of throwing out of the coroutine.
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const engine::Bytes png = CaptureScreenPng();
    if (png.empty()) {
        engine::Log::Warning("screenshot not saved: no picture of the screen");
    } else if (engine::Status written = engine::WriteFileAtomic(path, png); !written) {
        engine::Log::Warning("screenshot not saved: " + written.message());
    } else {
        // Set only after a complete write and before the broadcast, so a picture counts as saved
        // even when the scan request fails.
        lastFile_ = path;
        kits::Intent scan;
        scan.action = "android.intent.action.MEDIA_SCANNER_SCAN_FILE";
        scan.data = "file://" + path.string();
        if (engine::Status sent = Device().SendBroadcast(scan); !sent) engine::Log::Warning(sent.message());
    }
    onCapture = false;
}

void ScreenCaptureManager::OpenAppSetting() {
    kits::DeviceBridge& device = Device();
    kits::Intent page;
    page.action = "android.settings.APPLICATION_DETAILS_SETTINGS";
    // The package name in the address selects whose settings page opens.
    page.data = "package:" + device.PackageName();
    page.categories = {"android.intent.category.DEFAULT"};
    page.flags = 0x10000000;  // a task of its own
    if (engine::Status started = device.StartActivity(page); !started)
        engine::Log::Warning("the app's settings page did not open: " + started.message());
}

AndroidScreenShareManager::AndroidScreenShareManager() {
    RegisterMessage("ShareScreenShare", &AndroidScreenShareManager::ShareScreenShare);
    RegisterMessage("ShareScreenShareToFacebook", &AndroidScreenShareManager::ShareScreenShareToFacebook);
}

void AndroidScreenShareManager::ShareScreenShare() {
    StartCoroutine(TakeSSAndShare());
}

engine::Routine AndroidScreenShareManager::TakeSSAndShare() {
    co_await engine::WaitForEndOfFrame();
    const engine::Bytes png = CaptureScreenPng();
    if (png.empty()) {
        engine::Log::Warning("nothing shared: no picture of the screen");
        co_return;
    }
    // A fixed name: each share replaces the picture of the one before, so the cache holds one at
    // most.
    const std::filesystem::path file = Folders().temporaryCachePath() / "sharedImage.png";
    if (engine::Status written = engine::WriteFileAtomic(file, png); !written) {
        engine::Log::Warning("nothing shared: " + written.message());
        co_return;
    }
    kits::ShareRequest request;
    request.files = {file};
    request.subject = "Subject goes here";
    request.text = "Hello world!";
    if (engine::Status shared = kits::Services::Get().shareSheet().Share(request); !shared)
        engine::Log::Warning(shared.message());
}

void AndroidScreenShareManager::ShareScreenShareToFacebook() {
    // No picture is taken on this path, and without the social adapter the press does nothing.
    if (FacebookManager* social = FacebookManager::instance())
        social->FeedShare("Share", "최고의 게임이 나타났다!!");
}

void ScreenShot::Awake() {
    // Replaces the 512 x 512 defaults by the screen's size at this moment; a later change of size
    // is not followed.
    resWidth = engine::Screen::width();
    resHeight = engine::Screen::height();
}

// Only builds the text, for example a name starting "screen_720x1280_" for 720 and 1280; no file
// or folder is made.
std::string ScreenShot::ScreenShotName(int width, int height) {
    return Folders().persistentDataPath().string() + "/../screenshots/screen_" + std::to_string(width) + "x" +
           std::to_string(height) + "_" + LocalTimeText("yyyy-MM-dd_HH-mm-ss") + ".png";
}
