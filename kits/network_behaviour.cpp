#include "kits/network_behaviour.h"

namespace kits {

bool NetworkBehaviour::ReceiveRpc(std::string_view method, const NetArray& args, const MessageInfo& info) {
    bool ran = false;
    // A receiver may register more; only those present when the call arrived are looked at.
    const size_t n = rpcs_.size();
    for (size_t i = 0; i < n && i < rpcs_.size(); ++i) {
        if (rpcs_[i].method != method || rpcs_[i].types.size() != args.size()) continue;
        bool fits = true;
        for (size_t a = 0; a < args.size() && fits; ++a)
            fits = args[a].storage().index() == rpcs_[i].types[a];
        if (!fits) continue;
        auto call = rpcs_[i].call;  // the receiver may destroy this component
        call(args, info);
        ran = true;
        if (IsDestroying()) break;
    }
    return ran;
}

bool NetworkBehaviour::HasRpc(std::string_view method) const {
    for (const Receiver& r : rpcs_)
        if (r.method == method) return true;
    return false;
}

}  // namespace kits
