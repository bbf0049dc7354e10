/*
 * Holds the text of an input field and edits it from the keys of each frame. Typed and set text
 * pass one code point at a time through Accept, which judges each against the text built so far;
 * the result goes to Assign, which stores it, updates label and placeholder and may tell
 * listeners. Selection starts the focus, and EndEdit ends it once, whichever of Return,
 * deselection or disabling comes first.
 */
#include "engine/ui/ui_input_field.h"

#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// Decodes the code point at `i` and advances; false for a byte that starts no valid sequence.
bool NextCodePoint(std::string_view s, size_t& i, uint32_t* cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    // The top bits of the first byte give the length: 0xC3 starts with 110, so two bytes. A
    // continuation byte gives 0, as it cannot start a sequence.
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
        ++i;
        return false;
    }
    uint32_t v = len == 1 ? b0 : len == 2 ? (b0 & 0x1Fu) : len == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
    // Each further byte adds six bits. For 0xC3 0xA9, 3 shifted by six is 0xC0, and 0x29 makes it
    // 0xE9.
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
        if ((b & 0xC0) != 0x80) {
            // Only the first byte is skipped, so the byte that broke the sequence is read again as
            // a possible start.
            ++i;
            return false;
        }
        v = (v << 6) | (b & 0x3Fu);
    }
    i += static_cast<size_t>(len);
    // Smallest value for each length, which refuses overlong forms: 0xC0 0x80 decodes to 0, below
    // 0x80. By now the index is past the whole sequence.
    static constexpr uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kMin[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    *cp = v;
    return true;
}

bool IsDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

size_t CodePointCount(std::string_view s) {
    size_t n = 0;
    uint32_t cp = 0;
    for (size_t i = 0; i < s.size();)
        if (NextCodePoint(s, i, &cp)) ++n;
    return n;
}

// Writes the shortest form and checks nothing, so the value must be a valid code point; the
// callers here pass what NextCodePoint decoded.
void AppendCodePoint(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Drops the continuation bytes at the end, then the byte that leads them. An empty string stays
// empty.
void RemoveLastCodePoint(std::string& s) {
    while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80)
        s.pop_back();
    if (!s.empty()) s.pop_back();
}

bool InputField::Accept(uint32_t c, const std::string& current) const {
    // Comes first, so a newline counts towards the limit as well.
    if (characterLimit > 0 && CodePointCount(current) >= static_cast<size_t>(characterLimit)) return false;
    if (c == '\n') return lineType == LineType::MultiLineNewline && contentType == ContentType::Standard;
    if (c < 0x20 || c == 0x7F) return false;  // control characters never enter a field
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password:
            return true;
        case ContentType::Alphanumeric:
            return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        case ContentType::IntegerNumber:
            // A minus is taken only at the front, so 5-3 is filtered to 53.
            return IsDigit(c) || (c == '-' && current.empty());
        case ContentType::DecimalNumber:
            return IsDigit(c) || (c == '-' && current.empty()) ||
                   (c == '.' && current.find('.') == std::string::npos);
    }
    return false;
}

std::string InputField::Filter(std::string_view value) const {
    std::string out;
    uint32_t cp = 0;
    // Accept sees what was kept so far, not the whole input: in a decimal field 1.2.3 becomes
    // 1.23.
    for (size_t i = 0; i < value.size();)
        if (NextCodePoint(value, i, &cp) && Accept(cp, out)) AppendCodePoint(out, cp);
    return out;
}

void InputField::Assign(std::string value, bool notify) {
    // Setting the same text again reaches no listener.
    if (value == text_) return;
    text_ = std::move(value);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::SetText(std::string_view value) {
    Assign(Filter(value), true);
}

void InputField::SetTextWithoutNotify(std::string_view value) {
    Assign(Filter(value), false);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get()) {
        t->richText = false;
        t->text = contentType == ContentType::Password ? std::string(CodePointCount(text_), '*') : text_;
    }
    if (Graphic* p = placeholder.get()) p->SetEnabled(text_.empty());
}

void InputField::ProcessKeys(const InputState& input) {
    if (!focused_ || readOnly || !IsInteractable()) return;
    // The keys edit a copy, so listeners hear at most one change per call.
    std::string s = text_;
    const std::string& typed = input.textThisFrame();
    uint32_t cp = 0;
    for (size_t i = 0; i < typed.size();)
        if (NextCodePoint(typed, i, &cp) && Accept(cp, s)) AppendCodePoint(s, cp);
    // Runs after the typed text, so it removes the last character typed in the same frame.
    if (input.keyDown(KeyCode::Backspace)) RemoveLastCodePoint(s);
    bool submit = false;
    if (input.keyDown(KeyCode::Return)) {
        if (lineType == LineType::MultiLineNewline) {
            if (Accept('\n', s)) s += '\n';
        } else {
            submit = true;
        }
    }
    // The text is stored before editing ends, so onEndEdit gets the final text and follows
    // onValueChanged.
    Assign(std::move(s), true);
    if (submit) DeactivateInputField();
}

void InputField::EndEdit() {
    if (!focused_) return;
    // Cleared before the listeners run, so a listener that ends editing again returns at the test
    // above.
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnSelect() {
    if (IsInteractable()) focused_ = true;
}

void InputField::OnDeselect() {
    EndEdit();
}

void InputField::DeactivateInputField() {
    EndEdit();
    // Editing has already ended, so a deselection that follows sends no second onEndEdit.
    if (isSelected()) UISystem::Get().SetSelected(nullptr);
}

void InputField::OnDisable() {
    EndEdit();
}

}  // namespace engine
