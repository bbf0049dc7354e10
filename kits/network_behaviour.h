#pragma once
// The networked component base: a component that hears the realtime service's notices while it is enabled
// on an active object (in creation order), finds the network view of its object, receives remote calls by
// method name and streams its state when a view observes it.
//
//   class Unit : public kits::NetworkBehaviour {
//     public:
//       void Awake() override { RegisterRpc("MoveTo", &Unit::MoveTo); }
//       void MoveTo(engine::Vector3 aim, float speed, const kits::MessageInfo& info);
//   };
//
// A call reaches every receiver of its name, on every networked component of the view's object, whose
// argument list matches the call's values type for type (an enumeration takes an int); the message
// information may follow as a last parameter. A call no receiver matches is logged and dropped.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/component.h"
#include "kits/net_value.h"
#include "kits/network_view.h"
#include "kits/realtime.h"

namespace kits {

namespace detail {

// How a receiver's parameter type is carried.
template <class T>
struct NetArg {
    using Stored = T;
    static const T& From(const Stored& v) { return v; }
};
template <>
struct NetArg<int> {
    using Stored = int32_t;
    static int From(const Stored& v) { return v; }
};
template <class E>
requires std::is_enum_v<E>
struct NetArg<E> {
    using Stored = int32_t;
    static E From(const Stored& v) { return static_cast<E>(v); }
};

template <class T>
using Bare = std::remove_cvref_t<T>;

template <class... A>
struct TakesInfo : std::false_type {};
template <class A, class... Rest>
struct TakesInfo<A, Rest...>
    : std::bool_constant<(sizeof...(Rest) == 0 && std::is_same_v<Bare<A>, MessageInfo>) ||
                         (sizeof...(Rest) > 0 && TakesInfo<Rest...>::value)> {};

// The position of T among the alternatives of a value; their count when T is not one of them.
template <class T, class... Ts>
constexpr size_t IndexIn(const std::variant<Ts...>*) {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    for (size_t i = 0; i < sizeof...(Ts); ++i)
        if (same[i]) return i;
    return sizeof...(Ts);
}
template <class S>
inline constexpr size_t kIndexOf = IndexIn<S>(static_cast<const NetValue::Storage*>(nullptr));

template <class T>
inline constexpr bool kCarried =
    kIndexOf<typename NetArg<Bare<T>>::Stored> < std::variant_size_v<NetValue::Storage> &&
    !std::is_same_v<typename NetArg<Bare<T>>::Stored, std::monostate>;

}  // namespace detail

class NetworkBehaviour : public engine::Component, public RealtimeCallbacks {
  public:
    // The network view of this object, or null.
    NetworkView* networkView() const { return GetComponent<NetworkView>(); }

    // Writes its state on the owner's copy, reads it on the others (see NetworkView::observedComponents).
    virtual void OnSerializeView(NetworkStream& /*stream*/, const MessageInfo& /*info*/) {}

    // Runs every receiver of `method` whose argument list fits `args`; true when one ran.
    bool ReceiveRpc(std::string_view method, const NetArray& args, const MessageInfo& info);
    bool HasRpc(std::string_view method) const;

  protected:
    template <class C, class... A>
    void RegisterRpc(std::string method, void (C::*fn)(A...)) {
        constexpr bool info = detail::TakesInfo<A...>::value;
        constexpr size_t n = sizeof...(A) - (info ? 1 : 0);
        C* self = static_cast<C*>(this);
        AddRpc<info>(std::move(method), self, fn, std::make_index_sequence<n>{});
    }

  private:
    struct Receiver {
        std::string method;
        std::vector<size_t> types;  // NetValue::Storage indexes
        std::function<void(const NetArray&, const MessageInfo&)> call;
    };

    template <bool Info, class C, class... A, size_t... I>
    void AddRpc(std::string method, C* self, void (C::*fn)(A...), std::index_sequence<I...>) {
        using Params = std::tuple<A...>;
        static_assert((detail::kCarried<std::tuple_element_t<I, Params>> && ...),
                      "a remote-call parameter of a type the service does not carry");
        Receiver r;
        r.method = std::move(method);
        r.types = {detail::kIndexOf<
            typename detail::NetArg<detail::Bare<std::tuple_element_t<I, Params>>>::Stored>...};
        r.call = [self, fn](const NetArray& args, const MessageInfo& info) {
            if constexpr (Info)
                (self->*fn)(Arg<std::tuple_element_t<I, Params>>(args[I])..., info);
            else {
                (void)info;
                (self->*fn)(Arg<std::tuple_element_t<I, Params>>(args[I])...);
            }
        };
        rpcs_.push_back(std::move(r));
    }

    template <class T>
    static decltype(auto) Arg(const NetValue& v) {
        using N = detail::NetArg<detail::Bare<T>>;
        return N::From(*v.Get<typename N::Stored>());
    }

    std::vector<Receiver> rpcs_;
};

}  // namespace kits
