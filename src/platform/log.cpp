/*
 * Sends SDL's log records to standard error: setup_logging takes one threshold from the
 * environment for all of SDL's log categories, then installs the function that SDL calls with each
 * record that passes it.
 */
#include "platform/log.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

// The words match exactly and in lower case only, so "INFO" or an unknown word gives the same
// threshold as no variable at all: errors and critical records.
SDL_LogPriority priority_from_env() {
    const char* v = std::getenv("PAGERA_LOG");
    if (!v) return SDL_LOG_PRIORITY_ERROR;
    const std::string_view s = v;
    if (s == "verbose" || s == "trace") return SDL_LOG_PRIORITY_VERBOSE;
    if (s == "debug") return SDL_LOG_PRIORITY_DEBUG;
    if (s == "info") return SDL_LOG_PRIORITY_INFO;
    if (s == "warn" || s == "warning") return SDL_LOG_PRIORITY_WARN;
    if (s == "off") return SDL_LOG_PRIORITY_CRITICAL;
    return SDL_LOG_PRIORITY_ERROR;
}

const char* priority_name(SDL_LogPriority p) {
    switch (p) {
        case SDL_LOG_PRIORITY_VERBOSE: return "VERBOSE";
        case SDL_LOG_PRIORITY_DEBUG: return "DEBUG";
        case SDL_LOG_PRIORITY_INFO: return "INFO";
        case SDL_LOG_PRIORITY_WARN: return "WARN";
        case SDL_LOG_PRIORITY_ERROR: return "ERROR";
        case SDL_LOG_PRIORITY_CRITICAL: return "CRITICAL";
        default: return "LOG";
    }
}

void write_record(void*, int, SDL_LogPriority priority, const char* message) {
    std::fprintf(stderr, "[%s pagera] %s\n", priority_name(priority), message);
}

}  // namespace

void setup_logging() {
    SDL_LogSetAllPriority(priority_from_env());
    SDL_LogSetOutputFunction(write_record, nullptr);
}

}  // namespace platform
