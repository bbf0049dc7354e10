/*
 * Builds the overlay's object tree in code: BuildOverlayScene makes one canvas with its entry
 * buttons, five windows, the gift hook and the canvas component, and RegisterOverlayTemplates
 * supplies the rows and the toast made later by name. The windows start from MakeFrame, and the
 * builders hand the parts they make to the window or row component that drives them. Colours,
 * measures and texts come from HalvexSDKData. Creation order matters: later siblings are drawn on
 * top, and references between windows are set once both exist.
 */
#include "platform_services/overlay_scene.h"

#include "foundation/widgets.h"
#include "platform_services/halvex_manager.h"
#include "platform_services/hvx_canvas.h"
#include "platform_services/hvx_sdk_main.h"
#include "platform_services/overlay_data.h"
#include "platform_services/overlay_kit.h"
#include "platform_services/table_rows.h"
#include "platform_services/ui_window.h"
#include "platform_services/ui_window_popup.h"
#include "platform_services/ui_window_ranking.h"

namespace HalvexSDK {

namespace {

using engine::Color;
using engine::GameObject;
using engine::TextAlign;
using V2 = engine::Vector2;

// Placeholder shapes (data/styles.json) in white, tinted by the image's colour.
constexpr const char* kRound = "hvx_round";
constexpr const char* kRounded = "hvx_rounded";
constexpr const char* kPanel = "hvx_panel";
// What a flag image shows when its row is built.
constexpr const char* kBlank = "hvx_blank";

const HalvexSDKData& Data() {
    return HalvexSDKData::Get();
}
// The members of HVXColours are strings, so they pass through here before an image or a text can
// use them.
Color Col(const std::string& hex) {
    return Data().Colour(hex);
}
const HVXColours& C() {
    return Data().colours();
}
const HVXLayout& L() {
    return Data().layout();
}

// A Box with a text on it. Markup is off unless asked for, so text from players or the server
// shows its tags as written.
engine::Text* Label(std::string name, GameObject* parent, V2 aMin, V2 aMax, V2 pivot, V2 pos, V2 size,
                    std::string text, int font, TextAlign align, Color colour, bool markup = false) {
    return AddText(Box(std::move(name), parent, aMin, aMax, pivot, pos, size), std::move(text), font, align,
                   colour, markup);
}

engine::Button* RoundButton(std::string name, GameObject* parent, V2 aMin, V2 aMax, V2 pivot, V2 pos, V2 size,
                            const std::string& colour, std::string label, int font,
                            const char* sprite = kRounded) {
    GameObject* go = Box(std::move(name), parent, aMin, aMax, pivot, pos, size);
    engine::Button* b = AddButton(go, Col(colour), std::move(label), font, Col(C().text));
    // AddButton leaves a flat image on this same object; giving it a sprite here makes the colour
    // a tint. The label stays a separate child and keeps its own colour.
    if (auto* image = go->GetComponent<engine::Image>()) image->sprite = engine::Sprite(sprite);
    return b;
}

// A badge that hides at 0: a red dot with its number, on the button's top right corner.
void AddBadge(GameObject* button, ButtonWithText* owner) {
    // The badge is centred 10 left of the corner and 8 below it, so with its 36 pixels it sticks
    // out 8 to the right and 10 above.
    GameObject* badge = Box("BadgeBg", button, {1, 1}, {1, 1}, {0.5f, 0.5f}, {-10, -8}, {36, 36});
    // Without raycasts a press on the dot still reaches the button under it.
    AddImage(Fill("Dot", badge), Col(C().badge), kRound)->raycastTarget = false;
    owner->_goBadgeBg = badge;
    owner->_textBadgeCount =
        AddText(Fill("Count", badge), "0", L().smallFont, TextAlign::MiddleCenter, Col(C().text), true);
    badge->SetActive(false);
}

// The root of a window covering the screen, its dimming backdrop and its centred panel.
struct Frame {
    // The window component goes on the root and the content into the panel. The backdrop is a
    // sibling of the panel, so one can be scaled or hidden without the other.
    GameObject* root;
    GameObject* backdrop;
    GameObject* panel;
};

Frame MakeFrame(std::string name, GameObject* parent, const HVXSize& size) {
    Frame f;
    f.root = Fill(std::move(name), parent);
    // Made before the panel, so it is drawn behind it. Its image keeps its raycast setting, unlike
    // the decorative ones, which switch theirs off.
    f.backdrop = Fill("BlurImage", f.root);
    AddImage(f.backdrop, Col(C().backdrop));
    f.panel =
        Box("Window", f.root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {size.width, size.height});
    AddImage(f.panel, Color::white(), kPanel);
    return f;
}

// Title bar, close button and the base window's references.
void DressWindow(UIWindow* w, const Frame& f) {
    // Stretched across the panel less 24, which leaves 12 on both sides, and 12 below its top.
    GameObject* header = Box("Header", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-24, 64});
    AddImage(header, Col(C().header), kRounded);
    // The title is 140 narrower than the header, 70 on each side. Its right end is therefore 82
    // from the panel's edge, while the close button reaches in to 76, so a long title stays clear
    // of it.
    w->txtTitle = AddText(Box("Title", header, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-140, 0}), "",
                          L().titleFont, TextAlign::MiddleCenter, Col(C().text), true);
    engine::Button* close = RoundButton("ButtonClose", f.panel, {1, 1}, {1, 1}, {1, 1}, {-20, -16}, {56, 56},
                                        C().buttonClose, "✕", 28, kRound);
    // The plain pointer is enough: the button lies inside the window's own root and goes with it.
    close->onClick.AddListener([w] { w->ClosePressed(); });
    w->buttonClose = close;
    // The window gets the panel and the backdrop, not the root it sits on itself.
    w->goUIWindow = f.panel;
    w->goBlurImage = f.backdrop;
    // Five entries with the same sprite, so an index from 0 to 4 finds the same panel.
    w->sprBackground.assign(5, engine::Sprite(kPanel));
}

// ---------------------------------------------------------------- the main window

struct MainParts {
    HVXSDKMain* main;
    GameObject* root;
};

engine::ScrollRect* ListIn(GameObject* area) {
    // Only a dark backing for the list. It ignores raycasts because the viewport's invisible image
    // takes the drags.
    AddImage(area, Color(0, 0, 0, 0.22f), kRounded)->raycastTarget = false;
    return AddVerticalList(area, L().listSpacing, 12);
}

MainParts BuildMainWindow(GameObject* canvas, engine::Button* entryHome) {
    const HVXSize& size = L().mainWindow;
    // The window component is added before the contents, since the code below fills its references
    // one after another.
    Frame f = MakeFrame("HVXSDKMain", canvas, size);
    auto* main = f.root->AddComponent<HVXSDKMain>();
    DressWindow(main, f);
    main->sdkUserSObj = engine::FindData<SDKUserSObj>();
    // The entry button belongs to the canvas and was made before this window, which only keeps a
    // reference to it.
    main->_buttonHomePopupSDKHome = entryHome;

    // The tabs.
    const float tabWidth = (size.width - 40 - 3 * 8) / 4;
    // Pairs the reference to fill with the object's name, so one loop makes all four tabs. The
    // labels below must keep the same order.
    const std::pair<engine::Ref<engine::Button>*, const char*> tabs[] = {
        {&main->_buttonTabHome, "TabHome"},
        {&main->_buttonTabTalk, "TabTalk"},
        {&main->_buttonTabQnA, "TabQnA"},
        {&main->_buttonTabCoupon, "TabCoupon"}};
    const HVXTexts& english = Data().Texts(GlobalDefine::UILanguage::English);
    const std::string labels[] = {english.tabHome, english.tabTalk, english.tabQnA, english.tabCoupon};
    for (int i = 0; i < 4; ++i) {
        // The tabs share the width left by margins of 20 and three gaps of 8. In a window 704 wide
        // each is 160, they start at 20, 188, 356 and 524, and the last ends at 684.
        GameObject* go = Box(tabs[i].second, f.panel, {0, 1}, {0, 1}, {0, 1}, {20 + i * (tabWidth + 8), -90},
                             {tabWidth, 62});
        // No label here: the tab component needs a reference to its text, so that is made
        // separately below.
        engine::Button* button = AddButton(go, Col(C().tab), "", 0, Col(C().text));
        go->GetComponent<engine::Image>()->sprite = engine::Sprite(kRounded);
        auto* tab = go->AddComponent<ButtonWithText>();
        tab->defaultColor = Col(C().tab);
        tab->_text =
            AddText(Fill("Label", go), labels[i], L().tabFont, TextAlign::MiddleCenter, Col(C().text), true);
        AddBadge(go, tab);
        *tabs[i].first = button;
    }

    // The panels below the tabs.
    auto area = [&](const char* name) {
        // A height of -186 moved down by 73 leaves 93 + 73 = 166 above and 93 - 73 = 20 below,
        // with 20 at the sides. The tabs end at 90 + 62 = 152, so the panels start 14 under them.
        return Box(name, f.panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -73}, {-40, -186});
    };
    GameObject* home = area("PanelHome");
    main->_PanelHome = home;
    // Rows go into the scroll content, where RowStack places them, so that is the object the
    // window keeps.
    main->_HomeScrollViewContent = ListIn(home)->content->gameObject();

    // Talk and support have the same parts but their own members, so the references to fill are
    // passed in and the panel is returned.
    auto conversation = [&](const char* name, engine::Ref<engine::GameObject>& content,
                            engine::Ref<engine::ScrollRect>& scroll, engine::Ref<engine::InputField>& input,
                            engine::Ref<engine::Button>& send) {
        GameObject* panel = area(name);
        // Shortened by 88 and raised by 44, so the top edge stays and 88 are free below: 74 for
        // the input line and a gap of 14.
        GameObject* list = Box("List", panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 44}, {0, -88});
        engine::ScrollRect* s = ListIn(list);
        scroll = s;
        content = s->content->gameObject();
        // Stops 136 short of the right edge, where the send button takes 124 and a gap of 12
        // remains.
        input = AddInputField(Box("Input", panel, {0, 0}, {1, 0}, {0, 0}, {0, 0}, {-136, 74}), Col(C().input),
                              "", L().textFont, Col(C().text));
        send = RoundButton("ButtonSend", panel, {1, 0}, {1, 0}, {1, 0}, {0, 0}, {124, 74}, C().buttonOk, "➤",
                           34);
        return panel;
    };
    main->_PanelTalk = conversation("PanelTalk", main->_TalkScrollViewContent, main->_TalkScrollRect,
                                    main->_TalkInputField, main->_ButtonTalkSend);
    main->_PanelQnA = conversation("PanelQnA", main->_CSTalkScrollViewContent, main->_CSTalkScrollRect,
                                   main->_CSTalkInputField, main->_ButtonCSTalkSend);
    // Of the two conversations, only the talk list reports its scrolling to the window.
    main->_TalkScrollRect->onValueChanged.AddListener([main](V2 v) { main->TalkScrollRectCallBack(v); });
    main->_ButtonTalkSend->onClick.AddListener([main] { main->PostTalk(); });
    main->_ButtonCSTalkSend->onClick.AddListener([main] { main->PostCSTalk(); });

    GameObject* coupon = area("PanelCoupon");
    main->_PanelCoupon = coupon;
    // The label takes a copy of the string, so a later change of strCouponInfo has to be set on
    // the text as well. The parts of this panel hang from its top: this one covers 60 to 140, the
    // code 170 to 254, the button 290 to 368, and the instructions start at 410.
    main->_CouponInfo = Label("CouponInfo", coupon, {0, 1}, {1, 1}, {0.5f, 1}, {0, -60}, {-40, 80},
                              main->strCouponInfo, L().tabFont, TextAlign::MiddleCenter, Col(C().text));
    main->_CouponCodeInputField =
        AddInputField(Box("CouponCode", coupon, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -170}, {520, 84}),
                      Col(C().input), "", L().tabFont, Col(C().text));
    // Built without a label, because the window keeps the text made below as _CouponCheck.
    engine::Button* check = RoundButton("ButtonCheck", coupon, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -290},
                                        {280, 78}, C().buttonOk, "", 0);
    check->onClick.AddListener([main] { main->VerifyCouponCode(); });
    main->_CouponCheck = AddText(Fill("Label", check->gameObject()), main->strCouponCheck, L().tabFont,
                                 TextAlign::MiddleCenter, Col(C().text), true);
    main->_CouponHowto = Label("CouponHowto", coupon, {0, 1}, {1, 1}, {0.5f, 1}, {0, -410}, {-80, 160},
                               main->strCouponHowto, L().textFont, TextAlign::UpperCenter, Col(C().textDim));

    // Comes last, when the window has all its parts.
    main->PlaceHidden();
    return {main, f.root};
}

// ---------------------------------------------------------------- the ranking window

UIWindowRanking* BuildRankingWindow(GameObject* canvas) {
    const HVXSize& size = L().rankingWindow;
    Frame f = MakeFrame("HVXSDKWindowRanking", canvas, size);
    auto* w = f.root->AddComponent<UIWindowRanking>();
    DressWindow(w, f);
    // Needs the title text, which DressWindow has just made.
    w->SetTitle(w->strLangRanking);
    w->txtSubTitle = Label("SubTitle", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -84}, {-40, 40}, "",
                           L().textFont, TextAlign::MiddleCenter, Col(C().textDim));
    // The offset splits the 168 into 84 + 54 = 138 above and 84 - 54 = 30 below. The subtitle ends
    // at 84 + 40 = 124, so 14 remain between them.
    GameObject* list = Box("List", f.panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -54}, {-40, -168});
    engine::ScrollRect* scroll = ListIn(list);
    w->_RankScrollRect = scroll;
    w->_RankingScrollViewContent = scroll->content->gameObject();
    // A child of the list area, not of its content: it neither scrolls with the rows nor takes a
    // place in their stack, and being made after the viewport it is drawn over them.
    GameObject* spinner = Box("Loading", list, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {64, 64});
    AddImage(spinner, Col(C().spinner), kRounded)->raycastTarget = false;
    w->imgLoading = spinner;
    w->PlaceHidden();
    return w;
}

// ---------------------------------------------------------------- the update prompt

// A banner area: a frame, the picture (a button opening the link) and a spinner while it loads.
URLImageLoader* BuildBanner(GameObject* holder) {
    AddImage(holder, Col(C().banner), kRounded)->raycastTarget = false;
    auto* loader = holder->AddComponent<URLImageLoader>();
    // Inset by 4, so the holder's colour stays visible around the picture as its frame.
    GameObject* banner = Fill("Banner", holder, 4);
    AddImage(banner, Color::white());
    // Gets no listener here; the loader reaches the button through imgBanner.
    banner->AddComponent<engine::Button>();
    // Inactive at first, so no white rectangle shows before there is a picture.
    banner->SetActive(false);
    loader->imgBanner = banner;
    GameObject* spinner = Box("Loading", holder, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {56, 56});
    AddImage(spinner, Col(C().spinner), kRounded)->raycastTarget = false;
    loader->imgLoading = spinner;
    return loader;
}

UIWindowUpdate* BuildUpdateWindow(GameObject* canvas) {
    const HVXSize& size = L().updateWindow;
    Frame f = MakeFrame("HVXSDKWindowUpdate", canvas, size);
    auto* w = f.root->AddComponent<UIWindowUpdate>();
    DressWindow(w, f);
    w->SetTitle(w->strLangUpdate);
    // Covers 96 to 396 below the panel's top; the message starts at 412, which leaves 16 between
    // them.
    GameObject* banner =
        Box("Banner", f.panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, -96}, {size.width - 40, 300});
    w->_updateURLImageLoader = BuildBanner(banner);
    // The height takes off the 412 above and 120 below. The OK button reaches up to 24 + 78 = 102,
    // so the text ends 18 above it.
    w->txtMessage = Label("Message", f.panel, {0, 0}, {1, 1}, {0.5f, 1}, {0, -412}, {-60, -(412 + 120)}, "",
                          L().textFont, TextAlign::UpperCenter, Col(C().text), false);
    engine::Button* ok = RoundButton("ButtonOk", f.panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 24}, {280, 78},
                                     C().buttonOk, "OK", L().tabFont);
    ok->onClick.AddListener([w] { w->OkPressed(); });
    w->buttonOk = ok;
    w->PlaceHidden();
    return w;
}

// ---------------------------------------------------------------- the popup and the compose window

void Shrunk(GameObject* backdrop, GameObject* panel) {
    // Scaled to nothing in x and y while the objects stay active. The popup and the compose window
    // start this way, where the other three call PlaceHidden.
    backdrop->transform()->SetLocalScale({0, 0, 1});
    panel->transform()->SetLocalScale({0, 0, 1});
}

void BuildPopup(GameObject* canvas) {
    Frame f = MakeFrame("HVXSDKWindowPopup", canvas, L().popupWindow);
    auto* w = f.root->AddComponent<UIWindowPopup>();
    const float width = L().popupWindow.width;
    // This window does not go through DressWindow and has no close button, so its title may fill
    // the whole header.
    GameObject* header = Box("Header", f.panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-24, 64});
    AddImage(header, Col(C().header), kRounded);
    w->txtTitle =
        AddText(Fill("Title", header), "", L().titleFont, TextAlign::MiddleCenter, Col(C().text), true);
    w->goUIWindow = f.panel;
    w->goBlurImage = f.backdrop;

    // Leaves 120 free above and 100 below. The buttons reach up to 24 + 74 = 98. The mail body
    // uses the same rectangle, so only one of the two should be active.
    GameObject* body = Box("BodyDefault", f.panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -10}, {-40, -220});
    w->goBodyDefault = body;
    GameObject* loaderHolder = Box("ImageLoader", body, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 260});
    URLImageLoader* loader = BuildBanner(loaderHolder);
    // The window keeps the holder object, while the loader component on it gets the picture parts
    // and the message text.
    w->urlImageLoader = loaderHolder;
    // Covers the whole body, including the 260 at its top that the picture uses.
    GameObject* message = Box("TextImage", body, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    w->textImage = message;
    loader->textMessage =
        AddText(Fill("Message", message, 8), "", L().textFont, TextAlign::UpperLeft, Col(C().text));

    GameObject* mail = Box("BodyMail", f.panel, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -10}, {-40, -220});
    w->goBodyMail = mail;
    w->txtMailFrom = Label("From", mail, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 40}, "", L().tabFont,
                           TextAlign::MiddleLeft, Col(C().textDim));
    // Ends 75 above the body's foot and starts 55 below its top, so it stays clear of the sender
    // line (40 high) and the item line (56 high).
    w->txtMailMessage = Label("Message", mail, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 10}, {0, -130}, "",
                              L().textFont, TextAlign::UpperLeft, Col(C().text));
    GameObject* bottom = Box("BodyMailBottom", mail, {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 56});
    w->goBodyMailBottom = bottom;
    auto* icon = AddImage(Box("Icon", bottom, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {0, 0}, {48, 48}),
                          Col(C().spinner), kRound);
    w->imgIcon = icon;
    // Shifted right by 30 and narrowed by 60, so it begins at 60, past the 48 of the icon, and
    // still ends at the right edge.
    w->txtMailItem = Label("Item", bottom, {0, 0}, {1, 1}, {0.5f, 0.5f}, {30, 0}, {-60, 0}, "", L().tabFont,
                           TextAlign::MiddleLeft, Col(C().text));
    // The popup starts with the default body; the mail body lies in the same place.
    mail->SetActive(false);

    // Four gaps of 20 are taken off first. For a width of 680 each button is 200 wide, they start
    // at 20, 240 and 460, and the last ends at 660.
    const float third = (width - 80) / 3;
    w->buttonOk = RoundButton("ButtonOk", f.panel, {0, 0}, {0, 0}, {0, 0}, {20, 24}, {third, 74},
                              C().buttonOk, "OK", L().tabFont);
    w->buttonLink = RoundButton("ButtonLink", f.panel, {0, 0}, {0, 0}, {0, 0}, {40 + third, 24}, {third, 74},
                                C().button, "↗", 32);
    w->buttonCheck = RoundButton("ButtonCheck", f.panel, {0, 0}, {0, 0}, {0, 0}, {60 + 2 * third, 24},
                                 {third, 74}, C().button, "✓", 32);
    Shrunk(f.backdrop, f.panel);
}

void BuildWriteWindow(GameObject* canvas) {
    Frame f = MakeFrame("HVXSDKWindowWrite", canvas, L().writeWindow);
    auto* w = f.root->AddComponent<UIWindowWrite>();
    w->goUIWindow = f.panel;
    w->goBlurImage = f.backdrop;
    const float inner = L().writeWindow.width - 40;
    // Returns the object and not the input field on it, since the window's members for the text
    // fields hold objects; the dropdown helper below returns its component.
    auto field = [&](const char* name, float y, float height) {
        GameObject* go = Box(name, f.panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {inner, height});
        AddInputField(go, Col(C().input), "", L().textFont, Col(C().text));
        return go;
    };
    auto dropdown = [&](const char* name, float y) {
        GameObject* go = Box(name, f.panel, {0.5f, 1}, {0.5f, 1}, {0.5f, 1}, {0, y}, {inner, 60});
        AddImage(go, Col(C().tab), kRounded);
        auto* d = go->AddComponent<engine::Dropdown>();
        // Only the caption is wired here; the dropdown gets no options while it is built.
        d->captionText =
            AddText(Fill("Label", go, 12), "", L().textFont, TextAlign::MiddleLeft, Col(C().text), false);
        return d;
    };
    // The second argument is the top edge below the panel's top. The five parts cover 24 to 84, 96
    // to 156, 168 to 368, 380 to 440 and 452 to 512, with 12 between neighbours; changing one
    // height means moving all that follow.
    w->dropdownFriends = dropdown("Friends", -24);
    w->goWriteTo = field("To", -96, 60);
    w->goWriteMsg = field("Message", -168, 200);
    w->dropdownItem = dropdown("Items", -380);
    w->goWriteItemCnt = field("ItemCount", -452, 60);
    // Half the inner width less 10 for each button: with 600 inside they are 290 wide, cover 20 to
    // 310 and 330 to 620, and stand 20 apart.
    w->buttonOk = RoundButton("ButtonOk", f.panel, {0, 0}, {0, 0}, {0, 0}, {20, 24}, {inner / 2 - 10, 74},
                              C().buttonOk, "➤", 34);
    w->buttonClose = RoundButton("ButtonClose", f.panel, {1, 0}, {1, 0}, {1, 0}, {-20, 24},
                                 {inner / 2 - 10, 74}, C().buttonClose, "✕", 30);
    Shrunk(f.backdrop, f.panel);
}

// ---------------------------------------------------------------- row templates

GameObject* RowRoot(GameObject& root, float height) {
    // A template starts from an object without a rectangle, so it is added here before any child.
    // Anchors and pivot at the top centre are what RowStack expects: it then only has to set y.
    // The height is a starting value, which the stack reads again on each layout.
    auto* rt = root.AddComponent<engine::RectTransform>();
    rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({L().rowWidth, height});
    return &root;
}

GameObject* RowBackground(GameObject* row, const std::string& colour) {
    // Has to be made before the row's other children, or it would cover them. It stretches with
    // the row, so a row that grows keeps its background.
    GameObject* bg = Fill("Background", row);
    AddImage(bg, Col(colour), kRounded);
    return bg;
}

void BuildNoticeRow(GameObject& root) {
    GameObject* row = RowRoot(root, 95);
    auto* r = row->AddComponent<TableRowNotice>();
    r->_imageBackground = RowBackground(row, C().row);
    // The picture area reaches from 10 to 240 below the row's top, far past the starting height of
    // 95, so it fits only in a row made higher. It is inactive until then.
    GameObject* holder = Box("ImageLoader", row, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-20, 230});
    BuildBanner(holder);
    holder->SetActive(false);
    r->_imageLoaderAttached = holder;
    // Held to the bottom edge, so in a higher row the text moves down and leaves the top to the
    // picture. It ends 130 from the right; the buttons take up 104 there.
    GameObject* content = Box("ContentText", row, {0, 0}, {1, 0}, {0.5f, 0}, {-55, 22}, {-150, 50});
    r->_imageContentText = content;
    r->_textContent = AddText(content, "", L().textFont, TextAlign::MiddleLeft, Col(C().text));
    engine::Button* link =
        RoundButton("ButtonLink", row, {1, 0}, {1, 0}, {1, 0}, {-12, 54}, {92, 36}, C().button, "↗", 24);
    // The same button is kept twice, as an object to show or hide and as a button to listen to.
    r->_imageLinkAttached = link->gameObject();
    r->buttonLink = link;
    link->gameObject()->SetActive(false);
    // Covers 10 to 46 above the row's foot; the link button above it covers 54 to 90. Both hang
    // from the bottom, so they stay together when the row grows.
    r->buttonDelete = RoundButton("ButtonDelete", row, {1, 0}, {1, 0}, {1, 0}, {-12, 10}, {92, 36},
                                  C().buttonClose, "✕", 22);
}

void BuildGiftRow(GameObject& root) {
    GameObject* row = RowRoot(root, 95);
    auto* r = row->AddComponent<TableRowGift>();
    r->_imageBackground = RowBackground(row, C().row);
    GameObject* number = Box("NumberBg", row, {0, 1}, {0, 1}, {0, 1}, {12, -10}, {44, 44});
    AddImage(number, Col(C().header), kRound);
    r->_imageNumberBg = number;
    r->_textNumber =
        AddText(Fill("Number", number), "", L().smallFont, TextAlign::MiddleCenter, Col(C().text), true);
    GameObject* type = Box("GiftType", row, {0, 0}, {0, 0}, {0, 0}, {18, 10}, {32, 26});
    // Both icons are kept on the row component, so it can switch between them; the image starts
    // with the gift.
    r->_giftTypeMessage = engine::Sprite("hvx_icon_message");
    r->_giftTypeMessageItem = engine::Sprite("hvx_icon_gift");
    AddImage(type, Color::white(), "hvx_icon_gift")->raycastTarget = false;
    r->_imageGifttype = type;
    r->_textTitle = Label("Title", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, 12}, {-184, -30}, "",
                          L().textFont, TextAlign::UpperLeft, Col(C().text), false);
    // Starts at 68, past the type icon that ends at 50, and stops 128 from the right edge, where
    // the download button takes up 108.
    r->_textItem = Label("Item", row, {0, 0}, {1, 0}, {0, 0}, {68, 6}, {-196, 30}, "", L().smallFont,
                         TextAlign::MiddleLeft, Col(C().spinner));
    r->buttonDownload = RoundButton("ButtonDownload", row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0},
                                    {96, 56}, C().buttonOk, "↓", 30);
}

void BuildMailRow(GameObject& root) {
    GameObject* row = RowRoot(root, 115);
    auto* r = row->AddComponent<TableRowMail>();
    r->_imageBackground = RowBackground(row, C().row);
    GameObject* icon = Box("IconBg", row, {0, 1}, {0, 1}, {0, 1}, {12, -10}, {44, 44});
    AddImage(icon, Col(C().header), kRound);
    r->_imageIconBg = icon;
    r->_textNumber =
        AddText(Fill("Number", icon), "", L().smallFont, TextAlign::MiddleCenter, Col(C().text), true);
    GameObject* type = Box("MailType", row, {0, 1}, {0, 1}, {0, 1}, {18, -60}, {32, 24});
    AddImage(type, Color::white(), "hvx_icon_mail")->raycastTarget = false;
    r->_imageMailtype = type;
    // As in the gift row, both icons are kept for switching; here the image starts with the mail
    // icon.
    r->_mailTypeMessage = engine::Sprite("hvx_icon_mail");
    r->_mailTypeMessageItem = engine::Sprite("hvx_icon_gift");
    // Ends 40 above the row's foot, and the item line covers 4 to 34, so the two do not touch.
    // Being stretched, the body takes up whatever height the row gains.
    GameObject* body = Box("Body", row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {-40, 18}, {-184, -44});
    r->_GOBody = body;
    r->_textContent = AddText(body, "", L().textFont, TextAlign::UpperLeft, Col(C().text), false);
    GameObject* foot = Box("Foot", row, {0, 0}, {1, 0}, {0, 0}, {68, 4}, {-196, 30});
    r->_GOFoot = foot;
    r->_textItem = AddText(foot, "", L().smallFont, TextAlign::MiddleLeft, Col(C().spinner));
    // The three buttons it makes get the same spot and size, so the last one made covers the
    // others while several are active.
    auto side = [&](const char* name, const std::string& colour, const char* label) {
        return RoundButton(name, row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-12, 0}, {96, 56}, colour, label, 30);
    };
    r->buttonDownload = side("ButtonDownload", C().buttonOk, "↓");
    r->buttonCheck = side("ButtonCheck", C().button, "✓");
    r->buttonMatch = side("ButtonMatch", C().buttonClose, "⚔");
}

// Talk posts and support messages: a header line (number, flag, name, time) over the text.
struct ConversationParts {
    GameObject* row;
    engine::Text* number;
    // Null in talk rows, which show their number as plain text; BuildTalkRow does not read it.
    GameObject* numberBg;
    engine::Text* name;
    engine::Text* time;
    engine::Text* title;
    GameObject* background;
};

// Builds the part talk and support rows share and returns it loose, because their components are
// different types with members of their own. numberAsBadge also picks the header's arrangement: a
// badge at the right end, or the number at the left with room for a flag after it.
ConversationParts ConversationRow(GameObject& root, const std::string& colour, bool numberAsBadge) {
    ConversationParts p;
    p.row = RowRoot(root, 80);
    p.background = RowBackground(p.row, colour);
    if (numberAsBadge) {
        p.numberBg = Box("NumberBg", p.row, {1, 1}, {1, 1}, {1, 1}, {-10, -6}, {30, 30});
        AddImage(p.numberBg, Col(C().badge), kRound);
        p.number = AddText(Fill("Number", p.numberBg), "", L().smallFont, TextAlign::MiddleCenter,
                           Col(C().text), true);
    } else {
        p.numberBg = nullptr;
        p.number = Label("Number", p.row, {0, 1}, {0, 1}, {0, 1}, {12, -6}, {64, 30}, "", L().smallFont,
                         TextAlign::MiddleLeft, Col(C().textDim));
    }
    // In talk rows the name starts at 122, after the number and the flag, which ends at 76 + 36 =
    // 112. In support rows both are absent on the left, so it starts at 14.
    p.name = Label("Name", p.row, {0, 1}, {1, 1}, {0, 1}, {numberAsBadge ? 14.0f : 122.0f, -6},
                   {numberAsBadge ? -230.0f : -330.0f, 30}, "", L().smallFont, TextAlign::MiddleLeft,
                   Col(C().spinner));
    // Moved in to 46 when the badge is there, which takes up the last 40.
    p.time = Label("Time", p.row, {1, 1}, {1, 1}, {1, 1}, {numberAsBadge ? -46.0f : -12.0f, -6}, {190, 30},
                   "", L().smallFont - 2, TextAlign::MiddleRight, Col(C().textDim));
    // Starts 42 below the top, under a header line that ends at 36, and stops 10 above the foot.
    // In a row 80 high that leaves 28 for text; a longer one needs a higher row.
    p.title = Label("Title", p.row, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, -16}, {-28, -52}, "", L().textFont,
                    TextAlign::UpperLeft, Col(C().text));
    return p;
}

void BuildTalkRow(GameObject& root, bool mine) {
    // Whose post it is changes only the colour here; both variants carry the same component.
    ConversationParts p = ConversationRow(root, mine ? C().rowMine : C().row, false);
    auto* r = p.row->AddComponent<TableRowTalk>();
    r->_imageBackground = p.background;
    r->_textNumber = p.number;
    r->_textName = p.name;
    r->_textTime = p.time;
    r->_textTitle = p.title;
    GameObject* flag = Box("Country", p.row, {0, 1}, {0, 1}, {0, 1}, {76, -9}, {36, 24});
    AddImage(flag, Color::white(), kBlank)->raycastTarget = false;
    r->_imageCountry = flag;
}

void BuildCSTalkRow(GameObject& root, bool mine) {
    // The player's own messages use the same colour as in the talk list, and the answers have one
    // of their own.
    ConversationParts p = ConversationRow(root, mine ? C().rowMine : C().rowAnswer, true);
    auto* r = p.row->AddComponent<TableRowCSTalk>();
    r->_imageBackground = p.background;
    r->_imageNumberBg = p.numberBg;
    r->_textNumber = p.number;
    r->_textName = p.name;
    r->_textTime = p.time;
    r->_textTitle = p.title;
}

void BuildRankRow(GameObject& root) {
    GameObject* row = RowRoot(root, 96);
    // Replaces the size RowRoot has just set with one 20 narrower.
    row->GetComponent<engine::RectTransform>()->SetSizeDelta({L().rowWidth - 20, 96});
    auto* r = row->AddComponent<TableRowRank>();
    GameObject* bg = Fill("Background", row);
    // Practically invisible, with an alpha of 1 in 255, but still an image that the row component
    // can recolour.
    AddImage(bg, Color(1, 1, 1, 1 / 255.0f), kRounded);
    r->_imageBackground = bg;
    // Lies just below the row's bottom edge, in the gap before the next one. RowStack measures the
    // row's own rectangle, so the line adds nothing to its height.
    AddImage(Box("Line", row, {0, 0}, {1, 0}, {0.5f, 0}, {0, -4}, {-24, 2}), Color(1, 1, 1, 0.12f))
        ->raycastTarget = false;
    // From left to right the rank covers 12 to 76, the photo 88 to 160 and the flag 176 to 216;
    // the name starts at 226.
    GameObject* rank = Box("RankBg", row, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {12, 0}, {64, 64});
    AddImage(rank, Col(C().header), kRound);
    r->_imageRankBg = rank;
    r->_textRank = AddText(Fill("Rank", rank), "", L().tabFont, TextAlign::MiddleCenter, Col(C().text), true);
    GameObject* photo = Box("Photo", row, {0, 0.5f}, {0, 0.5f}, {0, 0.5f}, {88, 0}, {72, 72});
    AddImage(photo, Color::white(), "hvx_photo");
    r->_imageUserProfileIcon = photo;
    // Flag and name have their pivot at the bottom and sit just above the row's middle line; the
    // level has its pivot at the top and hangs below it.
    GameObject* flag = Box("Country", row, {0, 0.5f}, {0, 0.5f}, {0, 0}, {176, 6}, {40, 27});
    AddImage(flag, Color::white(), kBlank)->raycastTarget = false;
    r->_imgCountry = flag;
    r->_textUserName = Label("Name", row, {0, 0.5f}, {1, 0.5f}, {0, 0}, {226, 2}, {-420, 36}, "",
                             L().tabFont - 2, TextAlign::MiddleLeft, Col(C().text), false);
    r->_textLevel = Label("Level", row, {0, 0.5f}, {0, 0.5f}, {0, 1}, {176, -6}, {160, 30}, "", L().smallFont,
                          TextAlign::MiddleLeft, Col(C().textDim));
    r->_textScore = Label("Score", row, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-16, 0}, {190, 40}, "", L().tabFont,
                          TextAlign::MiddleRight, Col(C().spinner));
}

void BuildToast(GameObject& root) {
    auto* rt = root.AddComponent<engine::RectTransform>();
    // The width is read when the toast is built; nothing here follows a later change of the
    // screen.
    rt->SetSizeDelta({static_cast<float>(engine::Screen::width()), L().toastHeight});
    auto* toast = root.AddComponent<ToastManager>();
    toast->_imgBackground = AddImage(&root, Color(0, 171 / 255.0f, 1, 200 / 255.0f));
    toast->_imgBackground->raycastTarget = false;  // the buttons under a toast stay pressable
    toast->_textMessage =
        AddText(Fill("Message", &root, 16), "", L().tabFont, TextAlign::MiddleCenter, Col(C().text), false);
}

}  // namespace

void RegisterOverlayTemplates(engine::Engine& e) {
    e.RegisterTemplate(kNoticeRowTemplate, BuildNoticeRow);
    e.RegisterTemplate(kGiftRowTemplate, BuildGiftRow);
    e.RegisterTemplate(kMailRowTemplate, BuildMailRow);
    // A template function receives nothing but the root, so the two variants of a row are
    // registered under two names with the choice fixed in the lambda.
    e.RegisterTemplate(kTalkRowTemplate, [](GameObject& root) { BuildTalkRow(root, false); });
    e.RegisterTemplate(kTalkRowMyTemplate, [](GameObject& root) { BuildTalkRow(root, true); });
    e.RegisterTemplate(kCSTalkRowTemplate, [](GameObject& root) { BuildCSTalkRow(root, false); });
    e.RegisterTemplate(kCSTalkRowMyTemplate, [](GameObject& root) { BuildCSTalkRow(root, true); });
    e.RegisterTemplate(kRankRowTemplate, BuildRankRow);
    e.RegisterTemplate(kToastTemplate, BuildToast);
}

void BuildOverlayScene() {
    SDKUserSObj* settings = engine::FindData<SDKUserSObj>();
    GameObject* canvasObject = engine::CreateCanvas("HVXCanvas", L().sortingOrder);
    // Settings may be null, in which case the texts are English; the components below then receive
    // the null pointer as it is.
    const HVXTexts& texts = Data().Texts(settings ? settings->uILanguage : GlobalDefine::UILanguage::English);

    // The entry buttons and the close button of the overlay.
    engine::Button* home = RoundButton("ButtonSDKHome", canvasObject, {1, 1}, {1, 1}, {1, 1}, {-20, -20},
                                       {168, 66}, C().button, "", 0);
    // The label goes through ButtonWithText, as on the tabs, so this button can carry a badge with
    // a count.
    auto* homeLabel = home->gameObject()->AddComponent<ButtonWithText>();
    homeLabel->defaultColor = Col(C().button);
    homeLabel->_text = AddText(Fill("Label", home->gameObject()), "✉ " + texts.tabHome, L().tabFont,
                               TextAlign::MiddleCenter, Col(C().text), true);
    AddBadge(home->gameObject(), homeLabel);
    // Starts 98 below the top, 12 under the home button, which ends at 20 + 66 = 86.
    engine::Button* ranking =
        RoundButton("ButtonRanking", canvasObject, {1, 1}, {1, 1}, {1, 1}, {-20, -98}, {168, 66}, C().button,
                    "★ " + texts.strLangRanking, L().tabFont - 4);
    engine::Button* close = RoundButton("ButtonCloseOverlay", canvasObject, {0, 1}, {0, 1}, {0, 1}, {20, -20},
                                        {66, 66}, C().buttonClose, "✕", 30, kRound);
    auto* closer = close->gameObject()->AddComponent<SceneClose>();
    closer->sceneName = kOverlayScene;
    // The method is called by its name, so renaming it in SceneClose breaks this button and the
    // back key below without a compile error.
    close->onClick.AddMessageListener(close->gameObject(), "DoUnloadScene");
    // The back key closes the overlay as its close button does, once no window of it is open: the windows,
    // made below, enter the back-key stack after it.
    auto* back = close->gameObject()->AddComponent<PopupBackButton>();
    back->targetObject = close->gameObject();
    back->function = "DoUnloadScene";

    // The windows, bottom to top.
    MainParts main = BuildMainWindow(canvasObject, home);
    UIWindowRanking* rankingWindow = BuildRankingWindow(canvasObject);
    UIWindowUpdate* update = BuildUpdateWindow(canvasObject);
    BuildPopup(canvasObject);
    BuildWriteWindow(canvasObject);
    // The main window is built first to lie at the bottom, so its references to these two can only
    // be set now.
    main.main->_winUpdate = update->gameObject();
    main.main->_winRanking = rankingWindow->gameObject();

    // The main window's gift hook, then the canvas: its start step comes after the windows' own.
    GameObject* gifts = GameObject::Create("HalvexGiftManager", canvasObject);
    auto* giftManager = gifts->AddComponent<HalvexGiftManager>();
    giftManager->sdkUserSObj = settings;
    // The gift hook and the canvas get the window's root object, not its component.
    giftManager->GOSDKWindowMain = main.root;

    auto* canvas = canvasObject->AddComponent<HVXCanvas>();
    canvas->sdkUserSObj = settings;
    canvas->_buttonHomePopupSDKHome = home;
    canvas->_buttonHomePopupRanking = ranking;
    canvas->GOSDKWindowMain = main.root;
    canvas->GOSDKWindowRanking = rankingWindow->gameObject();
}

}  // namespace HalvexSDK
