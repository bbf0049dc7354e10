#pragma once
// The UI model: canvases, rect transforms, images and texts, buttons, input fields, drop-downs, scroll
// views, the recycling list view, pointer events, tweens and the text dump.
#include "engine/animation/sprite.h"
#include "engine/ui/tween.h"
#include "engine/ui/ui_button.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_dropdown.h"
#include "engine/ui/ui_dump.h"
#include "engine/ui/ui_events.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_input_field.h"
#include "engine/ui/ui_list_view.h"
#include "engine/ui/ui_rect_transform.h"
#include "engine/ui/ui_scroll.h"
#include "engine/ui/ui_system.h"
