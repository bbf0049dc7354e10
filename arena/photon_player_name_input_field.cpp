#include "arena/photon_player_name_input_field.h"

#include "engine/storage/preferences.h"
#include "kits/services.h"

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
    kits::Services::Get().realtime().SetNickName(name);
}

void PhotonPlayerNameInputField::SetPlayerName(std::string_view value) {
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
