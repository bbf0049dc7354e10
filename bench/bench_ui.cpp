// Cost of the UI's per-frame work on a menu-sized hierarchy: collecting the draw list, hit tests, and
// a frame of scrolling a recycling list.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/ui/ui.h"

namespace {

struct Cell : engine::ListViewCell {};

// A thousand rows of 70 make 70,000 of scroll length, far more than the view shows at once. Cells
// are asked of the list by the name "Row", so a template of that name has to be registered first.
struct Rows : engine::Component, engine::IListViewDelegate {
    int GetNumberOfCells(engine::ListView&) override { return 1000; }
    float GetCellViewSize(engine::ListView&, int) override { return 70; }
    engine::ListViewCell* GetCellView(engine::ListView& list, int, int) override {
        return list.GetCellView("Row");
    }
};

// Both anchors and the pivot sit at the same corner, so x and y place that corner in the parent
// and w and h are the whole size, whatever the parent measures.
engine::GameObject* Box(engine::GameObject* parent, float x, float y, float w, float h) {
    engine::GameObject* go = engine::CreateUIObject("Box", parent);
    auto* rt = engine::GetRectTransform(go);
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0, 0});
    rt->SetSizeDelta({w, h});
    rt->SetAnchoredPosition({x, y});
    return go;
}

// Twenty panels of twenty-five images and texts: 500 graphics.
void BuildMenu(engine::GameObject* canvas) {
    // The count: a panel has its own image plus 12 items of one image and one text, 1 + 12 * 2 =
    // 25, and 20 panels give 500.
    for (int p = 0; p < 20; ++p) {
        engine::GameObject* panel = Box(canvas, 10.0f * p, 20.0f * p, 400, 400);
        panel->AddComponent<engine::Image>()->sprite = engine::Sprite("panel");
        for (int i = 0; i < 12; ++i) {
            engine::GameObject* item = Box(panel, 30.0f * i, 30.0f * i, 60, 30);
            item->AddComponent<engine::Image>()->sprite = engine::Sprite("item");
            item->AddComponent<engine::Button>();
            Box(item, 0, 0, 60, 30)->AddComponent<engine::Text>()->text = "Label";
        }
    }
}

void BM_CollectDraw(benchmark::State& state) {
    engine::Engine e;
    BuildMenu(engine::CreateCanvas("Canvas"));
    auto& graphics = e.System<engine::Graphics>();
    for (auto _ : state)
        benchmark::DoNotOptimize(graphics.Collect().commands.size());
}
BENCHMARK(BM_CollectDraw);

// A hit test after the frame's first: the element list is made already.
void BM_Raycast(benchmark::State& state) {
    engine::Engine e;
    BuildMenu(engine::CreateCanvas("Canvas"));
    auto& ui = engine::UISystem::Get();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui.Raycast({250, 300}));
}
BENCHMARK(BM_Raycast);

// The first hit test of a frame, which makes the list.
void BM_RaycastFirstOfFrame(benchmark::State& state) {
    engine::Engine e;
    BuildMenu(engine::CreateCanvas("Canvas"));
    auto& ui = engine::UISystem::Get();
    for (auto _ : state) {
        // Kept inside the timed loop, so that an iteration pays for making the element list and
        // not only for searching it.
        ui.BeginFrame();
        benchmark::DoNotOptimize(ui.Raycast({250, 300}));
    }
}
BENCHMARK(BM_RaycastFirstOfFrame);

void BM_ListScrollFrame(benchmark::State& state) {
    engine::Engine e;
    // Registered before the list gets its delegate and loads, since Rows asks for the cell by this
    // name.
    e.RegisterTemplate("Row", [](engine::GameObject& root) {
        root.AddComponent<engine::RectTransform>();
        root.AddComponent<Cell>();
        root.AddComponent<engine::Image>();
    });
    engine::GameObject* view = Box(engine::CreateCanvas("Canvas"), 0, 0, 720, 1000);
    auto* scroll = view->AddComponent<engine::ScrollRect>();
    scroll->content = engine::GetRectTransform(engine::CreateUIObject("Content", view));
    auto* list = view->AddComponent<engine::ListView>();
    list->SetDelegate(view->AddComponent<Rows>());
    list->ReloadData();
    float pos = 0;
    for (auto _ : state) {
        // A step of 35 is half a row, so the scroll crosses into a new row every second frame. It
        // goes back to 0 once past 60,000 (after 1,715 steps, at 60,025), short of the end at
        // 70,000 less the view's 1,000, so the list is still moving in the measured frames.
        pos = pos > 60000 ? 0 : pos + 35;
        list->SetScrollPosition(pos);
        e.Step();
    }
}
BENCHMARK(BM_ListScrollFrame);

}  // namespace

BENCHMARK_MAIN();
