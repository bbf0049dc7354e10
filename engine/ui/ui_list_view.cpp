/*
 * Shows a list through cell views that exist only for the items in view. ReloadData asks the
 * delegate for the count and sizes, builds the tables of sizes and positions, sizes the scroll
 * content and sets the position. Each scroll leads to RefreshVisible, which puts cells that left
 * the view into pools by identifier and asks the delegate for those that came in; GetCellView
 * serves it from the pool before making a new one. The tables stay as the last reload left them,
 * so changed data needs another ReloadData.
 */
#include "engine/ui/ui_list_view.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace engine {

// Finds the ScrollRect on the same object and subscribes to it. Later calls return at the first
// test, so the listener is not added twice.
bool ListView::Bind() {
    if (scroll_) return true;
    scroll_ = GetComponent<ScrollRect>();
    if (!scroll_) return false;
    // The listener holds a reference that can go empty, not a bare this, so a scroll after the
    // list is gone does nothing.
    Ref<ListView> self(this);
    scrollListener_ = scroll_->onValueChanged.AddListener([self](Vector2) {
        if (ListView* l = self.get()) l->RefreshVisible();
    });
    return true;
}

// The user's drag takes over from a running jump, which would otherwise keep setting the position
// against it.
void ListView::OnBeginDrag(PointerEventData&) {
    if (jump_) Tween::Stop(jump_);
    jump_ = {};
}

void ListView::OnDestroy() {
    // The ScrollRect may be gone before the list, hence the test.
    if (ScrollRect* s = scroll_.get()) s->onValueChanged.RemoveListener(scrollListener_);
    if (jump_) Tween::Stop(jump_);
}

ScrollRect* ListView::Scroll() const {
    return scroll_.get();
}

// A delegate that is also an Object is watched through a reference. For any other kind only the
// raw pointer is kept, so its owner must clear it here before the delegate dies.
void ListView::SetDelegate(IListViewDelegate* d) {
    delegate_ = d;
    Object* life = dynamic_cast<Object*>(d);
    delegateLife_ = life;
    delegateIsObject_ = life != nullptr;
}

IListViewDelegate* ListView::listDelegate() const {
    // An empty delegateLife_ alone is ambiguous: the object was destroyed, or the delegate never
    // was an Object. The flag tells the two apart.
    if (delegateIsObject_ && (!delegateLife_ || delegateLife_->IsDestroying())) return nullptr;
    return delegate_;
}

// ---------------------------------------------------------------- cell views

ListViewCell* ListView::TakeFromPool(std::string_view identifier) {
    auto it = pool_.find(identifier);
    if (it == pool_.end()) return nullptr;
    auto& pool = it->second;
    // The cell recycled last is taken first. Entries whose cell died in the pool are dropped on
    // the way.
    while (!pool.empty()) {
        ListViewCell* cell = pool.back().get();
        pool.pop_back();
        if (cell && !cell->IsDestroying() && !cell->gameObject()->IsDestroying()) {
            cell->gameObject()->SetActive(true);
            return cell;
        }
    }
    return nullptr;
}

ListViewCell* ListView::Adopt(GameObject* root, std::string_view identifier) {
    if (!root) return nullptr;
    ListViewCell* cell = root->GetComponent<ListViewCell>();
    if (!cell) {
        Log::Error("ListView: cell view '" + std::string(identifier) + "' has no ListViewCell on its root");
        // Without a ListViewCell the list could neither track nor recycle the new object, so it is
        // destroyed and the caller gets null.
        Destroy(root);
        return nullptr;
    }
    // Recycle files the cell under this name, so it has to be the one that GetCellView looks up.
    cell->cellIdentifier = std::string(identifier);
    created_.emplace_back(cell);
    return cell;
}

ListViewCell* ListView::GetCellView(std::string_view templateName) {
    // The template is checked only when the pool has no cell to give.
    if (ListViewCell* c = TakeFromPool(templateName)) return c;
    ScrollRect* s = Scroll();
    RectTransform* content = s ? s->content.get() : nullptr;
    if (!content) return nullptr;
    Engine& e = Engine::Get();
    if (!e.HasTemplate(templateName)) {
        Log::Error("ListView: no template named '" + std::string(templateName) + "'");
        return nullptr;
    }
    return Adopt(e.Instantiate(templateName, content->gameObject()), templateName);
}

ListViewCell* ListView::GetCellView(std::string_view identifier,
                                    const std::function<GameObject*(GameObject* parent)>& factory) {
    if (ListViewCell* c = TakeFromPool(identifier)) return c;
    ScrollRect* s = Scroll();
    RectTransform* content = s ? s->content.get() : nullptr;
    if (!content || !factory) return nullptr;
    return Adopt(factory(content->gameObject()), identifier);
}

// Leaves active_ alone: the caller must take the cell out of it, or the cell would be both active
// and in the pool.
void ListView::Recycle(ListViewCell* cell) {
    cell->dataIndex = -1;
    cell->cellIndex = -1;
    cell->gameObject()->SetActive(false);
    pool_[cell->cellIdentifier].emplace_back(cell);
}

void ListView::Place(ListViewCell* cell, int index) {
    cell->dataIndex = index;
    cell->cellIndex = index;
    RectTransform* rt = GetRectTransform(cell->gameObject());
    ScrollRect* s = Scroll();
    if (!rt || !s || !s->content) return;
    if (rt->parent() != s->content.get()) rt->SetParent(s->content.get(), false);
    const float size = sizes_[static_cast<size_t>(index)];
    const float pos = positions_[static_cast<size_t>(index)];
    // The cell stretches across the list and hangs from the start edge of the content. In a
    // vertical list, position 120 and size 40 cover 120 to 160 below the top, hence the minus on
    // y.
    if (scrollDirection == Direction::Vertical) {
        rt->SetAnchors({0, 1}, {1, 1});
        rt->SetPivot({0.5f, 1});
        rt->SetSizeDelta({0, size});
        rt->SetAnchoredPosition({0, -pos});
    } else {
        rt->SetAnchors({0, 0}, {0, 1});
        rt->SetPivot({0, 0.5f});
        rt->SetSizeDelta({size, 0});
        rt->SetAnchoredPosition({pos, 0});
    }
}

// ---------------------------------------------------------------- layout and scrolling

float ListView::ViewSize() const {
    ScrollRect* s = Scroll();
    RectTransform* v = s ? s->viewRect() : nullptr;
    if (!v) return 0.0f;
    Rect r = v->rect();
    return scrollDirection == Direction::Vertical ? r.height : r.width;
}

void ListView::LayoutContent() {
    ScrollRect* s = Scroll();
    RectTransform* c = s ? s->content.get() : nullptr;
    if (!c) return;
    const bool vertical = scrollDirection == Direction::Vertical;
    // The list decides the scroll axis, so each reload overwrites these two settings of the
    // ScrollRect.
    s->vertical = vertical;
    s->horizontal = !vertical;
    if (vertical) {
        c->SetAnchors({0, 1}, {1, 1});
        c->SetPivot({0.5f, 1});
        c->SetSizeDelta({0, contentSize_});
    } else {
        c->SetAnchors({0, 0}, {0, 1});
        c->SetPivot({0, 0.5f});
        c->SetSizeDelta({contentSize_, 0});
    }
}

float ListView::scrollPosition() const {
    ScrollRect* s = Scroll();
    RectTransform* c = s ? s->content.get() : nullptr;
    if (!c) return 0.0f;
    // Scrolling on moves the content up, so y grows, or to the left, so x falls; the minus makes
    // both count from 0 upwards.
    return scrollDirection == Direction::Vertical ? c->anchoredPosition().y : -c->anchoredPosition().x;
}

float ListView::scrollSize() const {
    // Content of 1000 in a view of 300 can scroll by 700; content shorter than the view cannot
    // scroll at all.
    return std::max(0.0f, contentSize_ - ViewSize());
}

float ListView::normalizedScrollPosition() const {
    float size = scrollSize();
    // Content that fits the view has no range to divide by and reads as 0.
    return size > 0.0f ? scrollPosition() / size : 0.0f;
}

float ListView::GetCellPosition(int dataIndex) const {
    if (dataIndex < 0 || dataIndex >= numberOfCells()) return 0.0f;
    return positions_[static_cast<size_t>(dataIndex)];
}

void ListView::SetScrollPosition(float position) {
    ScrollRect* s = Scroll();
    RectTransform* c = s ? s->content.get() : nullptr;
    if (!c) return;
    // NaN needs its own test, as std::clamp hands it back unchanged.
    position = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, scrollSize());
    s->StopMovement();
    if (scrollDirection == Direction::Vertical)
        c->SetAnchoredPosition({c->anchoredPosition().x, position});
    else
        c->SetAnchoredPosition({-position, c->anchoredPosition().y});
    // Cells are updated here directly, without relying on the ScrollRect to report the move.
    RefreshVisible();
}

void ListView::ReloadData(float normalizedPosition) {
    if (!Bind()) {
        Log::Error("ListView '" + name() + "' needs a ScrollRect on its object");
        return;
    }
    if (jump_) Tween::Stop(jump_);
    jump_ = {};
    // All cells go back to their pools, even those whose item stays in view, so the delegate
    // supplies each visible cell afresh from the new data.
    for (auto& [index, ref] : active_)
        if (ListViewCell* cell = ref.get(); cell && !cell->IsDestroying()) Recycle(cell);
    active_.clear();
    IListViewDelegate* d = listDelegate();
    // Without a delegate, or with a negative count, the list becomes empty.
    const int n = d ? std::max(0, d->GetNumberOfCells(*this)) : 0;
    sizes_.assign(static_cast<size_t>(n), 0.0f);
    positions_.assign(static_cast<size_t>(n), 0.0f);
    float pos = paddingStart;
    for (int i = 0; i < n; ++i) {
        float size = d->GetCellViewSize(*this, i);
        if (!(size >= 0.0f) || std::isinf(size)) size = 0.0f;  // negative, NaN or endless: no room
        sizes_[static_cast<size_t>(i)] = size;
        positions_[static_cast<size_t>(i)] = pos;
        // Spacing goes between cells, not after the last. With a start padding of 10, spacing 5
        // and sizes 20, 0 and 30, the positions are 10, 35 and 40 and the cells end at 70. A cell
        // of size 0 still takes its spacing.
        pos += size + (i + 1 < n ? spacing : 0.0f);
    }
    // The tables and the content size must be complete before SetScrollPosition below, which
    // clamps by them and fills the view.
    contentSize_ = pos + paddingEnd;
    LayoutContent();
    normalizedPosition = std::isnan(normalizedPosition) ? 0.0f : Mathf::Clamp01(normalizedPosition);
    SetScrollPosition(normalizedPosition * scrollSize());
}

void ListView::RefreshVisible() {
    if (refreshing_) return;  // a delegate call that scrolls waits for this pass to end
    refreshing_ = true;
    IListViewDelegate* d = listDelegate();
    const float start = scrollPosition();
    const float end = start + ViewSize();
    // Edges that only touch do not count: in a view from 100 to 300 a cell from 60 to 100 is out,
    // one from 99 to 139 is in. Without a delegate nothing is visible, so all cells are recycled.
    auto visible = [&](int i) {
        const float s = positions_[static_cast<size_t>(i)], size = sizes_[static_cast<size_t>(i)];
        return d && size > 0.0f && s + size > start && s < end;
    };
    // Cells that left are recycled before new ones are requested, so this same pass can reuse
    // them. The index is compared with the count before visible is asked, since that reads the
    // tables unchecked.
    for (auto it = active_.begin(); it != active_.end();) {
        ListViewCell* cell = it->second.get();
        if (!cell || cell->IsDestroying() || cell->gameObject()->IsDestroying()) {
            it = active_.erase(it);
        } else if (it->first >= numberOfCells() || !visible(it->first)) {
            Recycle(cell);
            it = active_.erase(it);
        } else {
            ++it;
        }
    }
    bool added = false;
    for (int i = 0; i < numberOfCells(); ++i) {
        if (!visible(i) || active_.count(i)) continue;
        // When the delegate returns null the item stays blank and, not being in active_, is asked
        // for again on the next pass.
        if (ListViewCell* cell = d->GetCellView(*this, i, i)) {
            Place(cell, i);
            active_[i] = cell;
            added = true;
        }
    }
    if (added)  // siblings in data order, so that draw order and dumps read like the list
        for (auto& [index, ref] : active_)
            if (ListViewCell* cell = ref.get()) cell->transform()->SetAsLastSibling();
    refreshing_ = false;
}

void ListView::RefreshActiveCellViews() {
    // Walks the copy that activeCells returns, so a cell that changes active_ while refreshing
    // does not break the loop.
    for (ListViewCell* cell : activeCells())
        cell->RefreshCellView();
}

void ListView::JumpToDataIndex(int dataIndex, float viewOffset, float cellOffset, Ease ease, float time,
                               std::function<void()> onComplete) {
    if (jump_) Tween::Stop(jump_);
    jump_ = {};
    float target = 0.0f;
    if (numberOfCells() > 0) {
        const auto i = static_cast<size_t>(std::clamp(dataIndex, 0, numberOfCells() - 1));
        // The two offsets are fractions of the cell and of the view, naming the points that should
        // meet. With both at 0.5, a cell at 400 of size 40 in a view of 200 gives 400 + 20 - 100 =
        // 320, which centres it.
        target = positions_[i] + cellOffset * sizes_[i] - viewOffset * ViewSize();
    }
    // Near either end the clamp wins, so such a cell may not reach the place asked for.
    target = std::isnan(target) ? 0.0f : std::clamp(target, 0.0f, scrollSize());
    // Written as a negation so that a NaN time also jumps at once; onComplete then runs before
    // this call returns.
    if (!(time > 0.0f)) {
        SetScrollPosition(target);
        if (onComplete) onComplete();
        return;
    }
    Ref<ListView> self(this);
    TweenArgs args;
    args.time = time;
    args.ease = ease;
    args.ignoreTimeScale = true;
    args.onComplete = std::move(onComplete);
    // Each step goes through SetScrollPosition, so cells come and go along the way.
    jump_ = Tween::ValueTo(
        gameObject(), scrollPosition(), target,
        [self](float v) {
            if (ListView* l = self.get()) l->SetScrollPosition(v);
        },
        std::move(args));
}

bool ListView::isJumping() const {
    return jump_ && Tween::IsRunning(jump_);
}

std::vector<ListViewCell*> ListView::activeCells() const {
    std::vector<ListViewCell*> out;
    for (const auto& [index, ref] : active_)
        if (ListViewCell* c = ref.get(); c && !c->IsDestroying()) out.push_back(c);
    return out;
}

ListViewCell* ListView::GetActiveCell(int dataIndex) const {
    auto it = active_.find(dataIndex);
    // Null is the ordinary answer for an item out of view.
    return it == active_.end() ? nullptr : it->second.get();
}

// Counts living cells, whether shown or waiting in a pool.
int ListView::createdCellCount() const {
    int n = 0;
    for (const auto& ref : created_)
        if (ref.get() && !ref->IsDestroying()) ++n;
    return n;
}

}  // namespace engine
