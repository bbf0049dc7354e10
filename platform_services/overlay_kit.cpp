/*
 * Builds the overlay's UI in layers: Box creates a placed rectangle, Fill stretches one over its
 * parent, and the Add functions put components on an object the caller supplies, composing
 * buttons, input fields and lists from the simpler pieces. RowStack then keeps a list's rows
 * placed on each late update. The picture functions read local sprite folders once per engine and
 * start web downloads after checking address and host.
 */
#include "platform_services/overlay_kit.h"

#include <algorithm>
#include <fstream>
#include <map>

#include "engine/core/log.h"
#include "engine/net/open_url.h"
#include "engine/render/png.h"
#include "foundation/engine_local.h"
#include "platform_services/vex_connector.h"

namespace HalvexSDK {

namespace {

struct KitState {
    // The transparent comparator allows a lookup by string_view. Map nodes stay put when others
    // are added, so the references SpritesInFolder returns outlive later insertions.
    std::map<std::string, std::vector<engine::Sprite>, std::less<>> folders;
};

}  // namespace

// ---------------------------------------------------------------- building

engine::GameObject* Box(std::string name, engine::GameObject* parent, engine::Vector2 anchorMin,
                        engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 position,
                        engine::Vector2 size) {
    engine::GameObject* go = engine::CreateUIObject(std::move(name), parent);
    engine::RectTransform* rt = engine::GetRectTransform(go);
    // The anchors decide how the size is read: where they are apart, the size is added to the
    // parent's extent between them, so a negative one means margins.
    rt->SetAnchors(anchorMin, anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(position);
    return go;
}

engine::GameObject* Fill(std::string name, engine::GameObject* parent, float inset) {
    // The inset counts twice because it is taken from both edges: in a parent 400 wide, an inset
    // of 10 leaves 380.
    return Box(std::move(name), parent, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-2 * inset, -2 * inset});
}

engine::Image* AddImage(engine::GameObject* go, engine::Color color, std::string sprite) {
    auto* image = go->AddComponent<engine::Image>();
    image->color = color;
    if (!sprite.empty()) image->sprite = engine::Sprite(std::move(sprite));
    return image;
}

engine::Text* AddText(engine::GameObject* go, std::string text, int fontSize, engine::TextAlign align,
                      engine::Color color, bool markup) {
    auto* t = go->AddComponent<engine::Text>();
    t->text = std::move(text);
    t->fontSize = fontSize;
    t->alignment = align;
    t->color = color;
    t->richText = markup;
    // A text lying over a button or a field must not catch the press meant for it.
    t->raycastTarget = false;
    return t;
}

engine::Button* AddButton(engine::GameObject* go, engine::Color color, std::string label, int fontSize,
                          engine::Color labelColor) {
    engine::Image* image = AddImage(go, color);
    auto* button = go->AddComponent<engine::Button>();
    button->targetGraphic = image;
    // Without a label no text object is made, so a caller that needs to keep the text can add its
    // own. Labels are read as markup, so text written by players does not belong here.
    if (!label.empty())
        AddText(Fill("Text", go), std::move(label), fontSize, engine::TextAlign::MiddleCenter, labelColor,
                true);
    return button;
}

engine::InputField* AddInputField(engine::GameObject* go, engine::Color background, std::string placeholder,
                                  int fontSize, engine::Color textColor) {
    // This image is what a press on the field hits, as both texts below ignore raycasts.
    AddImage(go, background);
    auto* field = go->AddComponent<engine::InputField>();
    engine::Text* text =
        AddText(Fill("Text", go, 10), "", fontSize, engine::TextAlign::MiddleLeft, textColor);
    engine::Color dim = textColor;
    // Scales the alpha instead of setting it, so a text colour that is already half transparent
    // gives a hint of 0.225.
    dim.a *= 0.45f;
    engine::Text* hint = AddText(Fill("Placeholder", go, 10), std::move(placeholder), fontSize,
                                 engine::TextAlign::MiddleLeft, dim);
    field->textComponent = text;
    field->placeholder = hint;
    return field;
}

engine::ScrollRect* AddVerticalList(engine::GameObject* go, float spacing, float padding) {
    // The viewport clips by its rect; an invisible image makes the whole list take drags, gaps included.
    engine::GameObject* viewport = Fill("Viewport", go);
    AddImage(viewport, engine::Color(0, 0, 0, 0));
    // As wide as the viewport and of no height at first; RowStack gives it its height from the
    // rows, and that height sets how far the list scrolls.
    engine::GameObject* content = Box("Content", viewport, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 0});
    auto* stack = content->AddComponent<RowStack>();
    stack->spacing = spacing;
    stack->padding = padding;
    auto* scroll = go->AddComponent<engine::ScrollRect>();
    scroll->viewport = engine::GetRectTransform(viewport);
    scroll->content = engine::GetRectTransform(content);
    scroll->horizontal = false;
    scroll->vertical = true;
    return scroll;
}

void RowStack::Layout() {
    engine::RectTransform* self = engine::GetRectTransform(gameObject());
    if (!self) return;
    // With a padding of 12 and a spacing of 8, rows of 95 and 115 get their tops at -12 and -115,
    // and the stack becomes 242 high. Without rows it is twice the padding.
    float y = padding;
    bool any = false;
    for (engine::Transform* child : self->children()) {
        engine::GameObject* go = child->gameObject();
        // A row about to be destroyed is still among the children, but must not leave a gap.
        if (!go->activeSelf() || go->IsDestroying()) continue;
        auto* rt = dynamic_cast<engine::RectTransform*>(child);
        if (!rt) continue;
        if (any) y += spacing;
        const engine::Vector2 at{rt->anchoredPosition().x, -y};
        // Written only on a change, as this runs each frame.
        if (rt->anchoredPosition() != at) rt->SetAnchoredPosition(at);
        // A row scaled to half its height takes up half the room, so rows can close up while they
        // shrink.
        y += rt->rect().height * child->localScale().y;
        any = true;
    }
    const float height = y + padding;
    if (self->sizeDelta().y != height) self->SetSizeDelta({self->sizeDelta().x, height});
}

// ---------------------------------------------------------------- texts

int Utf16Length(std::string_view s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation bytes
        // Lead bytes are counted and the rest skipped: F0 9F 98 80 adds 2 for its first byte and
        // nothing for the other three. The text is taken to be valid UTF-8.
        n += c >= 0xF0 ? 2 : 1;            // four-byte sequences are surrogate pairs
    }
    return n;
}

int LineCount(std::string_view text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::string TwoDigits(long long n) {
    const bool negative = n < 0;
    // Negated as unsigned because the smallest long long has no positive counterpart. For -5, m is
    // 5, the digits become "05" and the result is "-05".
    const unsigned long long m = negative ? 0ULL - static_cast<unsigned long long>(n) : n;
    std::string digits = std::to_string(m);
    if (digits.size() < 2) digits.insert(0, "0");
    return negative ? "-" + digits : digits;
}

// ---------------------------------------------------------------- pictures

const std::vector<engine::Sprite>& SpritesInFolder(std::string_view folder) {
    auto& folders = PerEngine<KitState>().folders;
    // A folder that is missing or has no pictures is kept as an empty list too, so files added
    // later in the run are not seen.
    if (auto it = folders.find(folder); it != folders.end()) return it->second;
    std::vector<engine::Sprite> sprites;
    const std::filesystem::path dir = engine::Engine::Get().config().contentDir / "sprites" / folder;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    // The error_code forms end the loop on a missing or unreadable folder where the others would
    // throw.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".png") files.push_back(it->path());
    // Directory order is unspecified; sorting gives the same list on every machine.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        // A PNG declares its size at its start, so the picture itself is not decoded. A shorter
        // file passes just the bytes it has.
        char head[64] = {};
        in.read(head, sizeof head);
        int w = 0, h = 0;
        const auto* bytes = reinterpret_cast<const uint8_t*>(head);
        if (!engine::ReadPngSize({bytes, static_cast<size_t>(in.gcount())}, &w, &h)) {
            engine::Log::Warning("sprites: " + file.string() + " is not a PNG; left out");
            continue;
        }
        sprites.emplace_back(std::string(folder) + "/" + file.stem().string(),
                             engine::Vector2{static_cast<float>(w), static_cast<float>(h)});
    }
    return folders.emplace(std::string(folder), std::move(sprites)).first->second;
}

std::string_view SpriteShortName(const engine::Sprite& sprite) {
    std::string_view name = sprite.name;
    const size_t slash = name.rfind('/');
    // The result points into the sprite's name, so it must not outlive the sprite.
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::shared_ptr<engine::HttpRequest> FetchPicture(std::string_view url) {
    // An address of the wrong kind is dropped silently, while a refused host is logged; the caller
    // gets null for both.
    if (!engine::IsOpenableUrl(url)) return nullptr;
    if (!VexConnector::Instance()->MayFetchPictureFrom(url)) {
        engine::Log::Warning("platform services: no picture from " + std::string(url) +
                             ": its host is not one of the picture hosts");
        return nullptr;
    }
    engine::HttpOptions options;
    options.maxBodyBytes = kPictureMaxBytes;
    options.maxPictureSide = kPictureMaxSide;
    options.followRedirects = false;  // a picture host cannot send the download on to another host
    return engine::Engine::Get().System<engine::HttpClient>().GetPicture(url, options);
}

// ---------------------------------------------------------------- links

void OpenURL(std::string_view url) {
    // A failure ends in the log; the caller is not told.
    if (engine::Status s = engine::Engine::Get().System<engine::Browser>().Open(url); !s)
        engine::Log::Warning("platform services: cannot open \"" + std::string(url) + "\": " + s.message());
}

void SetURLOpener(std::function<void(const std::string&)> opener) {
    engine::Engine::Get().System<engine::Browser>().SetOpener(std::move(opener));
}

}  // namespace HalvexSDK
