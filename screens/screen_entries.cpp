#include "screens/screen_entries.h"

#include "foundation/player_data.h"
#include "foundation/sound_manager.h"
#include "kits/services.h"

void BoxInfoManager::Open(HeroControll*) {}
void BoxInfoManager::Open(std::string_view) {}
