/*
 * Passes the board's messages to the network view on its object, dropping them without a view or
 * outside a room.
 */
#include "board/board_network.h"

#include "kits/network_view.h"
#include "kits/services.h"

void ViewBoardNetwork::Send(std::string_view name, kits::RpcTarget target, kits::NetArray fields) {
    engine::GameObject* board = board_.get();
    kits::NetworkView* view = board ? board->GetComponent<kits::NetworkView>() : nullptr;
    if (!view || !kits::Services::Get().realtime().InRoom()) return;
    view->SendRpc(name, target, std::move(fields));
}
