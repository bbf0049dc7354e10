/*
 * Holds shared settings as a plain record and wraps them in a data object. Each record lists its
 * members in Fields(), which pairs a name with a member pointer so that the JSON codec can fill it
 * without code per field. The wrapper inherits both the data object and the record, which lets
 * users reach a setting directly on the object.
 */
#pragma once
// The settings the game and the platform-services overlay share (data/sdk_user.json). Users read and
// write the fields directly; changes last in memory for the run.
#include <string>
#include <vector>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "foundation/global_define.h"

struct ItemData {
    int ItemID = 0;
    std::string ItemName;
    // Works with member pointers and needs no instance; the same table serves every ItemData in a
    // list.
    static constexpr auto Fields() {
        return std::tuple{engine::Field("ItemID", &ItemData::ItemID),
                          engine::Field("ItemName", &ItemData::ItemName)};
    }
};

// The fields as a record, so that the data file maps onto them by name.
struct SDKUserSettings {
    // The initialisers are the values of a freshly made record, for instance before any data is
    // applied to it.
    GlobalDefine::UILanguage uILanguage = GlobalDefine::UILanguage::English;
    GlobalDefine::SDKState sdkState = GlobalDefine::SDKState::HOME;
    GlobalDefine::Market appMarket = GlobalDefine::Market::Google;
    int appId = 0;
    std::string appVersion = "0.1";
    int appVCode = 0;
    bool HVXDebugMode = false;
    std::string DeviceCountry;
    std::string DeviceLanguage;
    std::string userName;
    std::string userUniqId;
    std::string userKey;
    // The elements are records themselves, described by ItemData::Fields().
    std::vector<ItemData> itemDataList;
    std::string RankingKeyword;
    int RankingRangeUpper = 0;
    int RankingRangeCount = 15;
    int talkListCount = 20;
    int talkQnAListCount = 20;
    bool IsRankSaved = false;
    int RankPoint = 0;
    int RankLevel = 0;
    std::string RankPhotoURL;
    std::string RankInfo;

    // A member is known to the codec only if it is listed here, and by the quoted name, not by the
    // C++ one. A new setting therefore needs both the member and a line here, and renaming a
    // quoted name breaks the match with existing data.
    static constexpr auto Fields() {
        using R = SDKUserSettings;
        return std::tuple{engine::Field("uILanguage", &R::uILanguage),
                          engine::Field("sdkState", &R::sdkState),
                          engine::Field("appMarket", &R::appMarket),
                          engine::Field("appId", &R::appId),
                          engine::Field("appVersion", &R::appVersion),
                          engine::Field("appVCode", &R::appVCode),
                          engine::Field("HVXDebugMode", &R::HVXDebugMode),
                          engine::Field("DeviceCountry", &R::DeviceCountry),
                          engine::Field("DeviceLanguage", &R::DeviceLanguage),
                          engine::Field("userName", &R::userName),
                          engine::Field("userUniqId", &R::userUniqId),
                          engine::Field("userKey", &R::userKey),
                          engine::Field("itemDataList", &R::itemDataList),
                          engine::Field("RankingKeyword", &R::RankingKeyword),
                          engine::Field("RankingRangeUpper", &R::RankingRangeUpper),
                          engine::Field("RankingRangeCount", &R::RankingRangeCount),
                          engine::Field("talkListCount", &R::talkListCount),
                          engine::Field("talkQnAListCount", &R::talkQnAListCount),
                          engine::Field("IsRankSaved", &R::IsRankSaved),
                          engine::Field("RankPoint", &R::RankPoint),
                          engine::Field("RankLevel", &R::RankLevel),
                          engine::Field("RankPhotoURL", &R::RankPhotoURL),
                          engine::Field("RankInfo", &R::RankInfo)};
    }
};

class SDKUserSObj : public engine::DataObject, public SDKUserSettings {
  public:
    // Takes the record by value and moves it into the base, so a caller can hand over a decoded
    // record without copying its strings and list. Without an argument the object starts from the
    // record's initialisers.
    explicit SDKUserSObj(SDKUserSettings settings = {}) : SDKUserSettings(std::move(settings)) {}
};
