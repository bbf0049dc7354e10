/*
 * Describes the content file as nested records and gives access to it through one data object.
 * Each record lists its members in Fields, pairing a JSON key with a member pointer, and
 * HVXContent joins the texts, colours and layout into the whole file. HalvexSDKData::Read fills
 * and checks these records by walking the same lists, after which windows ask Texts, Colour and
 * layout for what they need. A member added to a record therefore also needs its entry in Fields,
 * or the checks pass over it.
 */
#pragma once
// The overlay's content (data/halvex_sdk.json): its texts in the five languages it speaks, and the sizes,
// fonts and colours of its windows and rows.
#include <string>

#include "engine/codec/json_record.h"
#include "engine/core/engine.h"
#include "foundation/global_define.h"

namespace HalvexSDK {

// The texts of one language.
struct HVXTexts {
    // Read demands that each of these is non-empty in each language, so a new text has to be added
    // to all five columns of the file at once, or loading fails.
    std::string tabHome, tabTalk, tabQnA, tabCoupon;
    std::string strLangHome, strLangQnA, strLangRanking, strNoticeInfo01;
    std::string strCouponCaution01, strCouponCaution02, strCouponInfo, strCouponCheck, strCouponHowto;
    std::string strLangTime, strLangUpdate;
    std::string days;              // the day word of remaining times ("1 Days 01:01:01")
    std::string strConnectFailed;  // the toast when the server cannot be reached
    static constexpr auto Fields() {
        using R = HVXTexts;
        // The order matters only for error messages: the checks follow it and stop at the first
        // empty text. Members here must stay strings, since the check calls empty() on each.
        return std::tuple{engine::Field("tabHome", &R::tabHome),
                          engine::Field("tabTalk", &R::tabTalk),
                          engine::Field("tabQnA", &R::tabQnA),
                          engine::Field("tabCoupon", &R::tabCoupon),
                          engine::Field("strLangHome", &R::strLangHome),
                          engine::Field("strLangQnA", &R::strLangQnA),
                          engine::Field("strLangRanking", &R::strLangRanking),
                          engine::Field("strNoticeInfo01", &R::strNoticeInfo01),
                          engine::Field("strCouponCaution01", &R::strCouponCaution01),
                          engine::Field("strCouponCaution02", &R::strCouponCaution02),
                          engine::Field("strCouponInfo", &R::strCouponInfo),
                          engine::Field("strCouponCheck", &R::strCouponCheck),
                          engine::Field("strCouponHowto", &R::strCouponHowto),
                          engine::Field("strLangTime", &R::strLangTime),
                          engine::Field("strLangUpdate", &R::strLangUpdate),
                          engine::Field("days", &R::days),
                          engine::Field("strConnectFailed", &R::strConnectFailed)};
    }
};

// One column per language. A further language takes a member and a Fields entry here, a check in
// HalvexSDKData::Read and a case in HalvexSDKData::Texts; without that case its texts would be
// loaded but English returned.
struct HVXTextTable {
    HVXTexts English, Korean, Spanish, Portuguese, French;
    static constexpr auto Fields() {
        using R = HVXTextTable;
        return std::tuple{engine::Field("English", &R::English), engine::Field("Korean", &R::Korean),
                          engine::Field("Spanish", &R::Spanish), engine::Field("Portuguese", &R::Portuguese),
                          engine::Field("French", &R::French)};
    }
};

// Colours as "#RRGGBB" or "#RRGGBBAA".
struct HVXColours {
    // Kept as text and turned into a colour by HalvexSDKData::Colour at each use. Read has each
    // one parsed once beforehand, so a misspelt value stops the load instead of showing up later
    // in a window.
    std::string backdrop, panel, header, text, textDim, tab, button, buttonOk, buttonClose, input, row,
        rowMine, rowAnswer, badge, spinner, banner;
    static constexpr auto Fields() {
        using R = HVXColours;
        return std::tuple{engine::Field("backdrop", &R::backdrop),
                          engine::Field("panel", &R::panel),
                          engine::Field("header", &R::header),
                          engine::Field("text", &R::text),
                          engine::Field("textDim", &R::textDim),
                          engine::Field("tab", &R::tab),
                          engine::Field("button", &R::button),
                          engine::Field("buttonOk", &R::buttonOk),
                          engine::Field("buttonClose", &R::buttonClose),
                          engine::Field("input", &R::input),
                          engine::Field("row", &R::row),
                          engine::Field("rowMine", &R::rowMine),
                          engine::Field("rowAnswer", &R::rowAnswer),
                          engine::Field("badge", &R::badge),
                          engine::Field("spinner", &R::spinner),
                          engine::Field("banner", &R::banner)};
    }
};

// A width and height pair, used by the layout for each window. Both start at 0, so a window size
// has no usable default and has to come from the file.
struct HVXSize {
    float width = 0, height = 0;
    static constexpr auto Fields() {
        return std::tuple{engine::Field("width", &HVXSize::width), engine::Field("height", &HVXSize::height)};
    }
};

// Sizes, fonts and timings of the overlay. The values given here are what a record holds before
// anything is read into it. Read checks only texts and colours, so a zero or negative number in
// this part is not refused there.
struct HVXLayout {
    int sortingOrder = 25;
    HVXSize mainWindow, rankingWindow, updateWindow, popupWindow, writeWindow;
    float rowWidth = 600;
    float listSpacing = 8;
    int titleFont = 34, tabFont = 26, textFont = 22, smallFont = 18;
    float toastHeight = 90;
    float toastDuration = 2;
    static constexpr auto Fields() {
        using R = HVXLayout;
        return std::tuple{engine::Field("sortingOrder", &R::sortingOrder),
                          engine::Field("mainWindow", &R::mainWindow),
                          engine::Field("rankingWindow", &R::rankingWindow),
                          engine::Field("updateWindow", &R::updateWindow),
                          engine::Field("popupWindow", &R::popupWindow),
                          engine::Field("writeWindow", &R::writeWindow),
                          engine::Field("rowWidth", &R::rowWidth),
                          engine::Field("listSpacing", &R::listSpacing),
                          engine::Field("titleFont", &R::titleFont),
                          engine::Field("tabFont", &R::tabFont),
                          engine::Field("textFont", &R::textFont),
                          engine::Field("smallFont", &R::smallFont),
                          engine::Field("toastHeight", &R::toastHeight),
                          engine::Field("toastDuration", &R::toastDuration)};
    }
};

// The root of the file: its three keys hold the records above, so a text is found under a path
// such as texts, Korean, days, which is also how the error messages name it.
struct HVXContent {
    HVXTextTable texts;
    HVXColours colours;
    HVXLayout layout;
    static constexpr auto Fields() {
        using R = HVXContent;
        return std::tuple{engine::Field("texts", &R::texts), engine::Field("colours", &R::colours),
                          engine::Field("layout", &R::layout)};
    }
};

// Holds the content for the run. Get returns it as const, so its users read from it without
// changing it, and the references from Texts, colours and layout stay valid only as long as the
// object itself.
class HalvexSDKData : public engine::DataObject {
  public:
    HVXContent content;

    // The file, checked: every text of every language and every colour given. Throws the content error.
    static HVXContent Read();

    // The column of a language: Korean, Spanish, Portuguese and French have their own, every other value
    // takes English.
    const HVXTexts& Texts(GlobalDefine::UILanguage language) const;
    // Meant for a member of colours(), as in Colour(colours().panel); those strings have passed
    // the parse in Read, while a string from elsewhere has not been checked.
    engine::Color Colour(const std::string& hex) const;
    const HVXColours& colours() const { return content.colours; }
    const HVXLayout& layout() const { return content.layout; }

    // The loaded one; the file is read into a fresh object when no loader made one (tests on a bare engine).
    static const HalvexSDKData& Get();
};

}  // namespace HalvexSDK
