/*
 * Reads each file of a request into memory and keeps the request with those bytes as one record,
 * in the order the shares were made.
 */
#include "kits/share_sheet.h"

#include <system_error>

#include "engine/storage/app_folders.h"

namespace kits {

engine::Status LocalShareSheet::Share(const ShareRequest& request) {
    Shared item{request, {}};
    for (const std::filesystem::path& file : request.files) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            return engine::Error{"share sheet: " + file.string() + " is not a file"};
        auto bytes = engine::ReadFile(file);
        if (!bytes) return engine::Error{"share sheet: " + bytes.error().message};
        item.files.push_back(std::move(*bytes));
    }
    // Stored last, so an unreadable file adds nothing to shared_.
    shared_.push_back(std::move(item));
    return engine::Status::Ok();
}

}  // namespace kits
