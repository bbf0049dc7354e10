/*
 * Checks how game code finds components and objects, sends messages by name, instantiates
 * templates and reads positions through parents. Each test registers a scene whose callback builds
 * a small tree of objects, starts it through a Driver, and then queries or changes the live
 * objects. Small component types carry an id or a log, so a result shows which component was found
 * or called. Order matters in many cases: results are compared by position, and objects are
 * deactivated or destroyed between queries.
 */
#include <gtest/gtest.h>

#include "tests/support/driver.h"

using engine::GameObject;
using testsupport::Driver;

namespace {

// The id tells which component a search returned.
struct Marker : engine::Component {
    int id = 0;
};
// Adds nothing of its own; it exists to be found both by its own type and as a Marker.
struct SpecialMarker : Marker {};

// Logs each handler that runs, with its argument, so a test can compare both which handlers ran
// and in what order.
struct Receiver : engine::Component {
    std::vector<std::string> got;
    // The string is what senders name, and the member pointer fixes the argument type the handler
    // accepts. Registering in the constructor means a component can receive as soon as it exists.
    Receiver() {
        RegisterMessage("Ping", &Receiver::Ping);
        RegisterMessage("Hit", &Receiver::Hit);
        RegisterMessage("Name", &Receiver::Name);
    }
    void Ping() { got.push_back("Ping"); }
    void Hit(int amount) { got.push_back("Hit " + std::to_string(amount)); }
    void Name(const std::string& n) { got.push_back("Name " + n); }
};

// A component whose interface lies after other bases, so a pointer to it differs from the component's.
struct Padding {
    virtual ~Padding() = default;
    double pad[3] = {};
};
struct Damageable {
    virtual ~Damageable() = default;
    virtual int Armour() const = 0;
};
// Damageable comes after the component base and Padding, so a lookup by that interface must move
// the pointer. Returning the component's own address under another type would call through the
// wrong table.
struct Wall : engine::Component, Padding, Damageable {
    int armour = 0;
    int Armour() const override { return armour; }
};

}  // namespace

TEST(Finds, LookupsByBaseOrInterfaceGiveTheSameAnswerEveryTime) {
    // Asked again and again, on objects of the same and other classes, each lookup answers as the
    // first one did: the derived class for its base, the interface at its own place, nothing for others.
    Driver d;
    d.RegisterScene("S", [](engine::Scene) {
        for (int i = 0; i < 3; ++i) {
            auto* o = GameObject::Create("W" + std::to_string(i));
            o->AddComponent<Marker>()->id = 10 + i;
            o->AddComponent<Wall>()->armour = i + 1;
            GameObject::Create("M" + std::to_string(i))->AddComponent<SpecialMarker>()->id = 20 + i;
        }
    });
    d.Start("S");
    // The second round asks the same questions of the same objects, so an answer remembered from
    // the first is checked as well.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            GameObject* w = d.Find("W" + std::to_string(i));
            GameObject* m = d.Find("M" + std::to_string(i));
            Wall* wall = w->GetComponent<Wall>();
            ASSERT_NE(wall, nullptr);
            // static_cast applies the offset known to the compiler, which makes it the reference
            // for what the lookup returns.
            EXPECT_EQ(w->GetComponent<Damageable>(), static_cast<Damageable*>(wall));
            EXPECT_EQ(w->GetComponent<Damageable>()->Armour(), i + 1);
            EXPECT_EQ(w->GetComponent<Padding>(), static_cast<Padding*>(wall));
            EXPECT_EQ(w->GetComponent<Marker>()->id, 10 + i);
            // Looking up works from derived to base and not the other way: a plain Marker is no
            // SpecialMarker.
            EXPECT_EQ(w->GetComponent<SpecialMarker>(), nullptr);
            EXPECT_EQ(m->GetComponent<Marker>()->id, 20 + i);
            EXPECT_EQ(m->GetComponent<SpecialMarker>()->id, 20 + i);
            EXPECT_EQ(m->GetComponent<Damageable>(), nullptr);
            EXPECT_EQ(m->GetComponent<Wall>(), nullptr);
        }
        auto armoured = engine::FindObjectsOfType<Damageable>();
        ASSERT_EQ(armoured.size(), 3u);
        // The walls were made with armour 1, 2 and 3 in creation order, so the third result has 3.
        EXPECT_EQ(armoured[2]->Armour(), 3);
    }
}

TEST(Finds, SceneWideSearchesRunInCreationOrder) {
    Driver d;
    d.RegisterScene("S", [](engine::Scene) {
        auto* a = GameObject::Create("A");
        auto* b = GameObject::Create("B");
        auto* c = GameObject::Create("C", a);  // a child created last still comes after B
        // Components are added in the order B, C, A, so the results 1, 2, 3 below cannot come from
        // the order in which components were added.
        b->AddComponent<Marker>()->id = 2;
        c->AddComponent<SpecialMarker>()->id = 3;
        a->AddComponent<Marker>()->id = 1;
    });
    d.Start("S");
    auto all = engine::FindObjectsOfType<Marker>();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->id, 1);  // objects in creation order: A, B, C
    EXPECT_EQ(all[1]->id, 2);
    EXPECT_EQ(all[2]->id, 3);
    EXPECT_EQ(engine::FindObjectOfType<SpecialMarker>()->id, 3);

    d.Find("A")->SetActive(false);  // A and its child C drop out
    // A's marker with id 1 would come first, but A is inactive now, which leaves B's.
    EXPECT_EQ(engine::FindObjectOfType<Marker>()->id, 2);
    EXPECT_EQ(engine::FindObjectOfType<SpecialMarker>(), nullptr);
    // The argument true includes inactive objects, and so finds C under its inactive parent.
    EXPECT_EQ(engine::FindObjectOfType<SpecialMarker>(true)->id, 3);

    // A component added later to an early object still sorts by its object.
    d.Find("A")->SetActive(true);
    GameObject::Create("D")->AddComponent<Marker>()->id = 4;
    d.Find("B")->AddComponent<Marker>()->id = 5;
    all = engine::FindObjectsOfType<Marker>();
    std::vector<int> ids;
    for (auto* m : all)
        ids.push_back(m->id);
    // By object: A has 1, B has 2 and then the later 5, C has 3, D has 4. Within one object,
    // components keep the order in which they were added.
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 5, 3, 4}));
}

TEST(Finds, ChildSearchesAreDepthFirstInSiblingOrder) {
    Driver d;
    d.RegisterScene("S", [](engine::Scene) {
        auto* root = GameObject::Create("Root");
        auto* a = GameObject::Create("A", root);
        auto* b = GameObject::Create("B", root);
        GameObject::Create("A1", a)->AddComponent<Marker>()->id = 11;
        b->AddComponent<Marker>()->id = 2;
        // A1 stays active itself but counts as inactive through its parent, so the default
        // searches below pass over it.
        a->SetActive(false);
    });
    d.Start("S");
    GameObject* root = d.Find("Root");
    EXPECT_EQ(root->GetComponentInChildren<Marker>()->id, 2);
    // With inactive objects included, the whole branch under A is searched before its sibling B,
    // so A1's 11 comes ahead of 2.
    EXPECT_EQ(root->GetComponentInChildren<Marker>(true)->id, 11);
    EXPECT_EQ(root->GetComponentsInChildren<Marker>(true).size(), 2u);
    // The search upwards starts at the object itself, so B finds its own marker.
    EXPECT_EQ(d.Find("Root/B")->GetComponentInParent<Marker>()->id, 2);
    EXPECT_EQ(GameObject::Find("Root/B"), d.Find("Root/B"));
    EXPECT_EQ(GameObject::Find("A1"), nullptr);  // inactive
}

TEST(Finds, ByTagSkipsInactiveAndMarked) {
    Driver d;
    d.RegisterScene("S", [](engine::Scene) {
        for (const char* n : {"U1", "U2", "U3"})
            GameObject::Create(n)->SetTag("Player");
    });
    d.Start("S");
    d.Find("U1")->SetActive(false);
    // No frame is stepped before the search, so the object must drop out of tag lookups as soon as
    // it is marked for destruction.
    engine::Destroy(d.Find("U3"));
    auto found = GameObject::FindGameObjectsWithTag("Player");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->name(), "U2");
    d.Find("U2")->SetTag("Untagged");
    // U1 still carries the tag but is inactive, and U2 has just lost it, so nothing is left to
    // find.
    EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
}

TEST(Messages, HandlersByNameAndArgumentType) {
    Driver d;
    d.RegisterScene("S", [](engine::Scene) {
        auto* root = GameObject::Create("Root");
        root->AddComponent<Receiver>();
        GameObject::Create("Child", root)->AddComponent<Receiver>();
    });
    d.Start("S");
    auto* top = d.Find("Root")->GetComponent<Receiver>();
    auto* child = d.Find("Root/Child")->GetComponent<Receiver>();
    GameObject* root = d.Find("Root");

    // Each case holds a send to run later and the log expected on the root. The argument type must
    // match the handler's: 7.5f is not converted to int, so it does not reach Hit.
    struct Case {
        const char* what;
        std::function<void()> send;
        std::vector<std::string> top;
    } cases[] = {
        {"no receiver is no error", [&] { root->SendMessage("Nobody"); }, {}},
        {"no-argument handler drops the argument", [&] { root->SendMessage("Ping", 5); }, {"Ping"}},
        {"typed handler", [&] { root->SendMessage("Hit", 7); }, {"Hit 7"}},
        {"another argument type is not called", [&] { root->SendMessage("Hit", 7.5f); }, {}},
        {"typed handler without argument is not called", [&] { root->SendMessage("Hit"); }, {}},
        {"a C string reaches a string handler", [&] { root->SendMessage("Name", "Soul"); }, {"Name Soul"}},
    };
    for (auto& c : cases) {
        // Cleared before each send, so a case sees its own calls and none from the case before.
        top->got.clear();
        c.send();
        EXPECT_EQ(top->got, c.top) << c.what;
    }
    EXPECT_TRUE(child->got.empty());  // SendMessage stays on the object

    top->got.clear();
    // Unlike SendMessage, this reaches the object and its children.
    root->BroadcastMessage("Hit", 1);
    EXPECT_EQ(top->got, (std::vector<std::string>{"Hit 1"}));
    EXPECT_EQ(child->got, (std::vector<std::string>{"Hit 1"}));

    // Disabled components still receive; inactive objects do not.
    top->SetEnabled(false);
    top->got.clear();
    root->SendMessage("Ping");
    EXPECT_EQ(top->got.size(), 1u);
    root->SetActive(false);
    root->SendMessage("Ping");
    // The log was not cleared after the first Ping, so a size still at 1 means the second one was
    // not delivered.
    EXPECT_EQ(top->got.size(), 1u);
}

TEST(Templates, InstantiateBuildsBeforeAwakeAndPlacesTheRoot) {
    Driver d;
    struct Probe : engine::Component {
        // Starts at -1, a value neither the origin nor the requested position would give, so an
        // Awake that never ran would show up.
        float seenAtAwake = -1;
        int setting = 0;
        int settingAtAwake = -1;
        void Awake() override {
            seenAtAwake = transform()->position().x;
            settingAtAwake = setting;
        }
    };
    // The builder receives a root that already exists and fills it in. Awake must wait until it
    // returns, or Probe would see setting 0 instead of 42.
    d.RegisterTemplate("Unit", [](GameObject& root) {
        root.AddComponent<Probe>()->setting = 42;
        GameObject::Create("Body", &root);
    });
    d.RegisterScene("S", [](engine::Scene) {});
    d.Start("S");
    GameObject* parent = GameObject::Create("Field");
    parent->transform()->SetPosition({10, 0, 0});
    // The position is in world space even with a parent given: under a parent at x = 10, world x =
    // 3 becomes local x = 3 - 10 = -7.
    GameObject* u = engine::Instantiate("Unit", {3, 4, 0}, engine::Quaternion::identity(), parent);
    EXPECT_EQ(u->name(), "Unit");
    EXPECT_EQ(u->transform()->parent(), parent->transform());
    EXPECT_FLOAT_EQ(u->transform()->position().x, 3.0f);
    EXPECT_FLOAT_EQ(u->transform()->localPosition().x, -7.0f);
    auto* p = u->GetComponent<Probe>();
    EXPECT_FLOAT_EQ(p->seenAtAwake, 3.0f);
    EXPECT_EQ(p->settingAtAwake, 42);
    EXPECT_NE(u->transform()->Find("Body"), nullptr);
    // An unregistered name throws instead of returning null.
    EXPECT_THROW(engine::Instantiate("Missing"), std::invalid_argument);
}

TEST(Transforms, WorldPositionThroughParents) {
    Driver d;
    d.RegisterScene("S", [](engine::Scene) {});
    d.Start("S");
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B", a);
    a->transform()->SetPosition({1, 1, 0});
    a->transform()->SetLocalScale({2, 2, 1});
    a->transform()->SetRotation(engine::Quaternion::Euler(0, 0, 90));
    b->transform()->SetLocalPosition({1, 0, 0});
    // Scale first, then rotation, then translation: (1, 0, 0) doubled is (2, 0, 0), turned 90
    // degrees about z is (0, 2, 0), and moved by (1, 1, 0) is (1, 3, 0).
    engine::Vector3 p = b->transform()->position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5);
    EXPECT_NEAR(p.y, 3.0f, 1e-5);
    b->transform()->SetParent(nullptr);  // keeps the world position
    EXPECT_NEAR(b->transform()->position().y, 3.0f, 1e-5);
    // To look the same without its parent, B takes the parent's scale of 2 into its own local
    // scale.
    EXPECT_NEAR(b->transform()->localScale().x, 2.0f, 1e-5);
    EXPECT_NEAR(engine::Quaternion::Euler(0, 0, 90).eulerAngles().z, 90.0f, 1e-3);
}
