#pragma once
// Every client kit of the outside services, and the registry the game reaches them through.
#include "kits/advertising.h"
#include "kits/callback.h"
#include "kits/dispatcher.h"
#include "kits/games_service.h"
#include "kits/local_notifications.h"
#include "kits/push_analytics.h"
#include "kits/rate_prompt.h"
#include "kits/services.h"
#include "kits/share_sheet.h"
#include "kits/social_network.h"
