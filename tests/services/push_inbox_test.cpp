// Push messages into the inbox, and the inbox on the main menu: gift button, message window, gifts paid
// once through the reward popup.
#include <gtest/gtest.h>

#include "screens/open_box.h"
#include "services/gift_manager.h"
#include "tests/services/services_fixture.h"

using servicestest::ServicesGame;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The pairs are kept as a list, so a row can fix the order of its items and give two spellings of
// one key, such as Title and title. Without an id the message carries an empty one, which is what
// exempts it from the duplicate check.
kits::PushMessage Message(Pairs data, std::string id = {}) {
    kits::PushMessage m;
    m.data = std::move(data);
    m.messageId = std::move(id);
    return m;
}

// Holds the parts of an inbox entry that the table compares, in a form a row can write as a brace
// list.
struct Entry {
    std::string title, context;
    std::vector<Item> items;
};

// Copies the entries out, so a gift list and a message list can both be checked against the same
// kind of expected value.
std::vector<Entry> Entries(const std::vector<GiftData::GiftItem>& list) {
    std::vector<Entry> out;
    for (const auto& g : list)
        out.push_back({g.title, g.context, g.items});
    return out;
}

// Comparing two vectors of Entry, as EXPECT_EQ does below, needs this operator. Items are matched
// by position, so Gold 500 then Ticket 2 differs from the same two reversed. The sizes are
// compared first, which keeps y[i] in range.
bool operator==(const Entry& a, const Entry& b) {
    auto same = [](const std::vector<Item>& x, const std::vector<Item>& y) {
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i)
            if (x[i].key != y[i].key || x[i].amount != y[i].amount) return false;
        return true;
    };
    return a.title == b.title && a.context == b.context && same(a.items, b.items);
}

}  // namespace

// One game runs the whole table. A known item key with a usable amount makes a gift, with Gem
// arriving as Cristal. Data without such a key makes a message, even when its texts are empty, and
// no data makes nothing. An amount must be a whole number from 1 to 2147483647, boxes stop at
// 1000, and one bad amount discards the valid parts beside it: Gold 5 is lost along with ShopBox6
// 1001.
TEST(FirebaseManager, EachPushMessageBecomesOneGiftOneMessageOrNothing) {
    struct Case {
        const char* name;
        Pairs data;
        // Both lists are exact, so a row that leaves them empty expects the message to leave no
        // trace in the inbox.
        std::vector<Entry> gifts, messages;
    };
    const Case cases[] = {
        {"crystals with a title", {{"Gem", "100"}, {"title", "Hi"}}, {{"Hi", "", {{"Cristal", 100}}}}, {}},
        {"a plain message", {{"Title", "News"}, {"Body", "Text"}}, {}, {{"News", "Text", {}}}},
        {"two items in the data's order",
         {{"Gold", "500"}, {"Ticket", "2"}, {"Context", "c"}},
         {{"", "c", {{"Gold", 500}, {"Ticket", 2}}}},
         {}},
        {"a box", {{"ShopBox3", "1"}}, {{"", "", {{"ShopBox3", 1}}}}, {}},
        {"a thousand boxes", {{"ShopBox6", "1000"}}, {{"", "", {{"ShopBox6", 1000}}}}, {}},
        {"more boxes drop the whole message", {{"Gold", "5"}, {"ShopBox6", "1001"}}, {}, {}},
        {"currencies keep their range", {{"Gem", "1001"}}, {{"", "", {{"Cristal", 1001}}}}, {}},
        {"the last title wins",
         {{"Title", "a"}, {"title", "b"}, {"body", "x"}, {"context", "y"}},
         {},
         {{"b", "y", {}}}},
        {"a plus sign", {{"Gold", "+5"}}, {{"", "", {{"Gold", 5}}}}, {}},
        {"the largest amount", {{"SoulStone", "2147483647"}}, {{"", "", {{"SoulStone", 2147483647}}}}, {}},
        {"letters drop the whole message", {{"Title", "x"}, {"Gold", "ten"}}, {}, {}},
        {"a negative amount", {{"Gold", "-5"}}, {}, {}},
        {"zero", {{"Gold", "0"}}, {}, {}},
        {"a leading space", {{"Gold", " 5"}}, {}, {}},
        {"beyond 32 bits", {{"Gold", "2147483648"}}, {}, {}},
        {"keys outside the table", {{"Link", "x"}}, {}, {{"", "", {}}}},
        {"no data", {}, {}, {}},
    };
    ServicesGame game;
    game.Start();
    // The adapter becomes ready some frames after Start, so the messages wait for this flag.
    ASSERT_TRUE(game.StepUntil([] { return FirebaseManager::instance()->isFirebaseInitialized; }));
    EXPECT_EQ(ServicesGame::push().permissionRequests(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are emptied before each row, so what is found afterwards comes from this
        // row's message alone.
        ServicesGame::inbox().gifts.clear();
        ServicesGame::inbox().messages.clear();
        kits::PushMessage m = Message(c.data);
        m.notification = kits::PushNotification{"tray", "text"};  // never counts
        ServicesGame::push().ReceiveMessage(m);
        // Delivery is checked after two frames, not right after the call.
        game.Step(2);
        EXPECT_EQ(Entries(ServicesGame::inbox().gifts), c.gifts);
        EXPECT_EQ(Entries(ServicesGame::inbox().messages), c.messages);
    }
    // The box limit is also reported as an error. All errors of the run are searched, because the
    // row that causes it sits in the middle of the table.
    EXPECT_TRUE(std::any_of(game.errors.begin(), game.errors.end(), [](const std::string& e) {
        return e.find("ShopBox6 asks for 1001 boxes, more than 1000") != std::string::npos;
    }));
}

// Duplicates are told apart by message id, not by content. Of the five deliveries, the two with
// m-1 leave one gift, m-2 leaves one and the two without an id leave one each, which makes four.
TEST(FirebaseManager, AMessageDeliveredAgainCountsOnce) {
    ServicesGame game;
    game.Start();
    ASSERT_TRUE(game.StepUntil([] { return FirebaseManager::instance()->isFirebaseInitialized; }));
    ServicesGame::push().ReceiveMessage(Message({{"Gold", "100"}}, "m-1"));
    // The repeat comes before any frame has run, so the first copy need not have reached the inbox
    // for the second to be dropped.
    ServicesGame::push().ReceiveMessage(Message({{"Gold", "100"}}, "m-1"));
    ServicesGame::push().ReceiveMessage(Message({{"Gold", "7"}}, "m-2"));
    ServicesGame::push().ReceiveMessage(Message({{"Gold", "1"}}));  // no id: each one counts
    ServicesGame::push().ReceiveMessage(Message({{"Gold", "1"}}));
    game.Step(2);
    EXPECT_EQ(ServicesGame::inbox().gifts.size(), 4u);
}

TEST(FirebaseManager, WithoutItsDependenciesNoMessageArrives) {
    ServicesGame game;
    // Start runs this callback before it builds the adapters, so the bad status is already in
    // place when the Firebase adapter looks for its dependencies.
    game.Start(
        [] { ServicesGame::push().SetDependencyStatus(kits::DependencyStatus::UnavailableUpdateRequired); });
    ServicesGame::push().ReceiveMessage(Message({{"Gold", "100"}}));
    // The frames give a wrongly accepted message time to arrive, so the empty inbox below means
    // something.
    game.Step(10);
    EXPECT_EQ(FirebaseManager::instance()->dependencyStatus,
              kits::DependencyStatus::UnavailableUpdateRequired);
    EXPECT_FALSE(FirebaseManager::instance()->isFirebaseInitialized);
    EXPECT_TRUE(ServicesGame::inbox().gifts.empty());
    // The permission prompt belongs to a successful start, where the first test counts one.
    EXPECT_EQ(ServicesGame::push().permissionRequests(), 0);
}

namespace {

// The inbox on a canvas of its own, as the main menu carries it.
class InboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The manager is built in the callback, ahead of the reward popup and the adapters. Its
        // polling and payments run as the game is stepped.
        game.Start([this] { manager = BuildGiftManager(engine::CreateCanvas("Menu")); });
        ASSERT_TRUE(game.StepUntil([] { return FirebaseManager::instance()->isFirebaseInitialized; }));
    }
    engine::GameObject* button() { return manager->giftButton.get(); }
    engine::GameObject* window() { return manager->messageUI.get(); }

    ServicesGame game;
    // A plain pointer that does not follow the object's life: once a test destroys the menu,
    // button() and window() must not be called again.
    GiftManager* manager = nullptr;
};

}  // namespace

// Follows one gift through its stages: the poll shows the button, the press opens the window,
// closing the window pays the first item, and closing each reward popup lets the gift go on. The
// items are paid in the order the message gave them, SoulStone before Cristal.
TEST_F(InboxTest, AGiftOfTwoItemsPressedTwicePaysEachOnceInTurn) {
    EXPECT_FALSE(button()->activeSelf());
    ServicesGame::push().ReceiveMessage(Message({{"Title", "Hi"}, {"SoulStone", "30"}, {"Gem", "5"}}));
    ASSERT_TRUE(game.StepUntil([&] { return button()->activeSelf(); }, 70));  // within the second's poll
    const int stones = ServicesGame::player().soulStone, crystals = ServicesGame::player().cristal;
    // Cleared here so that the count of two at the end covers this gift's payments alone.
    game.currencyLogs().clear();

    manager->OpenGift();
    manager->OpenGift();  // the second press does nothing while the gift opens
    EXPECT_TRUE(window()->activeSelf());
    EXPECT_EQ(manager->titleText->text, "Hi");
    // The frames pass with the window open, to show that payment waits for it to close and not for
    // time.
    game.Step(5);
    EXPECT_EQ(ServicesGame::player().soulStone, stones);  // the window first
    window()->SetActive(false);
    game.Step(1);
    EXPECT_EQ(ServicesGame::player().soulStone, stones + 30);
    EXPECT_TRUE(ServicesGame::rewardShown());
    // The second item waits for the first one's popup to close.
    game.Step(30);
    EXPECT_EQ(ServicesGame::player().cristal, crystals);
    ServicesGame::CloseReward();
    game.Step(2);
    EXPECT_EQ(ServicesGame::player().cristal, crystals + 5);
    EXPECT_TRUE(ServicesGame::rewardShown());
    ServicesGame::CloseReward();
    // Closing the last popup does not end the opening in the same call, so the test steps until
    // the manager reports it is done.
    ASSERT_TRUE(game.StepUntil([&] { return !manager->isOpening(); }));
    EXPECT_TRUE(ServicesGame::inbox().gifts.empty());
    // A press on an empty inbox must pay nothing. The 70 frames after it also cover the next poll,
    // which hides the button.
    manager->OpenGift();
    game.Step(70);
    EXPECT_EQ(ServicesGame::player().soulStone, stones + 30);
    EXPECT_EQ(ServicesGame::player().cristal, crystals + 5);
    EXPECT_FALSE(button()->activeSelf());
    // Each item leaves its own currency log, and both carry the gift's title in the label.
    ASSERT_EQ(game.currencyLogs().size(), 2u);
    EXPECT_EQ(game.currencyLogs()[0].label, "선물:Hi");
    EXPECT_EQ(game.currencyLogs()[1].label, "선물:Hi");
}

// A paid item must leave the gift at once, not when the whole gift is finished. Otherwise leaving
// the menu between two items would let the next menu pay the first one again.
TEST_F(InboxTest, AGiftLeftPartWayKeepsOnlyWhatWasNotPaid) {
    ServicesGame::inbox().AddGift("", "", std::vector<Item>{{"SoulStone", 4}, {"Ticket", 1}});
    const int stones = ServicesGame::player().soulStone, tickets = ServicesGame::player().ticket;
    manager->OpenGift();
    // An empty title shows no window: the first item is paid at once; its popup holds the second.
    EXPECT_FALSE(window()->activeSelf());
    // No frame runs between OpenGift and this check, so the first item is paid inside the call
    // itself.
    EXPECT_EQ(ServicesGame::player().soulStone, stones + 4);
    EXPECT_TRUE(ServicesGame::rewardShown());
    game.Step(3);
    // The menu goes (a scene change): the gift keeps only its unpaid item.
    engine::Destroy(manager->gameObject());
    game.Step(2);
    // The popup outlives the menu. Closing it now must not pay the Ticket, which is still in the
    // inbox on the next lines.
    ServicesGame::CloseReward();
    ASSERT_EQ(ServicesGame::inbox().gifts.size(), 1u);
    ASSERT_EQ(ServicesGame::inbox().gifts[0].items.size(), 1u);
    EXPECT_EQ(ServicesGame::inbox().gifts[0].items[0].key, "Ticket");

    // The new manager shares nothing with the old one except the inbox in GiftData, so the
    // remaining Ticket has to be found there.
    GiftManager* next = BuildGiftManager(engine::CreateCanvas("NextMenu"));
    game.Step(2);
    next->OpenGift();
    game.Step(2);
    // Still 4 more than at the start: the SoulStone item was not paid a second time.
    EXPECT_EQ(ServicesGame::player().soulStone, stones + 4);
    EXPECT_EQ(ServicesGame::player().ticket, tickets + 1);
    EXPECT_TRUE(ServicesGame::inbox().gifts.empty());
}

// Messages open by themselves at a poll, without the button, and the open window holds back the
// queue.
TEST_F(InboxTest, MessagesShowOneAtATimeAndUntitledOnesGoUnseen) {
    ServicesGame::inbox().AddMessage("", "never shown");
    ServicesGame::inbox().AddMessage("First", "one");
    ServicesGame::inbox().AddMessage("Second", "two");
    // The untitled one goes at the first poll without a window, the next shows at the poll after.
    ASSERT_TRUE(game.StepUntil([&] { return window()->activeSelf(); }, 130));
    // First and Second remain: the untitled message is gone, while the one on show stays in the
    // list until its window closes.
    EXPECT_EQ(ServicesGame::inbox().messages.size(), 2u);
    EXPECT_EQ(manager->titleText->text, "First");
    EXPECT_EQ(manager->contextText->text, "one");
    // Long enough for more than one poll, so an open window is shown to hold back Second.
    game.Step(120);
    EXPECT_EQ(manager->titleText->text, "First");  // until it is closed
    window()->SetActive(false);
    ASSERT_TRUE(game.StepUntil([&] { return window()->activeSelf(); }, 62));
    EXPECT_EQ(manager->titleText->text, "Second");
    window()->SetActive(false);
    // The last message leaves the list within two frames of its window closing, without waiting
    // for another poll.
    game.Step(2);
    EXPECT_TRUE(ServicesGame::inbox().messages.empty());
}
