#pragma once
// Small pieces the overlay's windows share: building UI objects, the row stack of its lists, text
// measures, sprites of a folder of data/sprites, pictures fetched from the web, and opening links.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/http.h"
#include "engine/ui/ui.h"

namespace HalvexSDK {

// ---- building ----

// A UI object under `parent` with its anchors, pivot, anchored position and size.
engine::GameObject* Box(std::string name, engine::GameObject* parent, engine::Vector2 anchorMin,
                        engine::Vector2 anchorMax, engine::Vector2 pivot, engine::Vector2 position,
                        engine::Vector2 size);
// Covers its parent, `inset` pixels in from each edge.
engine::GameObject* Fill(std::string name, engine::GameObject* parent, float inset = 0);
// A flat colour (no sprite), or a sprite tinted by `color`.
engine::Image* AddImage(engine::GameObject* go, engine::Color color, std::string sprite = {});
// Texts that players or the server wrote go with `markup` off: their tags are shown as written.
engine::Text* AddText(engine::GameObject* go, std::string text, int fontSize, engine::TextAlign align,
                      engine::Color color, bool markup = false);
// A button on an image, with a label covering it.
engine::Button* AddButton(engine::GameObject* go, engine::Color color, std::string label, int fontSize,
                          engine::Color labelColor);
// An input field on a flat background, its text and placeholder inset by 10 pixels.
engine::InputField* AddInputField(engine::GameObject* go, engine::Color background, std::string placeholder,
                                  int fontSize, engine::Color textColor);
// A vertical scroll view filling `go`: a clipping viewport and a content pinned to its top, laid out by a
// RowStack.
engine::ScrollRect* AddVerticalList(engine::GameObject* go, float spacing, float padding);

// Lays its active children out from its top in sibling order, each at its own height, `spacing` apart
// inside the padding, and sizes itself to hold them all. Children are expected to hang from their top
// (pivot and anchors at the top).
class RowStack : public engine::Component {
  public:
    float spacing = 8.0f;
    float padding = 8.0f;
    void LateUpdate() override { Layout(); }
    void Layout();
};

// ---- texts ----

// Length in UTF-16 code units, as the row sizes count it.
int Utf16Length(std::string_view utf8);
// Lines split at line feeds: one more than the line feeds.
int LineCount(std::string_view text);
// The text with its zero-padded two-digit number, "7" -> "07"; negatives keep their sign.
std::string TwoDigits(long long n);

// ---- pictures ----

// The sprites of a folder below data/sprites, each named by its path there ("HalvexSDKFlags/flags/kr")
// with the size its PNG declares, in file-name order; read once per engine and kept.
const std::vector<engine::Sprite>& SpritesInFolder(std::string_view folder);
// A sprite's own name: its last path part.
std::string_view SpriteShortName(const engine::Sprite& sprite);

// Pictures come only from http and https addresses, as PNGs of at most 1 MiB and 1024 x 1024 pixels.
inline constexpr size_t kPictureMaxBytes = 1024 * 1024;
inline constexpr int kPictureMaxSide = 1024;
// The download of a picture, or null (nothing is sent) for an address that is not http(s) or whose host is
// not one the pictures may come from (VexConnector::MayFetchPictureFrom).
std::shared_ptr<engine::HttpRequest> FetchPicture(std::string_view url);

// ---- links ----

// Opens an http(s) address in the desktop's browser; anything else is refused and logged. Tests replace the
// opener of their engine.
void OpenURL(std::string_view url);
void SetURLOpener(std::function<void(const std::string&)> opener);

}  // namespace HalvexSDK
