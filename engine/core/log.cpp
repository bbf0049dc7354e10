/*
 * Sends each message to the current engine's sink when there is one, otherwise to standard error
 * with a prefix for warnings and errors.
 */
#include "engine/core/log.h"

#include <iostream>

#include "engine/core/engine.h"

namespace engine {

void Log::Write(LogLevel level, std::string_view message) {
    if (Engine* e = Engine::Current(); e && e->logSink()) {
        e->logSink()(level, message);
        return;
    }
    const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
    std::cerr << prefix << message << '\n';
}

}  // namespace engine
