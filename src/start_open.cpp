#include "start_open.h"

#include "app.h"
#include "file/file_io.h"
#include "ui/files/project_install.h"

#include <expected>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

namespace app {

// The worker's result, with the font substitutions its reading logged (the log is the reading
// thread's own, which no pass would ever take).
struct StartOpen::Read {
    struct Result {
        std::expected<ui::ReadyProject, std::string> project;
        std::vector<std::pair<std::string, std::string>> substitutions;
    };
    std::filesystem::path path;
    std::future<Result> result;
};

StartOpen::StartOpen(const char* path, const text::FontLibrary& fonts) {
    if (!path) return;
    read_ = std::make_unique<Read>();
    read_->path = path;
    read_->result = std::async(std::launch::async, [&fonts, file = read_->path] {
        // Nothing is edited as a master at start: the notes are composed here too.
        Read::Result r{ui::ready_project(file_io::open_file(file, fonts), true), {}};
        r.substitutions = text::take_font_substitutions();
        return r;
    });
}

StartOpen::~StartOpen() = default;

bool StartOpen::finish(App& app) {
    if (!read_) return false;
    Read::Result r = read_->result.get();
    const std::filesystem::path path = std::move(read_->path);
    read_.reset();
    if (!r.substitutions.empty()) app.shell.font_substitutions = std::move(r.substitutions);
    if (ui::install_document(std::move(r.project), path, app.pages, app.current, app.layout, app.shell))
        app.shell.show_start = false;
    return true;
}

}  // namespace app
