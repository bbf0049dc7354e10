/*
 * Carries a player name between the input field, the plain preference store and the service's
 * nickname. Start brings a saved name into the field and the service; the OK button built below
 * stores the typed one and then hides the window.
 */
#include "arena/photon_player_name_input_field.h"

#include "engine/storage/preferences.h"
#include "foundation/ui_parts.h"
#include "kits/services.h"
#include "modes/mode_widgets.h"

std::string PhotonPlayerNameInputField::text() const {
    const engine::InputField* field = input.get();
    return field ? field->text() : std::string();
}

void PhotonPlayerNameInputField::Start() {
    if (!input) input = GetComponent<engine::InputField>();
    std::string name;
    engine::PreferenceStore& prefs = engine::Prefs::Plain();
    if (engine::InputField* field = input.get(); field && prefs.HasKey(playerNamePrefKey)) {
        name = prefs.GetString(playerNamePrefKey);
        field->SetText(name);
    }
    // Runs without a saved name too, and then sets an empty nickname.
    kits::Services::Get().realtime().SetNickName(name);
}

void PhotonPlayerNameInputField::SetPlayerName(std::string_view value) {
    // An empty entry changes nothing, so the earlier nickname and the saved name both stay.
    if (value.empty()) return;
    kits::Services::Get().realtime().SetNickName(std::string(value));
    engine::Prefs::Plain().SetString(playerNamePrefKey, value);
}

void PhotonPlayerNameInputField::InputName() {
    SetPlayerName(text());
}

void PhotonPlayerNameInputField::Close() {
    if (engine::Transform* parent = transform()->parent()) parent->gameObject()->SetActive(false);
}

void BuildNameField(engine::GameObject* window) {
    using namespace ui_parts;
    engine::InputField* input =
        TextField("NameField", window, {0, 130}, {460, 70}, "panel_counts", mode_widgets::Word("Name"));
    auto* field = input->gameObject()->AddComponent<PhotonPlayerNameInputField>();
    field->input = input;
    engine::Button* ok = Button("OKButton", window, {0, 20}, {200, 70}, "button_orange", nullptr, {},
                                mode_widgets::Word("OK"), 30);
    // The listener holds a Ref and looks it up at each click, so a click after the component is
    // gone does nothing.
    ok->onClick.AddListener([ref = engine::Ref<PhotonPlayerNameInputField>(field)] {
        if (PhotonPlayerNameInputField* f = ref.get()) {
            f->InputName();
            f->Close();
        }
    });
}
