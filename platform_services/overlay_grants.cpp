/*
 * Keeps the list of taken rewards in memory and in the encrypted store in step, and carries an
 * entry from Take to the server and back. Get reads the store at its first call for an engine and
 * then subscribes to the current connector. Take saves before SendLog speaks to the connector; the
 * connector's events come back through Answered, which finds the entry by kind and number and
 * removes it from both places before the reward popup opens. A successful login sends the logs of
 * the whole list again.
 */
#include "platform_services/overlay_grants.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/storage/preferences.h"
#include "foundation/engine_local.h"
#include "foundation/unreadable_value.h"
#include "platform_services/halvex_manager.h"
#include "screens/box_data.h"
#include "services/gift_data.h"

namespace {

using Kind = OverlayGrants::Kind;

// One waiting reward as the store keeps it.
struct StoredGrant {
    // The kind is stored by name, so reordering the enum does not change what a saved entry means.
    std::string kind;
    int32_t number = 0;
    int32_t item_id = 0;
    int32_t item_count = 0;
    std::string message;
    static constexpr auto Fields() {
        using R = StoredGrant;
        return std::tuple{engine::Field("kind", &R::kind), engine::Field("number", &R::number),
                          engine::Field("item_id", &R::item_id), engine::Field("item_count", &R::item_count),
                          engine::Field("message", &R::message)};
    }
};

// The inverse of KindName, found by trying the listed kinds. A new kind has to join this list too,
// or its saved entries come back from Load as unreadable.
std::optional<Kind> KindOf(std::string_view name) {
    for (Kind k : {Kind::Gift, Kind::Mail, Kind::Coupon})
        if (name == KindName(k)) return k;
    return std::nullopt;
}

std::string Describe(Kind kind, int32_t number) {
    return std::string(KindName(kind)) + " " + std::to_string(number);
}

}  // namespace

// These names are written to the store as well as to the log, so changing one makes the entries
// saved under the old name unreadable.
const char* KindName(OverlayGrants::Kind kind) {
    switch (kind) {
        case Kind::Gift:
            return "gift";
        case Kind::Mail:
            return "mail";
        case Kind::Coupon:
            return "coupon";
    }
    return "";
}

OverlayGrants& OverlayGrants::Get() {
    OverlayGrants& grants = PerEngine<OverlayGrants>();
    if (!grants.loaded_) grants.Load();
    grants.Attach(VexConnector::Instance());
    return grants;
}

void OverlayGrants::Load() {
    // Set before reading, so the store is read once even when it turns out empty or unreadable.
    loaded_ = true;
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    const std::string text = store.GetString(kStoreKey, "");
    if (text.empty()) return;
    bool unreadable = false;
    auto json = engine::ParseJson(text);
    if (json && json->is_array()) {
        for (const auto& entry : *json) {
            StoredGrant stored;
            std::optional<Kind> kind;
            if (!engine::FromJsonValue(entry, stored) || !(kind = KindOf(stored.kind))) {
                // One bad entry does not cost the others: the loop goes on and the text is kept
                // after it.
                unreadable = true;
                continue;
            }
            Grant grant{*kind, stored.number, {}};
            grant.item.item_id = stored.item_id;
            grant.item.item_count = stored.item_count;
            grant.item.message = stored.message;
            waiting_.push_back(std::move(grant));
        }
    } else {
        unreadable = true;
    }
    // The whole text is handed over, not just the bad entries, because the next Save replaces the
    // key with the entries that could be read.
    if (unreadable) KeepUnreadable(kStoreKey, text);
}

bool OverlayGrants::Save() const {
    engine::OrderedJson list = engine::OrderedJson::array();
    for (const Grant& g : waiting_)
        list.push_back(engine::ToJsonValue(
            StoredGrant{KindName(g.kind), g.number, g.item.item_id, g.item.item_count, g.item.message}));
    engine::PreferenceStore& store = engine::Prefs::Encrypted();
    // An empty list removes the key, which Load then reads as an empty text and leaves alone.
    const bool stored =
        waiting_.empty() ? store.DeleteKey(kStoreKey) : store.SetString(kStoreKey, engine::DumpJson(list));
    if (!stored) engine::Log::Error(std::string("platform services: the waiting rewards cannot be stored"));
    return stored;
}

void OverlayGrants::Attach(VexConnector* con) {
    // Subscribing twice to one connector would run Answered twice for a single reply.
    if (!con || attached_.get() == con) return;
    attached_ = con;
    con->OnGiftLog.Add(con,
                       [this](int no, bool ok, const std::string& m) { Answered(Kind::Gift, no, ok, m); });
    con->OnMailChecked.Add(
        con, [this](int no, bool ok, const std::string& m) { Answered(Kind::Mail, no, ok, m); });
    con->OnCouponLog.Add(
        con, [this](int no, bool ok, const std::string& m) { Answered(Kind::Coupon, no, ok, m); });
    con->OnLogin.Add(con, [this](bool ok) {
        if (ok) SendAll();
    });
}

bool OverlayGrants::Take(Kind kind, int32_t number, const GiftItemData& item) {
    const BoxData* boxes = BoxData::Instance();
    // The limit concerns boxes, so it is tested when the item id is found in the box table.
    if (const SBoxDB* box = boxes ? boxes->FindByUniqID(item.item_id) : nullptr;
        box && !BoxCountFromOutsideAllowed(box->Key, item.item_count)) {
        engine::Log::Warning("platform services: " + Describe(kind, number) + " refused: it asks for " +
                             std::to_string(item.item_count) + " boxes of " + box->Key + ", more than " +
                             std::to_string(kMaxBoxesFromOutside));
        return false;
    }
    // A granted reward has left waiting_, so without this test it would be added below as a new
    // one.
    if (granted_.contains({kind, number})) {
        engine::Log::Info("platform services: " + Describe(kind, number) + " was granted already");
        return false;
    }
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [&](const Grant& g) { return g.kind == kind && g.number == number; });
    if (it == waiting_.end()) {
        waiting_.push_back({kind, number, item});
        // Unsaved, the log is not sent either: the server keeps the reward for a later try.
        if (!Save()) {
            // Removes the entry pushed just above, so memory again matches the store.
            waiting_.pop_back();
            return false;
        }
        // The push may have moved the vector's storage, so the iterator is taken anew.
        it = waiting_.end() - 1;
    }
    // For a reward that already waited, the saved item stands and the one passed in is not used.
    SendLog(*it);
    return true;
}

void OverlayGrants::SendAll() {
    // Works on a copy: an answer arriving during a send erases from waiting_, which would break a
    // loop over it.
    for (const Grant& g : std::vector<Grant>(waiting_))
        SendLog(g);
}

void OverlayGrants::SendLog(const Grant& grant) const {
    VexConnector* con = VexConnector::Instance();
    switch (grant.kind) {
        case Kind::Gift:
            con->SetGiftLog(grant.number);
            break;
        case Kind::Mail:
            con->CheckMail(grant.number);
            break;
        case Kind::Coupon:
            con->SetCouponLog(grant.number);
            break;
    }
}

void OverlayGrants::Answered(Kind kind, int32_t number, bool ok, const std::string& message) {
    auto it = std::find_if(waiting_.begin(), waiting_.end(),
                           [&](const Grant& g) { return g.kind == kind && g.number == number; });
    if (it == waiting_.end()) return;  // a repeated answer, or a log sent for nothing waiting
    // Copied before the erase, which ends the life of the element.
    const Grant grant = *it;
    waiting_.erase(it);
    // Out of the store before it is granted: a reward that cannot leave the store is not granted now, so it
    // is never granted twice; it stays waiting for the next login.
    if (!Save()) {
        waiting_.push_back(grant);
        return;
    }
    if (ok) {
        // Noted before the popup opens, so a Take made from there is already turned away.
        granted_.insert({kind, number});
        OpenGiftInRewardPopup(grant.item);
    } else {
        engine::Log::Warning("platform services: the server refused the log of " + Describe(kind, number) +
                             (message.empty() ? "" : ": " + message) + "; nothing is granted");
    }
    // Raised for a grant and for a refusal, but not when the save failed above: that reward is
    // still unsettled.
    OnSettled.Raise(kind, number, ok, grant.item, message);
}
