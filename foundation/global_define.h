/*
 * Gives the platform-services overlay its fixed numbers for languages, windows, stores and
 * devices; the struct holds no data and only groups the enums under the GlobalDefine prefix.
 */
#pragma once
// The platform-services overlay's enumerations.
struct GlobalDefine {
    enum class UILanguage {
        English = 0,
        Korean = 1,
        Japanese = 2,
        Spanish = 3,
        Portuguese = 4,
        Italia = 5,
        French = 6,
        German = 7,
        Simplified_Chinese = 8,
        Traditional_Chinese = 9
    };
    enum class SDKState {
        HOME = 0,
        NOTICE = 1,
        MAIL = 2,
        GIFT = 3,
        COUPON = 4,
        SHOP = 5,
        TALK = 6,
        QNA = 7,
        RANKING = 8,
        SETTING = 9,
        INFO = 10
    };
    // The numbers have gaps, so a value cannot index an array.
    enum class Market {
        ALL = 0,
        iTunes = 10,
        Google = 20,
        SamSung = 30,
        Naver = 40,
        Amazon = 50,
        Tstore = 100,
        Olleh = 102,
        Uplus = 104
    };
    enum class Device { PC = 0, Android = 1, iOS = 2 };
};
