#pragma once
// Where the board's duel messages go: a named remote call with its fields, to the other player or to both.
// A board without one (everywhere but the duel scenes) sends nothing and plays on alone.
#include <string_view>

#include "kits/net_value.h"
#include "kits/realtime.h"

class BoardNetwork {
  public:
    virtual ~BoardNetwork() = default;
    virtual void Send(std::string_view name, kits::RpcTarget target, kits::NetArray fields) = 0;
};
