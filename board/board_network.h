#pragma once
// Where the board's duel messages go: a named remote call with its fields, to the other player or to both.
#include <string_view>

#include "engine/core/engine.h"
#include "kits/net_value.h"
#include "kits/realtime.h"

class BoardNetwork {
  public:
    virtual ~BoardNetwork() = default;
    virtual void Send(std::string_view name, kits::RpcTarget target, kits::NetArray fields) = 0;
};

// The remote calls of the network view on the board's object (a duel scene gives the board one), sent only
// while the player is in a room. Everywhere else nothing goes out and the board plays on alone; in the
// service's offline mode a call to both runs on this side only.
class ViewBoardNetwork final : public BoardNetwork {
  public:
    explicit ViewBoardNetwork(engine::GameObject* board) : board_(board) {}
    void Send(std::string_view name, kits::RpcTarget target, kits::NetArray fields) override;

  private:
    engine::Ref<engine::GameObject> board_;
};
