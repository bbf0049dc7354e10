#pragma once
// A text field: selected by a press, it takes the typed text (Input::inputString()), Backspace and
// Return while selected. The caret stays at the end. Limits and content rules apply to typed and set
// text alike; a password shows as asterisks.
#include <string>

#include "engine/core/input.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_graphics.h"

namespace engine {

class InputField : public Selectable {
  public:
    enum class ContentType { Standard, Alphanumeric, IntegerNumber, DecimalNumber, Password };
    enum class LineType { SingleLine, MultiLineSubmit, MultiLineNewline };

    Ref<Text> textComponent;   // shows the text; its colour tags are off, typed text is never markup
    Ref<Graphic> placeholder;  // shown while the text is empty
    int characterLimit = 0;    // characters (code points); 0: none
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    UIEvent<const std::string&> onValueChanged;
    // When editing ends: Return on a submitting field, deselection, DeactivateInputField.
    UIEvent<const std::string&> onEndEdit;

    const std::string& text() const { return text_; }
    // Keeps what the limit and the content rules allow; listeners hear a change.
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    bool isFocused() const { return focused_; }
    void ActivateInputField() { Select(); }
    void DeactivateInputField();

    // Called by the UI system each frame while this field is selected.
    void ProcessKeys(const InputState& input);

    void OnSelect() override;
    void OnDeselect() override;
    void Awake() override { UpdateLabel(); }
    void OnDisable() override;

  private:
    bool Accept(uint32_t codePoint, const std::string& current) const;
    std::string Filter(std::string_view value) const;
    void Assign(std::string value, bool notify);
    void EndEdit();
    void UpdateLabel();

    std::string text_;
    bool focused_ = false;
};

// UTF-8 helpers the field uses; invalid bytes are skipped.
size_t CodePointCount(std::string_view s);
void AppendCodePoint(std::string& s, uint32_t cp);
void RemoveLastCodePoint(std::string& s);

}  // namespace engine
