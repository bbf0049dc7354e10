// The friend window's widgets: the own id and the count, the recycling list of friend rows, the typed id
// with its add and mail-challenge buttons, and the close button.
#include "arena/friend_data.h"
#include "foundation/ui_parts.h"
#include "modes/mode_widgets.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using mode_widgets::Caption;
using mode_widgets::Word;
using namespace ui_parts;

// The row, its head and menu, the scroller and the add box share this width, so their edges line
// up inside the 660-wide panel.
constexpr float kRowWidth = 600;

// A box kept at the top of its parent whatever the parent's height: rows grow downwards when selected.
GameObject* TopBox(std::string name, GameObject* parent, Vector2 at, Vector2 size) {
    GameObject* go = Box(std::move(name), parent, {0, 0}, size);
    engine::RectTransform* rt = engine::GetRectTransform(go);
    // Anchors and pivot sit at top centre, so `at` runs from the parent's top edge to the box's
    // own top edge, negative going down. The menu's y of -70 therefore starts right where the
    // 70-high head ends.
    rt->SetAnchors({0.5f, 1}, {0.5f, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetAnchoredPosition(at);
    return go;
}

// Fills the row component's references while building. Buttons send their messages by name to the
// root, because that is where FriendCellView sits, so the strings must match the names that
// component handles.
GameObject* BuildFriendRow(GameObject* parent) {
    GameObject* root = Box("FriendCell", parent, {0, 0}, {kRowWidth, ArenaFriendList::kCellSize});
    auto* row = root->AddComponent<FriendCellView>();
    // Indexed by the row state: 0 offline, 1 online, 2 playing. A pending friend is -1 and has no
    // entry, so that state must not be used as an index.
    row->stateSprites = {"icon_star_empty", "icon_star", "icon_star_silver"};

    GameObject* select = Cover("SelectUI", root);
    Picture(select, "popup_frame");
    row->selectUI = select;

    GameObject* head = TopBox("Head", root, {0, 0}, {kRowWidth, ArenaFriendList::kCellSize});
    Picture(head, "panel_stat_row", true);
    auto* tap = head->AddComponent<engine::Button>();
    tap->onClick.AddMessageListener(root, "OnSelected");
    row->profileImage = Picture(Box("Profile", head, {-262, 0}, {56, 56}), "panel_counter");
    row->stateIcon = Picture(Box("StateIcon", head, {-205, 0}, {34, 34}), "icon_star_empty");
    row->idText = Caption(head, "IDText", {-45, 13}, {260, 30}, "", 24, engine::TextAlign::MiddleLeft);
    row->nickNameText =
        Caption(head, "NickNameText", {-45, -15}, {260, 28}, "", 22, engine::TextAlign::MiddleLeft);
    row->stateText = Caption(head, "StateText", {165, 0}, {150, 30}, "", 22);
    // This mark and the playing mark below share one spot, so at most one of them should show at a
    // time. WaitUI likewise lies over the state icon.
    row->onlineUI = Box("OnlineUI", head, {265, 0}, {36, 36});
    Picture(row->onlineUI.get(), "icon_check");
    row->onlinePlayingUI = Box("OnlinePlayingUI", head, {265, 0}, {36, 36});
    Picture(row->onlinePlayingUI.get(), "icon_spell");
    row->waitUI = Box("WaitUI", head, {-205, 0}, {60, 30});
    Label(row->waitUI.get(), "...", 24);

    // Head and menu add up to the selected size: 70 + 80 = 150, which is kSelectedSize. Change one
    // and the others must follow.
    GameObject* menu = TopBox("MenuUI", root, {0, -ArenaFriendList::kCellSize}, {kRowWidth, 80});
    Button("RemoveButton", menu, {-150, 0}, {240, 64}, "button_red", root, "OnRemoved", Word("Remove"), 26);
    engine::Button* match = Button("MatchButton", menu, {150, 0}, {240, 64}, "button_green", root,
                                   "OnMatched", Word("Battle"), 26);
    // Over the match button, taking its touches: only a friend online and not playing can be challenged.
    GameObject* lock = Cover("BattleLockUI", match->gameObject());
    Picture(lock, "panel_shade", true);
    Picture(Box("Lock", lock, {0, 0}, {40, 40}), "icon_lock");
    row->battleLockUI = lock;
    // Same place and size as the remove button, so the confirmation appears where the first press
    // was made.
    GameObject* confirm = Box("RemoveOKUI", menu, {-150, 0}, {240, 64});
    Picture(confirm, "panel_shade", true);
    Button("RemoveOKButton", confirm, {0, 0}, {220, 56}, "button_red", root, "OnRemovedOK", Word("Remove?"),
           24);
    row->removeOKUI = confirm;
    row->menuUI = menu;
    menu->SetActive(false);
    select->SetActive(false);
    confirm->SetActive(false);
    return root;
}

}  // namespace

engine::GameObject* BuildFriendWindow(engine::GameObject* parent) {
    // Without a parent it draws on a canvas of its own.
    GameObject* host = parent ? parent : Canvas("FriendCanvas", 50);
    GameObject* window = Cover("ArenaFriendList", host);
    Picture(window, "panel_shade", true);
    auto* list = window->AddComponent<ArenaFriendList>();
    // The list has no row builder of its own and must get this before it is asked for a cell.
    list->buildCell = BuildFriendRow;

    GameObject* panel = Box("Panel", window, {0, 0}, {660, 1060});
    Picture(panel, "popup_frame", true);
    Caption(panel, "Title", {0, 480}, {400, 60}, Word("Friends"), 40);
    Button("CloseButton", panel, {285, 480}, {70, 70}, "button_gray", window, "DoClose", "X", 32);
    Caption(panel, "MyIDLabel", {-220, 410}, {160, 40}, Word("My ID"), 26, engine::TextAlign::MiddleLeft);
    list->myIDText = Caption(panel, "MyIDText", {-20, 410}, {260, 40}, "", 28, engine::TextAlign::MiddleLeft);
    list->countText = Caption(panel, "CountText", {240, 410}, {120, 40}, "", 28);

    // Centred at 60 and 620 high, the list runs from 370 down to -250, between the id line ending
    // at 390 and the add box starting at -270.
    engine::ListView* scroller = VerticalList("Scroller", panel, {0, 60}, {kRowWidth, 620}, 6);
    list->scroller = scroller;

    GameObject* add = Box("AddFriendUI", panel, {0, -370}, {kRowWidth, 200});
    list->findFriendIDText = TextField("FindFriendID", add, {-95, 45}, {400, 70}, "panel_counts", Word("Friend's ID"));
    Button("AddButton", add, {205, 45}, {180, 70}, "button_green", window, "AddFriend", Word("Add"), 28);
    Button("MailButton", add, {0, -50}, {kRowWidth - 20, 70}, "button_blue", window, "DoFindFrienlyArena",
           Word("Challenge by mail"), 28);
    list->addFriendUI = add;

    // Hidden last, once the widgets are wired; whoever opens the window activates the returned
    // object.
    window->SetActive(false);
    return window;
}
