// The logger of the platform layers (window, GPU, toolkit). The program's own
// code writes no log records.
#pragma once

namespace platform {

// Reads PAGERA_LOG ("error" when unset; "warn", "info", "debug" or "verbose")
// and routes the platform layers' records to standard error.
void setup_logging();

}  // namespace platform
