#pragma once
// Operator content loaded into a store: apps, version records, ranking periods, notices, gifts, coupons, ads,
// mail, talk posts and support answers. A file is loaded whole or not at all.
//
//   {"apps": [{"appid": 1, "password": "1234", "name": "Hero Merge"}],
//    "periods": [{"appid": 1, "period": 20, "start": 1767225600, "seconds": 604800}],
//    "gifts": [{"appid": 1, "receiver": "3", "sender": "GM", "item_id": 7, "item_count": 2}]}
//
// Apps, versions, periods, notices and coupons are keyed (a later load replaces them, a coupon keeps its
// uses); the other lists are added to. A gift without "receiver" is for every user of its app.
#include <string>
#include <string_view>

#include "servers/platform/store.h"

namespace platform {

struct SeedCounts {
    int apps = 0, versions = 0, periods = 0, notices = 0, gifts = 0, coupons = 0, ads = 0, mails = 0,
        talks = 0, answers = 0;
    std::string Summary() const;
};

// Throws std::runtime_error naming what is wrong (the store is left as it was), StoreError when the store
// fails.
SeedCounts Seed(Store& store, std::string_view json, int64_t nowMs);

}  // namespace platform
