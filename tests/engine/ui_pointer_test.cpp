#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "tests/support/driver.h"
#include "tests/support/ui_builder.h"

using engine::GameObject;
using engine::UIEventType;
using engine::Vector2;
using testsupport::AddImage;
using testsupport::Driver;
using testsupport::MakeButton;
using testsupport::UIBox;

namespace {

struct UIScene {
    std::vector<std::string> log;
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");

    // Writes every pointer event `go` takes into the log as "<name>.<event>".
    engine::EventTrigger* Trace(GameObject* go, std::initializer_list<UIEventType> types) {
        auto* t = go->AddComponent<engine::EventTrigger>();
        static const char* kNames[] = {"enter", "exit",  "down", "up", "click",
                                       "init",  "begin", "drag", "end"};
        for (UIEventType type : types)
            t->AddListener(type, [this, go, type](engine::PointerEventData&) {
                log.push_back(go->name() + "." + kNames[static_cast<int>(type)]);
            });
        return t;
    }
};

struct PointerFixture : ::testing::Test, UIScene {};

using engine::Button;

}  // namespace

TEST(Pointer, ClickGoesToTheTopmostActiveInteractableElement) {
    // Two buttons at the same place; each case changes the scene above or around them.
    struct Case {
        const char* what;
        std::function<void(UIScene&, Button* lower, Button* upper)> setup;
        int lowerClicks, upperClicks;
    };
    const Case cases[] = {
        {"the later sibling is on top", [](UIScene&, Button*, Button*) {}, 0, 1},
        {"an image drawn above covers both",
         [](UIScene& f, Button*, Button*) {
             AddImage(UIBox("Cover", f.canvas, {0, 0, 400, 400}));
         },
         0, 0},
        {"an image that is no raycast target covers nothing",
         [](UIScene& f, Button*, Button*) {
             AddImage(UIBox("Glass", f.canvas, {0, 0, 400, 400}))->raycastTarget = false;
         },
         0, 1},
        {"inactive upper one is not there",
         [](UIScene&, Button*, Button* upper) { upper->gameObject()->SetActive(false); }, 1, 0},
        {"a button under an inactive parent is not there",
         [](UIScene& f, Button*, Button* upper) {
             GameObject* panel = UIBox("Panel", f.canvas, {0, 0, 400, 400});
             upper->transform()->SetParent(panel->transform());
             panel->SetActive(false);
         },
         1, 0},
        {"a non-interactable button still takes the hit and ignores it",
         [](UIScene&, Button*, Button* upper) { upper->interactable = false; }, 0, 0},
        {"a non-interactable button that is no raycast target lets it through",
         [](UIScene&, Button*, Button* upper) {
             upper->interactable = false;
             upper->GetComponent<engine::Image>()->raycastTarget = false;
         },
         1, 0},
        {"a disabled image is not hit",
         [](UIScene&, Button*, Button* upper) { upper->GetComponent<engine::Image>()->SetEnabled(false); }, 1,
         0},
        {"a canvas group that is not interactable",
         [](UIScene&, Button*, Button* upper) {
             upper->gameObject()->AddComponent<engine::CanvasGroup>()->interactable = false;
         },
         0, 0},
        {"a canvas group that does not block raycasts",
         [](UIScene&, Button*, Button* upper) {
             upper->gameObject()->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
         },
         1, 0},
        {"a canvas of higher sorting order is above",
         [](UIScene&, Button* lower, Button*) {
             GameObject* top = engine::CreateCanvas("Top", 5);
             lower->transform()->SetParent(top->transform());
         },
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UIScene f;
        int lowerClicks = 0, upperClicks = 0;
        auto* lower = MakeButton("Lower", f.canvas, {100, 100, 200, 100}, &lowerClicks);
        auto* upper = MakeButton("Upper", f.canvas, {100, 100, 200, 100}, &upperClicks);
        c.setup(f, lower, upper);
        f.d.Click({150, 150});
        EXPECT_EQ(lowerClicks, c.lowerClicks);
        EXPECT_EQ(upperClicks, c.upperClicks);
    }
}

TEST_F(PointerFixture, HitTestsOfOneFrameShareItsElementList) {
    // The first test of a frame makes the list; later ones in that frame see an element that went
    // (destroyed at once, or no longer a target) go, and one made meanwhile only from the next frame.
    auto& ui = engine::UISystem::Get();
    GameObject* lower = UIBox("Lower", canvas, {0, 0, 100, 100});
    AddImage(lower);
    GameObject* upper = UIBox("Upper", canvas, {0, 0, 100, 100});
    engine::Image* upperImage = AddImage(upper);
    d.StepFrames(1);
    EXPECT_EQ(ui.Raycast({50, 50}), upper);
    GameObject* top = UIBox("Top", canvas, {0, 0, 100, 100});
    AddImage(top);
    EXPECT_EQ(ui.Raycast({50, 50}), upper);
    upperImage->raycastTarget = false;
    EXPECT_EQ(ui.Raycast({50, 50}), lower);
    engine::DestroyImmediate(lower);
    EXPECT_EQ(ui.Raycast({50, 50}), nullptr);
    d.StepFrames(1);
    EXPECT_EQ(ui.Raycast({50, 50}), top);
    EXPECT_EQ(ui.RaycastAll({50, 50}), std::vector<GameObject*>{top});
}

TEST_F(PointerFixture, PressAndReleaseMustMeetOnOneButton) {
    int a = 0, b = 0;
    MakeButton("A", canvas, {0, 0, 100, 100}, &a);
    MakeButton("B", canvas, {200, 0, 100, 100}, &b);

    // Both in one frame.
    d.PressPointer({50, 50});
    d.ReleasePointer({50, 50});
    d.StepFrames(1);
    EXPECT_EQ(a, 1);

    // Press on A, release on B: nothing.
    d.PressPointer({50, 50});
    d.StepFrames(1);
    d.ReleasePointer({250, 50});
    d.StepFrames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);

    // Leaving A and coming back before the release (less than a drag) still clicks it.
    d.PressPointer({50, 50});
    d.StepFrames(1);
    d.MovePointer({55, 150});
    d.StepFrames(1);
    d.ReleasePointer({52, 50});
    d.StepFrames(1);
    EXPECT_EQ(a, 2);

    // A click on empty canvas reaches nothing.
    d.Click({500, 500});
    EXPECT_EQ(a + b, 2);
}

TEST_F(PointerFixture, EventsGoToTheNearestHandlerAbove) {
    GameObject* panel = UIBox("Panel", canvas, {0, 0, 300, 300});
    GameObject* icon = UIBox("Icon", panel, {10, 10, 100, 100});
    AddImage(icon);
    Trace(panel, {UIEventType::PointerDown, UIEventType::PointerUp, UIEventType::PointerClick,
                  UIEventType::PointerEnter, UIEventType::PointerExit});
    // The icon takes clicks only; downs and ups still go up to the panel.
    Trace(icon, {UIEventType::PointerClick});

    d.Click({50, 50});
    EXPECT_EQ(log, (std::vector<std::string>{"Panel.enter", "Panel.down", "Panel.up", "Panel.exit"}));
    // The press went to the panel, the click handler under the pointer is the icon: they differ, so
    // neither clicks (the panel's own click needs a press that it took as its own click target).
    log.clear();

    // Pressed, the pointer leaves: exit then, not at the release.
    d.PressPointer({50, 50});
    d.StepFrames(1);
    d.MovePointer({500, 500});
    d.StepFrames(1);
    d.ReleasePointer({500, 500});
    d.StepFrames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"Panel.enter", "Panel.down", "Panel.exit", "Panel.up"}));
}

TEST_F(PointerFixture, DragGoesToTheScrollViewAndCancelsTheClick) {
    GameObject* view = UIBox("View", canvas, {0, 0, 300, 300});
    AddImage(view);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    GameObject* content = UIBox("Content", view, {0, -300, 300, 600});
    scroll->content = engine::GetRectTransform(content);
    scroll->horizontal = false;
    scroll->inertia = false;
    int clicks = 0;
    MakeButton("Cell", content, {0, 400, 300, 100}, &clicks);
    Trace(view, {UIEventType::BeginDrag, UIEventType::Drag, UIEventType::EndDrag});

    // A small move is no drag: the cell clicks.
    d.PressPointer({100, 150});
    d.StepFrames(1);
    d.MovePointer({100, 155});
    d.StepFrames(1);
    d.ReleasePointer({100, 155});
    d.StepFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.empty());

    // A drag up clicks nothing and moves the content with the finger from where the drag began (30
    // pixels past the press), so the content does not jump by the threshold.
    d.PressPointer({100, 150});
    d.StepFrames(1);
    d.MovePointer({100, 180});
    d.StepFrames(1);
    d.MovePointer({100, 210});
    d.StepFrames(1);
    d.ReleasePointer({100, 210});
    d.StepFrames(1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"View.begin", "View.drag", "View.drag", "View.end"}));
    EXPECT_FLOAT_EQ(engine::GetRectTransform(content)->anchoredPosition().y, -270);
}

namespace {
struct QuitHandler : engine::Component {
    int quits = 0;
    QuitHandler() { RegisterMessage("OnQuit", &QuitHandler::OnQuit); }
    void OnQuit() { ++quits; }
};
}  // namespace

TEST_F(PointerFixture, ButtonsBoundByMethodNameSendTheMessage) {
    auto* button = MakeButton("Quit", canvas, {0, 0, 100, 100}, nullptr);
    GameObject* manager = GameObject::Create("GameManager");
    auto* handler = manager->AddComponent<QuitHandler>();
    button->onClick.AddMessageListener(manager, "OnQuit");
    d.Click({50, 50});
    EXPECT_EQ(handler->quits, 1);

    engine::Destroy(manager);
    d.StepFrames(1);
    d.Click({50, 50});  // the target is gone: nothing to call, nothing breaks
    EXPECT_EQ(button->onClick.listenerCount(), 1);
}
