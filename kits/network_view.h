#pragma once
// The network view: what makes an object known to every client of a room. Its view id is fixed for an
// object of a scene (1 to 999, owned by the master client) or allocated for one made at run time (the
// creator's actor number × 1000 + n). Remote calls go out through it, and the components it observes
// stream their state from the owner's copy to the others.
//
//   view->RPC("MoveTo", kits::RpcTarget::All, aim, speed);
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "kits/net_value.h"
#include "kits/realtime.h"

namespace kits {

class NetworkBehaviour;

// What observed components write (on the owner's copy) and read (on the others), value by value in order.
class NetworkStream {
  public:
    NetworkStream() = default;  // writing
    explicit NetworkStream(NetArray values) : writing_(false), values_(std::move(values)) {}

    bool IsWriting() const { return writing_; }
    bool IsReading() const { return !writing_; }
    void SendNext(NetValue value) { values_.push_back(std::move(value)); }
    // Null once everything was read.
    NetValue ReceiveNext();
    // The next value when it holds exactly T, else `fallback` (the value is used up either way).
    template <class T>
    T Receive(T fallback = T{}) {
        NetValue v = ReceiveNext();
        const T* t = v.Get<T>();
        return t ? *t : fallback;
    }
    size_t Count() const { return values_.size(); }
    const NetArray& values() const { return values_; }

  private:
    bool writing_ = true;
    NetArray values_;
    size_t next_ = 0;
};

class NetworkView final : public engine::Component {
  public:
    static constexpr int kMaxViewsPerActor = 999;

    int ViewID() const { return viewId_; }
    // 0 takes the object off the network; any other id makes it known to the current engine's realtime kit.
    void SetViewID(int id);
    // 1 to 999: fixed in a scene.
    bool IsSceneView() const { return viewId_ > 0 && viewId_ < 1000; }
    // The creator for an allocated id, the master client for a scene view, 0 for id 0.
    int OwnerActorNr() const;
    PlayerRef Owner() const;
    // A view id of 0, offline mode and being outside a room all count as owned by the local player.
    bool IsMine() const;

    // Components whose state streams, in the order they write and read.
    std::vector<engine::Ref<NetworkBehaviour>> observedComponents;

    template <class... A>
    void RPC(std::string_view method, RpcTarget target, A&&... args) {
        SendRpc(method, target, NetArray{NetValue(std::forward<A>(args))...});
    }
    void SendRpc(std::string_view method, RpcTarget target, NetArray args);

    void OnDestroy() override;

  private:
    int viewId_ = 0;
};

}  // namespace kits
