#include "screens/shop_window.h"

#include "screens/screen_entries.h"

// Scaffolding: the shop issue builds the sections and cards; until then the window is its manager alone.
ShopManager* BuildShopWindow(engine::GameObject* parent, engine::GameObject*) {
    engine::GameObject* window = engine::GameObject::Create("ShopManager");
    if (parent) window->transform()->SetParent(parent->transform(), false);
    window->SetActive(false);
    return window->AddComponent<ShopManager>();
}
