/*
 * Checks a list view that keeps views only for the rows in sight and fills them again as it
 * scrolls. The list asks its delegate Rows for the count, the sizes and a cell; Rows in turn asks
 * the list for a view of the "Row" template and writes the row's text into it. Tests move the list
 * by position, jump or drag, then compare the shown indices, the number of views made and their
 * rects. The template and the delegate must be in place before ReloadData.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "tests/support/driver.h"
#include "tests/support/ui_builder.h"

using engine::GameObject;
using engine::ListView;
using engine::ListViewCell;
using testsupport::Driver;
using testsupport::UIBox;

namespace {

struct RowCell : ListViewCell {
    engine::Text* label = nullptr;
    // Counts refresh calls, so a test can tell a refresh from a fresh fill by the delegate, which
    // does not touch it.
    int refreshes = 0;
    void RefreshCellView() override { ++refreshes; }
};

// The list's data source: `count` rows, 100 pixels each unless `sizes` says otherwise.
struct Rows : engine::Component, engine::IListViewDelegate {
    int count = 0;
    std::vector<float> sizes;
    int asked = 0;
    int GetNumberOfCells(ListView&) override { return count; }
    // A row past the end of `sizes` falls back to 100, so an empty vector gives a uniform list.
    float GetCellViewSize(ListView&, int i) override {
        return i < static_cast<int>(sizes.size()) ? sizes[static_cast<size_t>(i)] : 100.0f;
    }
    // The cast holds because the "Row" template puts a RowCell on its root. A null from the list
    // is passed on unfilled.
    ListViewCell* GetCellView(ListView& list, int dataIndex, int) override {
        ++asked;
        auto* row = static_cast<RowCell*>(list.GetCellView("Row"));
        if (row) row->label->text = "Row " + std::to_string(dataIndex);
        return row;
    }
};

// A 300 x 400 list view at (100, 200).
struct ListFixture : ::testing::Test {
    Driver d;
    GameObject* canvas = nullptr;
    ListView* list = nullptr;
    Rows* rows = nullptr;
    engine::ScrollRect* scroll = nullptr;

    void SetUp() override {
        d.RegisterTemplate("Row", [](GameObject& root) {
            root.AddComponent<engine::RectTransform>();
            auto* cell = root.AddComponent<RowCell>();
            testsupport::AddImage(&root, "row");
            // The label starts empty and gets its text when the delegate fills the row.
            cell->label = testsupport::AddText(engine::CreateUIObject("Label", &root), "");
        });
        canvas = engine::CreateCanvas("Canvas");
        GameObject* view = UIBox("Heroes", canvas, {100, 200, 300, 400});
        testsupport::AddImage(view, "frame");
        scroll = view->AddComponent<engine::ScrollRect>();
        scroll->content = engine::GetRectTransform(engine::CreateUIObject("Content", view));
        list = view->AddComponent<ListView>();
        rows = view->AddComponent<Rows>();
        rows->count = 100;
        list->SetDelegate(rows);
        list->ReloadData();
    }
    // Data indices in the order the list reports its cells, so comparing them checks order as well
    // as content.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (ListViewCell* c : list->activeCells())
            out.push_back(c->dataIndex);
        return out;
    }
    // The views themselves, without order, to see whether the same objects are in use after a
    // scroll.
    std::set<ListViewCell*> Cells() const {
        auto v = list->activeCells();
        return {v.begin(), v.end()};
    }
};

}  // namespace

TEST_F(ListFixture, OnlyVisibleCellsExistAndViewsAreReused) {
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2, 3}));
    // A view 400 high holds four rows of 100, so a hundred rows need just four views.
    EXPECT_EQ(list->createdCellCount(), 4);
    const std::set<ListViewCell*> first = Cells();
    // The first row hangs from the view's top, across its width.
    EXPECT_EQ(engine::GetRectTransform(list->GetActiveCell(0)->gameObject())->worldRect(),
              engine::Rect(100, 500, 300, 100));

    list->SetScrollPosition(1000);
    EXPECT_EQ(Shown(), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(Cells(), first);  // the same four views, filled again
    EXPECT_EQ(static_cast<RowCell*>(list->GetActiveCell(12))->label->text, "Row 12");
    // Row 10 now stands exactly where row 0 stood: the view's top at 600 less the row's 100.
    EXPECT_EQ(engine::GetRectTransform(list->GetActiveCell(10)->gameObject())->worldRect(),
              engine::Rect(100, 500, 300, 100));

    // The window covers 1050 to 1450, so half of row 10 and half of row 14 show, and a fifth view
    // has to be made.
    list->SetScrollPosition(1050);  // five rows show in part
    EXPECT_EQ(Shown(), (std::vector<int>{10, 11, 12, 13, 14}));
    EXPECT_EQ(list->createdCellCount(), 5);

    // Dragging scrolls it too; still no more views than fit at once.
    for (int i = 0; i < 5; ++i) {
        d.PressPointer({250, 250});
        d.StepFrames(1);
        d.MovePointer({250, 400});
        d.StepFrames(1);
        d.MovePointer({250, 550});
        d.StepFrames(1);
        d.ReleasePointer({250, 550});
        d.StepFrames(1);
    }
    // Leaves time for any movement after the last release to die down before the position is read.
    d.StepFrames(60);
    // Each drag moves 300 pixels in two steps, but the content follows only from where the drag
    // was recognised, so the second 150 is what surely counts. Travel after the release adds to
    // that, hence a lower bound and not an exact value.
    EXPECT_GT(list->scrollPosition(), 1050 + 5 * 150);
    EXPECT_LE(list->createdCellCount(), 5);
    const float pos = list->scrollPosition();
    std::vector<int> expected;
    // Works out the visible rows from the position: the first is the row the top edge cuts, the
    // last is one that starts before the bottom edge. At 1850 that is 18 to 22, since row 22
    // starts at 2200, ahead of 2250.
    for (int i = static_cast<int>(std::floor(pos / 100)); i * 100.0f < pos + 400; ++i)
        expected.push_back(i);
    EXPECT_EQ(Shown(), expected);

    // The dump shows the visible rows only.
    std::string dump = engine::DumpUI(list->gameObject());
    // The closing quote is part of the search, so a row number cannot match the beginning of a
    // longer one.
    EXPECT_EQ(dump.find("\"Row " + std::to_string(Shown().front() - 1) + "\""), std::string::npos);
    EXPECT_NE(dump.find("text=\"Row " + std::to_string(Shown().front()) + "\""), std::string::npos);
}

TEST_F(ListFixture, JumpToAnIndexAtOnceOrWithATween) {
    list->JumpToDataIndex(50, 0.1f);  // row 50 starts a tenth of the view below the top
    // Row 50 starts at 50 * 100 = 5000, and a tenth of the 400 pixel view is 40. The top edge at
    // 4960 therefore still cuts row 49.
    EXPECT_FLOAT_EQ(list->scrollPosition(), 5000 - 40);
    EXPECT_EQ(Shown().front(), 49);

    list->JumpToDataIndex(99, 0.1f);  // the end of the list holds it
    // Row 99 would ask for 9900 - 40 = 9860, beyond the furthest position of 9600, so the jump
    // stops there.
    EXPECT_FLOAT_EQ(list->scrollPosition(), list->scrollSize());
    EXPECT_FLOAT_EQ(list->scrollSize(), 10000 - 400);

    int arrived = 0;
    // The callback writes to a local of the test, which has to live until the jump ends. Fifteen
    // frames fall short of the half second and thirty complete it, so the position is first caught
    // between 9600 and 2000.
    list->JumpToDataIndex(20, 0.0f, 0.0f, engine::Ease::EaseOutExpo, 0.5f, [&] { ++arrived; });
    d.StepFrames(15);
    EXPECT_TRUE(list->isJumping());
    EXPECT_GT(list->scrollPosition(), 2000);
    EXPECT_LT(list->scrollPosition(), 9600);
    d.StepFrames(15);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 2000);
    EXPECT_EQ(arrived, 1);
    EXPECT_EQ(Shown(), (std::vector<int>{20, 21, 22, 23}));
    // A drag stops a jump under way.
    list->JumpToDataIndex(60, 0.0f, 0.0f, engine::Ease::Linear, 1.0f);
    d.StepFrames(10);
    d.PressPointer({250, 300});
    d.StepFrames(1);
    d.MovePointer({250, 350});
    d.StepFrames(1);
    // Ten frames are far too few to finish a one second jump, so it is the drag that ended it,
    // even before the pointer is released.
    EXPECT_FALSE(list->isJumping());
    d.ReleasePointer({250, 350});
    d.StepFrames(1);

    // The jump runs on real time, so a paused game still scrolls its menus.
    d.engine().time().timeScale = 0;
    list->JumpToDataIndex(0, 0.0f, 0.0f, engine::Ease::Linear, 0.5f);
    // With the time scale at 0 scaled time stands still, so arriving at the top within these
    // frames shows which clock the jump uses.
    d.StepFrames(30);
    EXPECT_FLOAT_EQ(list->scrollPosition(), 0);
}

TEST_F(ListFixture, ReloadAsksAgainAndCanKeepThePosition) {
    list->SetScrollPosition(2000);
    // Filling a cell through the delegate is no refresh: after the first load and a scroll the
    // counters are still at 0.
    for (ListViewCell* c : list->activeCells())
        EXPECT_EQ(static_cast<RowCell*>(c)->refreshes, 0);
    list->RefreshActiveCellViews();
    for (ListViewCell* c : list->activeCells())
        EXPECT_EQ(static_cast<RowCell*>(c)->refreshes, 1);

    // A selected row grows (150) while the others shrink (70); the view opens where it was.
    rows->sizes.assign(100, 70.0f);
    rows->sizes[3] = 150.0f;
    // What is kept is the fraction of the scroll range, not the pixel position. The content
    // shrinks from 10000 to 99 * 70 + 150 = 7080, so the range goes from 9600 to 6680 and the same
    // fraction means a different pixel.
    const float before = list->normalizedScrollPosition();
    list->ReloadData(before);
    EXPECT_FLOAT_EQ(list->normalizedScrollPosition(), before);
    // A cell's position is where it starts: three rows of 70 and the grown row 3 lie ahead of row
    // 4, which makes 360.
    EXPECT_FLOAT_EQ(list->GetCellPosition(4), 3 * 70 + 150);

    // Fewer rows than fit: all of them, from the top; spacing and padding lay them out.
    rows->count = 3;
    rows->sizes.clear();
    list->spacing = 10;
    list->paddingStart = 5;
    list->ReloadData();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
    // The start padding comes once and the spacing after each row ahead: 5 + 2 * (100 + 10) = 225.
    EXPECT_FLOAT_EQ(list->GetCellPosition(2), 5 + 2 * 110);
    EXPECT_EQ(engine::GetRectTransform(list->GetActiveCell(2)->gameObject())->worldRect(),
              engine::Rect(100, 600 - 5 - 220 - 100, 300, 100));
    // Three rows, two gaps and the padding take 325 of the 400 pixels, so there is nowhere to
    // scroll.
    EXPECT_FLOAT_EQ(list->scrollSize(), 0);

    rows->count = -5;  // nonsense counts and sizes show nothing
    list->ReloadData();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(ListFixture, HorizontalListsRunFromTheLeft) {
    list->scrollDirection = ListView::Direction::Horizontal;
    list->ReloadData();
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));  // 300 pixels wide
    // A cell now takes its size across, 100, and fills the view's whole height of 400.
    EXPECT_EQ(engine::GetRectTransform(list->GetActiveCell(1)->gameObject())->worldRect(),
              engine::Rect(200, 200, 100, 400));
    list->SetScrollPosition(250);
    // The window covers 250 to 550, so cells 2 and 5 show by half.
    EXPECT_EQ(Shown(), (std::vector<int>{2, 3, 4, 5}));
    // The list switches off the scroll view's vertical axis itself, as nothing in the test does.
    EXPECT_FALSE(scroll->vertical);
}

TEST_F(ListFixture, AGoneDelegateOrAMissingTemplateShowsNothing) {
    std::vector<std::string> errors;
    d.engine().SetLogSink([&](engine::LogLevel level, std::string_view m) {
        if (level == engine::LogLevel::Error) errors.emplace_back(m);
    });
    // An unknown template gives null and a single logged error, so a delegate has to cope with
    // null.
    EXPECT_EQ(list->GetCellView("NoSuchRow"), nullptr);
    EXPECT_EQ(errors.size(), 1u);

    engine::Destroy(rows);
    // Lets a frame pass so that the destruction goes through before the list is asked about its
    // delegate.
    d.StepFrames(1);
    EXPECT_EQ(list->listDelegate(), nullptr);
    list->ReloadData();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(list->numberOfCells(), 0);
}
