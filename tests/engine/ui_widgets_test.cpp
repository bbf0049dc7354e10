/*
 * Runs the input field, drop-down and scroll view inside a live engine and checks what a player
 * sees and what a listener is told. Each fixture builds its widget on a canvas and records
 * callback values in a vector. The tests then either call setters directly or send pointer, key
 * and text input, which takes effect only when the driver steps a frame. Positions are screen
 * pixels with y growing upwards, so the rectangles given to UIBox decide what a click hits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "tests/support/driver.h"
#include "tests/support/ui_builder.h"

using engine::GameObject;
using engine::InputField;
using engine::KeyCode;
using testsupport::AddImage;
using testsupport::AddText;
using testsupport::Driver;
using testsupport::UIBox;

namespace {

struct FieldFixture : ::testing::Test {
    std::vector<std::string> changes, ends;  // before the engine: its shutdown still ends the edit
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");
    InputField* field = nullptr;
    engine::Text* label = nullptr;
    engine::Text* hint = nullptr;

    void SetUp() override {
        GameObject* go = UIBox("Field", canvas, {100, 100, 300, 50});
        AddImage(go, "field");
        field = go->AddComponent<InputField>();
        label = AddText(UIBox("Text", go, {0, 0, 300, 50}), "");
        hint = AddText(UIBox("Placeholder", go, {0, 0, 300, 50}), "Enter name...");
        field->textComponent = label;
        field->placeholder = hint;
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
    }
    // The text is only queued here. The stepped frame delivers it to the field that has the focus;
    // with none focused it is lost.
    void Type(std::string text) {
        d.engine().input().QueueText(std::move(text));
        d.StepFrames(1);
    }
    void Key(KeyCode k) {
        d.engine().input().QueueKeyDown(k);
        d.StepFrames(1);
        d.engine().input().QueueKeyUp(k);
        d.StepFrames(1);
    }
};

}  // namespace

TEST_F(FieldFixture, TypingGoesToTheFieldSelectedByAClick) {
    Type("ignored");  // nothing is selected yet
    EXPECT_EQ(field->text(), "");

    d.Click({150, 120});
    EXPECT_TRUE(field->isFocused());
    Type("Kim");
    Type(" 민수");
    EXPECT_EQ(field->text(), "Kim 민수");
    EXPECT_EQ(label->text, "Kim 민수");
    EXPECT_FALSE(hint->enabled());
    // Each of the two Hangul syllables takes three bytes in UTF-8, so the text shrinks from 10
    // bytes to 7. Cutting one byte would leave a broken character.
    Key(KeyCode::Backspace);  // one character, however many bytes
    EXPECT_EQ(field->text(), "Kim 민");
    EXPECT_EQ(changes, (std::vector<std::string>{"Kim", "Kim 민수", "Kim 민"}));

    // Return ends a single-line edit; typing after it goes nowhere.
    Key(KeyCode::Return);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"Kim 민"}));
    Type("x");
    EXPECT_EQ(field->text(), "Kim 민");

    // A press elsewhere ends editing too.
    d.Click({150, 120});
    Type("!");
    d.Click({600, 1000});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.back(), "Kim 민!");
}

TEST_F(FieldFixture, LimitAndContentRules) {
    struct Case {
        const char* what;
        InputField::ContentType type;
        InputField::LineType line;
        int limit;
        std::string in, out;
    };
    using CT = InputField::ContentType;
    using LT = InputField::LineType;
    // A limit of 0 means no limit. The first row cuts six three-byte syllables to five, 15 bytes,
    // so bytes are not what is counted. Whole numbers keep a minus only at the front, so -12a3-4
    // loses the letter and the second minus; decimals keep only the first point. In the last row
    // 0xff cannot occur in UTF-8 and 0xc3 starts a two-byte character that z does not complete, so
    // both go and z stays.
    const Case cases[] = {
        {"limit counts characters", CT::Standard, LT::SingleLine, 5, "가나다라마바", "가나다라마"},
        {"control characters and newlines", CT::Standard, LT::SingleLine, 0, "a\tb\nc\x7f", "abc"},
        {"newlines in a multi-line field", CT::Standard, LT::MultiLineNewline, 0, "a\nb", "a\nb"},
        {"whole numbers", CT::IntegerNumber, LT::SingleLine, 0, "-12a3-4", "-1234"},
        {"decimal numbers", CT::DecimalNumber, LT::SingleLine, 0, "1.2.3x", "1.23"},
        {"letters and digits", CT::Alphanumeric, LT::SingleLine, 0, "ab-c 9_Z", "abc9Z"},
        {"invalid bytes dropped", CT::Standard, LT::SingleLine, 0, "a\xff\xc3z", "az"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rules must be in place before SetText, which filters by them. Each row sets all
        // three, or it would inherit those of the row before.
        field->contentType = c.type;
        field->lineType = c.line;
        field->characterLimit = c.limit;
        field->SetText(c.in);
        EXPECT_EQ(field->text(), c.out);
    }

    // Typed text obeys the same rules, and the limit stops typing.
    field->contentType = CT::Standard;
    field->lineType = LT::SingleLine;
    field->characterLimit = 4;
    field->SetText("");
    d.Click({150, 120});
    Type("abc");
    // Three of the four places are taken, so the d still fits and only the rest of the batch is
    // cut.
    Type("def");
    EXPECT_EQ(field->text(), "abcd");
}

TEST_F(FieldFixture, PasswordsShowAsAsterisksAndTypedTagsStayText) {
    field->contentType = InputField::ContentType::Password;
    field->SetText("s3cr3t");
    EXPECT_EQ(field->text(), "s3cr3t");
    // Only the label is masked, with one asterisk for each of the six characters; text() keeps the
    // real ones.
    EXPECT_EQ(label->text, "******");

    field->contentType = InputField::ContentType::Standard;
    // A label with rich text on would take the tags as markup. The field keeps it off, so
    // plainText() returns the tags as typed.
    field->SetText("<color=red>hi</color>");
    EXPECT_FALSE(label->richText);
    EXPECT_EQ(label->plainText(), "<color=red>hi</color>");
    field->SetText("");
    EXPECT_TRUE(hint->enabled());
}

namespace {

struct DropdownFixture : ::testing::Test {
    std::vector<int> changes;
    int behindClicks = 0;
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");
    engine::Dropdown* dropdown = nullptr;
    engine::Text* caption = nullptr;

    void SetUp() override {
        // A button under where the list and its blocker appear.
        testsupport::MakeButton("Behind", canvas, {0, 0, 720, 700}, &behindClicks);
        GameObject* go = UIBox("Friends", canvas, {100, 800, 200, 40});
        AddImage(go, "dropdown");
        dropdown = go->AddComponent<engine::Dropdown>();
        caption = AddText(UIBox("Label", go, {0, 0, 200, 40}), "");
        dropdown->captionText = caption;
        dropdown->AddOptions(std::vector<std::string>{"Ann", "Bo", "Cy"});
        dropdown->onValueChanged.AddListener([this](int v) { changes.push_back(v); });
    }
};

}  // namespace

TEST_F(DropdownFixture, ClickOpensTheListAndAnItemChoosesIt) {
    EXPECT_EQ(caption->text, "Ann");
    d.Click({150, 820});
    ASSERT_TRUE(dropdown->isExpanded());
    // Items hang below the drop-down, 40 pixels each.
    EXPECT_NE(engine::DumpUI().find("Image \"Item 2: Cy\" [100,680 200x40]"), std::string::npos);

    // The list hangs from the drop-down's lower edge at y 800: Ann fills 760 to 800, Bo 720 to 760
    // and Cy 680 to 720, so y 700 picks index 2.
    d.Click({150, 700});  // the third item
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text, "Cy");
    EXPECT_EQ(changes, (std::vector<int>{2}));
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(behindClicks, 0);
    EXPECT_EQ(engine::DumpUI().find("Dropdown List"), std::string::npos);

    // Open, then a click elsewhere closes it and reaches nothing behind.
    d.Click({150, 820});
    // This point is on the Behind button but outside the list. The blocker takes the click, so the
    // button gets it only on the second try, when the list is gone.
    d.Click({500, 300});
    EXPECT_FALSE(dropdown->isExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(behindClicks, 0);
    d.Click({500, 300});
    EXPECT_EQ(behindClicks, 1);

    dropdown->interactable = false;
    d.Click({150, 820});
    EXPECT_FALSE(dropdown->isExpanded());
}

TEST_F(DropdownFixture, ValueIsClampedToTheOptions) {
    // Three options have the indices 0 to 2, so 10 becomes 2 and -3 becomes 0. The listener gets
    // the clamped value, not the one asked for.
    dropdown->SetValue(10);
    EXPECT_EQ(dropdown->value(), 2);
    dropdown->SetValue(-3);
    EXPECT_EQ(dropdown->value(), 0);
    dropdown->SetValue(0);  // unchanged: no call
    dropdown->SetValueWithoutNotify(1);
    EXPECT_EQ(caption->text, "Bo");
    EXPECT_EQ(changes, (std::vector<int>{2, 0}));
    dropdown->ClearOptions();
    EXPECT_EQ(dropdown->value(), 0);
    EXPECT_EQ(caption->text, "");
    dropdown->Show();  // nothing to show
    EXPECT_FALSE(dropdown->isExpanded());
}

namespace {

// A 200 x 200 view at (100, 100) with a 200 x 600 content hanging from its top.
struct ScrollFixture : ::testing::Test {
    std::vector<float> values;
    Driver d;
    GameObject* canvas = engine::CreateCanvas("Canvas");
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    engine::Scrollbar* bar = nullptr;

    void SetUp() override {
        GameObject* view = UIBox("View", canvas, {100, 100, 200, 200});
        AddImage(view);
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->horizontal = false;
        content = engine::GetRectTransform(engine::CreateUIObject("Content", view));
        // Anchors along the view's whole top edge make the size delta {0, 600} mean 200 wide and
        // 600 tall. With the pivot at the top as well, anchoredPosition().y is the distance
        // scrolled: 0 at the top and 600 - 200 = 400 at the bottom.
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 600});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        GameObject* track = UIBox("Scrollbar", canvas, {300, 100, 20, 200});
        AddImage(track, "track");
        bar = track->AddComponent<engine::Scrollbar>();
        bar->direction = engine::Scrollbar::Direction::BottomToTop;
        GameObject* area = UIBox("Area", track, {0, 0, 20, 200});
        auto* handle = engine::GetRectTransform(engine::CreateUIObject("Handle", area));
        handle->SetSizeDelta({0, 0});
        AddImage(handle->gameObject(), "handle");
        bar->handleRect = handle;
        scroll->SetVerticalScrollbar(bar);
        scroll->onValueChanged.AddListener([this](engine::Vector2 p) { values.push_back(p.y); });
        d.StepFrames(1);
    }
    // Moves in four equal steps with a frame after each, so the scroll view sees a pointer with a
    // speed. From 110 to 700 that is 147.5 pixels a frame.
    void Drag(float fromY, float toY) {
        d.PressPointer({200, fromY});
        d.StepFrames(1);
        for (int i = 1; i <= 4; ++i) {
            d.MovePointer({200, fromY + (toY - fromY) * static_cast<float>(i) / 4.0f});
            d.StepFrames(1);
        }
        d.ReleasePointer({200, toY});
        d.StepFrames(1);
    }
};

}  // namespace

TEST_F(ScrollFixture, NormalizedPositionAndScrollbar) {
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 1);  // at the top
    EXPECT_NEAR(bar->size(), 1.0f / 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(bar->value(), 1);

    scroll->SetVerticalNormalizedPosition(0);  // to the bottom
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400);
    d.StepFrames(1);
    EXPECT_FLOAT_EQ(bar->value(), 0);
    EXPECT_EQ(values, (std::vector<float>{0}));

    bar->SetValue(0.5f);  // the bar moves the content
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 200);
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0.5f);
    // The handle is a third of the track, in its middle.
    const engine::Rect handle = bar->handleRect->worldRect();
    // The handle is 66.7 pixels tall and leaves 133.3 of the track free. Half of that above the
    // track's lower edge at 100 gives 166.7.
    EXPECT_NEAR(handle.y, 100 + 200.0f / 3, 1e-3);
    EXPECT_NEAR(handle.height, 200.0f / 3, 1e-3);

    // Dragging the handle to the track's top scrolls to the top.
    d.PressPointer({310, 200});
    d.StepFrames(1);
    d.MovePointer({310, 260});
    d.StepFrames(1);
    d.MovePointer({310, 400});
    d.StepFrames(1);
    d.ReleasePointer({310, 400});
    d.StepFrames(1);
    EXPECT_FLOAT_EQ(bar->value(), 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);
}

TEST_F(ScrollFixture, ClampedStopsAtTheEndsElasticSpringsBack) {
    scroll->movementType = engine::ScrollRect::MovementType::Clamped;
    Drag(110, 1100);  // far past the bottom end
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400);
    d.StepFrames(30);  // inertia cannot take it further
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 400);
    Drag(290, 10);  // past the top
    // The finger covers 280 of the 400 pixels, so the content needs these frames of inertia to
    // arrive at the top, where clamping holds it at 0.
    d.StepFrames(30);
    EXPECT_FLOAT_EQ(content->anchoredPosition().y, 0);

    scroll->movementType = engine::ScrollRect::MovementType::Elastic;
    values.clear();
    Drag(110, 700);
    EXPECT_GT(content->anchoredPosition().y, 400);        // pulled past the end
    EXPECT_LT(content->anchoredPosition().y, 400 + 200);  // but less than the finger went
    bool pastEnd = false;
    // The position is 1 - y / 400, so a y of 500 would read as -0.25. The spring pulls the content
    // back after the release, so the last value alone would not be a steady check.
    for (float v : values)
        pastEnd = pastEnd || v < 0.0f;
    EXPECT_TRUE(pastEnd);  // listeners see the pull as a position below 0
    d.StepSeconds(2);
    EXPECT_NEAR(content->anchoredPosition().y, 400, 0.5);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3);
}
