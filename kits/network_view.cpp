/*
 * Links a view to the realtime kit of the current engine and works out ownership from the view id.
 * A view keeps no pointer to the kit but looks it up on each use, so it also copes with there
 * being none.
 */
#include "kits/network_view.h"

#include "engine/core/engine.h"
#include "kits/services.h"

namespace kits {

namespace {
// The realtime kit of the current engine, without making the registry during a teardown.
Realtime* Kit() {
    engine::Engine* e = engine::Engine::Current();
    Services* s = e ? e->FindSystem<Services>() : nullptr;
    if (!s && e) s = &Services::Of(*e);
    return s ? &s->realtime() : nullptr;
}
// Unlike Kit(), gives null when the registry is not found rather than turning to Services::Of,
// which suits queries and OnDestroy.
Realtime* KitIfAny() {
    engine::Engine* e = engine::Engine::Current();
    Services* s = e ? e->FindSystem<Services>() : nullptr;
    return s ? &s->realtime() : nullptr;
}
}  // namespace

NetValue NetworkStream::ReceiveNext() {
    if (next_ >= values_.size()) return {};
    return values_[next_++];
}

void NetworkView::SetViewID(int id) {
    if (id < 0) id = 0;
    if (id == viewId_) return;
    const int old = viewId_;
    // Stored before the kit is called, so RegisterView sees the new id, while the old one travels
    // as an argument.
    viewId_ = id;
    if (old != 0)
        if (Realtime* rt = KitIfAny()) rt->UnregisterView(*this, old);
    if (id != 0)
        if (Realtime* rt = Kit()) rt->RegisterView(*this);
}

int NetworkView::OwnerActorNr() const {
    if (viewId_ == 0) return 0;
    // Integer division recovers the creator: 2003 / 1000 is actor 2.
    if (!IsSceneView()) return viewId_ / 1000;
    Realtime* rt = KitIfAny();
    PlayerRef master = rt ? rt->MasterClient() : nullptr;
    return master ? master->actorNumber : 0;
}

PlayerRef NetworkView::Owner() const {
    Realtime* rt = KitIfAny();
    if (!rt) return nullptr;
    if (viewId_ == 0 || rt->OfflineMode() || !rt->InRoom()) return rt->LocalPlayer();
    if (const RealtimeRoom* room = rt->CurrentRoom()) return room->Player(OwnerActorNr());
    return nullptr;
}

bool NetworkView::IsMine() const {
    Realtime* rt = KitIfAny();
    // Having no kit at all counts as mine too.
    if (!rt || viewId_ == 0 || rt->OfflineMode() || !rt->InRoom()) return true;
    if (IsSceneView()) return rt->IsMasterClient();
    return viewId_ / 1000 == rt->LocalActorNumber();
}

void NetworkView::SendRpc(std::string_view method, RpcTarget target, NetArray args) {
    if (Realtime* rt = Kit()) rt->SendRpc(*this, method, target, std::move(args));
}

void NetworkView::OnDestroy() {
    if (viewId_ != 0)
        if (Realtime* rt = KitIfAny()) rt->UnregisterView(*this, viewId_);
}

}  // namespace kits
