#pragma once
// A recycling list view: a scroll view whose cells exist only while they are visible. A delegate gives
// the number of cells, each cell's size along the scroll axis and the cell view for an index; cell views
// come from the list's pool, made from a template (or a factory) the first time and reused after.
//
//   int GetNumberOfCells(ListView&) override { return rows; }
//   float GetCellViewSize(ListView&, int) override { return 140; }
//   ListViewCell* GetCellView(ListView& list, int dataIndex, int) override {
//       auto* row = static_cast<HeroRow*>(list.GetCellView("HeroRow"));
//       row->SetData(entries, dataIndex * 3);
//       return row;
//   }
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_scroll.h"

namespace engine {

class ListView;

// Base of cell views: the list sets the indices when it shows one.
class ListViewCell : public Component {
  public:
    std::string cellIdentifier;  // the pool it returns to (the template name)
    int dataIndex = -1;
    int cellIndex = -1;
    // Asked by ListView::RefreshActiveCellViews.
    virtual void RefreshCellView() {}
};

class IListViewDelegate {
  public:
    virtual ~IListViewDelegate() = default;
    virtual int GetNumberOfCells(ListView& list) = 0;
    virtual float GetCellViewSize(ListView& list, int dataIndex) = 0;
    virtual ListViewCell* GetCellView(ListView& list, int dataIndex, int cellIndex) = 0;
};

// Needs a ScrollRect with a content on its object; lays cells out in the content from its start (the
// top, or the left), `spacing` apart, inside the padding. A drag of the list stops a jump under way.
class ListView : public Component, public IBeginDragHandler {
  public:
    enum class Direction { Vertical, Horizontal };

    Direction scrollDirection = Direction::Vertical;
    float spacing = 0.0f;
    float paddingStart = 0.0f;  // top or left
    float paddingEnd = 0.0f;    // bottom or right

    // A delegate that is an engine object (a component) is let go once it is destroyed.
    void SetDelegate(IListViewDelegate* d);
    IListViewDelegate* listDelegate() const;

    // Takes a cell view of that template from the pool, or instantiates the template under the content;
    // null (and an error in the log) when no such template exists or it has no ListViewCell.
    ListViewCell* GetCellView(std::string_view templateName);
    // The same with a factory that builds the cell's root object under `parent`.
    ListViewCell* GetCellView(std::string_view identifier,
                              const std::function<GameObject*(GameObject* parent)>& factory);

    // Asks the delegate again for everything; the view opens at `normalizedPosition` (0: the start,
    // 1: the end).
    void ReloadData(float normalizedPosition = 0.0f);
    void RefreshActiveCellViews();

    int numberOfCells() const { return static_cast<int>(sizes_.size()); }
    // Pixels scrolled from the start; `scrollSize` is the most there is.
    float scrollPosition() const;
    void SetScrollPosition(float position);
    float scrollSize() const;
    float normalizedScrollPosition() const;
    // Where a cell starts, from the content's start.
    float GetCellPosition(int dataIndex) const;

    // Scrolls so that cell `dataIndex` starts at `viewOffset` of the view (0..1 from the view's start),
    // moved by `cellOffset` of its own size; over `time` seconds on `ease` (real time), at once when 0.
    // The position is kept within the list's range. `onComplete` runs when it arrives.
    void JumpToDataIndex(int dataIndex, float viewOffset = 0.0f, float cellOffset = 0.0f,
                         Ease ease = Ease::Linear, float time = 0.0f, std::function<void()> onComplete = {});
    bool isJumping() const;

    // The visible cells, by data index.
    std::vector<ListViewCell*> activeCells() const;
    ListViewCell* GetActiveCell(int dataIndex) const;
    // Cell views made so far, shown or pooled.
    int createdCellCount() const;

    void Awake() override { Bind(); }
    void OnDestroy() override;
    void OnBeginDrag(PointerEventData& e) override;

  private:
    bool Bind();
    ScrollRect* Scroll() const;
    float ViewSize() const;
    void LayoutContent();
    void RefreshVisible();
    void Recycle(ListViewCell* cell);
    void Place(ListViewCell* cell, int index);
    ListViewCell* TakeFromPool(std::string_view identifier);
    ListViewCell* Adopt(GameObject* root, std::string_view identifier);

    IListViewDelegate* delegate_ = nullptr;
    Ref<Object> delegateLife_;
    bool delegateIsObject_ = false;
    std::vector<float> sizes_;
    std::vector<float> positions_;
    float contentSize_ = 0.0f;
    std::map<int, Ref<ListViewCell>> active_;
    std::map<std::string, std::vector<Ref<ListViewCell>>, std::less<>> pool_;
    std::vector<Ref<ListViewCell>> created_;
    int scrollListener_ = 0;
    Ref<ScrollRect> scroll_;
    TweenHandle jump_;
    bool refreshing_ = false;
};

}  // namespace engine
