#pragma once
// A nickname field: the name is kept in the plain store and is the service's nickname.
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/ui/ui_input_field.h"

class PhotonPlayerNameInputField : public engine::Component {
  public:
    static constexpr const char* playerNamePrefKey = "PlayerName";

    engine::Ref<engine::InputField> input;  // the component on the same object when not set

    // The typed value.
    std::string text() const;

    void Start() override;
    void SetPlayerName(std::string_view value);
    void InputName();
    void Close();
};

// The nickname field and its OK button in the top bar's name window (the field sits right under `window`,
// so that its closing closes the window).
void BuildNameField(engine::GameObject* window);
