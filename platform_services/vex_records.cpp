/*
 * Decodes the parts of a reply that the generic reader does not cover: the operation number held
 * as text, null members, and the optional coupon reward. Both ReadVexRecord forms pass the reply
 * through WithoutNulls before the field decoder sees it.
 */
#include "platform_services/vex_records.h"

#include <charconv>

std::optional<int32_t> CommandResult::getCMD() const {
    if (!cmd) return -1;
    int32_t n = 0;
    auto [end, ec] = std::from_chars(cmd->data(), cmd->data() + cmd->size(), n);
    // The whole text must be one int32 number: "30" gives 30, while "", "30a", " 30" and
    // "9999999999" give nothing. The end check is what rejects "30a", since from_chars alone would
    // stop after 30 and succeed.
    if (cmd->empty() || ec != std::errc() || end != cmd->data() + cmd->size()) return std::nullopt;
    return n;
}

engine::OrderedJson WithoutNulls(const engine::OrderedJson& json) {
    if (json.is_object()) {
        engine::OrderedJson out = engine::OrderedJson::object();
        for (auto it = json.begin(); it != json.end(); ++it)
            if (!it->is_null()) out[it.key()] = WithoutNulls(*it);
        return out;
    }
    if (json.is_array()) {
        engine::OrderedJson out = engine::OrderedJson::array();
        // Null items stay in arrays so that the others keep their positions: [null, 5] is still
        // two items long. Only object members are dropped.
        for (const auto& item : json)
            out.push_back(WithoutNulls(item));
        return out;
    }
    return json;
}

namespace {
struct CouponVerifyEnvelope {
    std::string cmd;
    int32_t result = 0;
    std::string result_message;
    static constexpr auto Fields() {
        using R = CouponVerifyEnvelope;
        return std::tuple{engine::Field("cmd", &R::cmd), engine::Field("result", &R::result),
                          engine::Field("result_message", &R::result_message)};
    }
};
}  // namespace

bool ReadVexRecord(const engine::OrderedJson& reply, CouponVerifyResult& record, std::string* why) {
    const engine::OrderedJson clean = WithoutNulls(reply);
    CouponVerifyEnvelope e;
    auto status = engine::FromJsonValue(clean, e);
    if (!status) {
        if (why) *why = status.message();
        return false;
    }
    std::optional<RewardData> reward;
    // A null reward was already removed by WithoutNulls, so it counts as absent here.
    if (auto it = clean.find("reward"); it != clean.end()) {
        RewardData r;
        auto s = engine::FromJsonValue(*it, r);
        if (!s) {
            if (why) *why = "reward: " + s.message();
            return false;
        }
        reward = std::move(r);
    }
    // Assigned only after both parts decoded, so a failed read leaves the caller's record
    // unchanged. An absent reward clears an old one.
    record.cmd = std::move(e.cmd);
    record.result = e.result;
    record.result_message = std::move(e.result_message);
    record.reward = std::move(reward);
    return true;
}
