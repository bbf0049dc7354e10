#include "screens/screens.h"

#include "screens/box_data.h"

void RegisterScreens(engine::Engine& e) {
    // The box table's rows arrive with the box screens; until then the table is empty.
    e.RegisterDataLoader([](engine::Engine& engine) { engine.data().Emplace<BoxData>(); });
}
