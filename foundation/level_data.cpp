#include "foundation/level_data.h"

#include "engine/storage/preferences.h"
#include "foundation/content.h"
#include "foundation/device.h"
#include "foundation/extension_methods.h"

const LevelDBData* LevelData::Find(int level) const {
    if (static_cast<long long>(db.dataArray.size()) < level) return nullptr;
    for (const LevelDBData& row : db.dataArray)
        if (row.level == level) return &row;
    return nullptr;
}

const LevelDBData* LevelData::FindByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= db.dataArray.size()) return nullptr;
    return &db.dataArray[static_cast<size_t>(index)];
}

const LevelDBData* LevelData::FindByTrophy(std::string_view trophy) const {
    for (const LevelDBData& row : db.dataArray)
        if (row.trophy == trophy) return &row;
    return nullptr;
}

engine::SystemLanguage SettingData::GetLanguage() const {
    std::string saved =
        engine::Prefs::Encrypted().GetString("Language", engine::SystemLanguageName(Device::Language()));
    return ExtensionMethods::ToEnum<engine::SystemLanguage>(saved);
}

void LoadLevelData(engine::Engine& e) {
    auto table = ReadContentRecord<LevelDB>("levels.json");
    if (table.dataArray.empty()) ThrowContentError("levels.json", "has no rows in \"dataArray\"");
    e.data().Emplace<LevelData>(std::move(table));
    e.data().Emplace<SettingData>();
}
