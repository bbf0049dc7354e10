#pragma once
// Rewards taken in the overlay (a gift, a mail item, a coupon's reward) from the moment the player takes
// them until the server has confirmed their log. Each is saved in the encrypted preference store before its
// log is sent, and granted in the common reward popup when the server answers that log. A window closed
// before the reply, a reply that came after the time-out or a stop in between therefore loses nothing: what
// still waits is sent again after every login, and the server answers a repeated log as it did the first.
// A reward is granted at most once: it leaves the store before it is granted, and a number granted in this
// run is not taken again (a list fetched before the server logged it may still show it).
//
// One owner for the run, not a window: it follows the connector of the run.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform_services/vex_connector.h"
#include "platform_services/vex_event.h"

class OverlayGrants {
  public:
    enum class Kind { Gift, Mail, Coupon };
    struct Grant {
        Kind kind = Kind::Gift;
        int32_t number = 0;  // the gift, mail or coupon number its log names
        GiftItemData item;   // item_id: the box table's unique id, opened item_count times
        bool operator==(const Grant&) const = default;
    };
    // The store key of the waiting rewards.
    static constexpr const char* kStoreKey = "HalvexPendingGrants";

    // The owner of the run, with what the last run left waiting; subscribed to the current connector.
    static OverlayGrants& Get();

    // Saves the reward, then sends its log. Nothing is saved or sent (false, with a log line) for more boxes
    // than may come from outside, for a number already granted in this run, or when the store cannot keep
    // it. A reward that already waits has its log sent again.
    bool Take(Kind kind, int32_t number, const GiftItemData& item);
    // Sends the log of every waiting reward.
    void SendAll();
    const std::vector<Grant>& waiting() const { return waiting_; }

    // A log answered for a waiting reward: (kind, number, granted, the reward, the server's message);
    // granted is false when the server refused the log, and nothing was granted.
    VexEvent<Kind, int32_t, bool, const GiftItemData&, const std::string&> OnSettled;

  private:
    void Load();
    bool Save() const;
    void Attach(VexConnector* con);
    void SendLog(const Grant& grant) const;
    void Answered(Kind kind, int32_t number, bool ok, const std::string& message);

    std::vector<Grant> waiting_;
    std::set<std::pair<Kind, int32_t>> granted_;  // in this run
    bool loaded_ = false;
    engine::Ref<VexConnector> attached_;
};

const char* KindName(OverlayGrants::Kind kind);
