// The project PAGERA_OPEN names, read and made ready (its pages and their undo baselines) on a
// worker while the window is made, and installed before the first frame: a long book then opens
// in the time the window takes to appear.
#pragma once

#include <memory>

namespace text {
class FontLibrary;
}

namespace app {

class App;

class StartOpen {
public:
    // Starts reading the file; nothing when `path` is null (an empty one fails as any other).
    StartOpen(const char* path, const text::FontLibrary& fonts);
    ~StartOpen();
    StartOpen(const StartOpen&) = delete;
    StartOpen& operator=(const StartOpen&) = delete;

    // Installs the project read into the app and leaves the start screen, waiting for the worker
    // when it is not done; false when nothing was pending (no path, or installed already).
    bool finish(App& app);

private:
    struct Read;
    std::unique_ptr<Read> read_;
};

}  // namespace app
