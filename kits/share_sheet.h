#pragma once
// The system's share sheet: files with a subject and a text, handed to whatever app the player picks.
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/bytes.h"
#include "engine/core/result.h"

namespace kits {

struct ShareRequest {
    std::vector<std::filesystem::path> files;
    std::string subject;
    std::string text;
    std::string mimeType;  // empty: decided from the files
};

class ShareSheet {
  public:
    virtual ~ShareSheet() = default;
    // An error when a file cannot be read; nothing is shared then.
    virtual engine::Status Share(const ShareRequest& request) = 0;
};

// ---------------------------------------------------------------- in-process implementation

// Keeps each request with the files' bytes as they were when shared (a later share may overwrite a file).
class LocalShareSheet final : public ShareSheet {
  public:
    struct Shared {
        ShareRequest request;
        std::vector<engine::Bytes> files;
    };

    engine::Status Share(const ShareRequest& request) override;

    const std::vector<Shared>& shared() const { return shared_; }

  private:
    std::vector<Shared> shared_;
};

}  // namespace kits
