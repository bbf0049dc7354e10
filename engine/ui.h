#pragma once
// The UI model: canvases, rect transforms, images and texts, buttons, input fields, drop-downs, scroll
// views, the recycling list view, pointer events, tweens and the text dump.
#include "engine/sprite.h"
#include "engine/tween.h"
#include "engine/ui_button.h"
#include "engine/ui_canvas.h"
#include "engine/ui_dropdown.h"
#include "engine/ui_dump.h"
#include "engine/ui_events.h"
#include "engine/ui_graphics.h"
#include "engine/ui_input_field.h"
#include "engine/ui_list_view.h"
#include "engine/ui_rect_transform.h"
#include "engine/ui_scroll.h"
#include "engine/ui_system.h"
