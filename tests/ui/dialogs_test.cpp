// Starting programs from an argument vector, and the file chooser's arguments.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/spawn.h"
#include "temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

TEST(Spawn, ArgumentsReachTheProgramUntouchedByAShell) {
    // A shell would expand these; the program must see them as they are.
    auto done = platform::run_capture("printf", {"%s|%s", "$HOME; echo x", "*"});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done->exit_code, 0);
    EXPECT_EQ(done->out, "$HOME; echo x|*");

    auto failed = platform::run_capture("false", {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exit_code, 1);
}

TEST(Spawn, MissingProgramIsReportedNotStarted) {
    const std::string enoent = std::strerror(ENOENT);
    auto started = platform::start_detached("pagera-no-such-program", {"x"});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), enoent);
    auto ran = platform::run_capture("pagera-no-such-program", {});
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), enoent);
    EXPECT_TRUE(platform::start_detached("true", {}));
}

TEST(Zenity, ChooserArguments) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(ui::zenity_args({"Pagera", {"pgr"}}, std::nullopt),
              (Args{"--file-selection", "--file-filter=Pagera | *.pgr"}));
    EXPECT_EQ(ui::zenity_args({"Text", {"txt", "text"}}, std::nullopt),
              (Args{"--file-selection", "--file-filter=Text | *.txt *.text"}));
    EXPECT_EQ(ui::zenity_args({"PDF", {"pdf"}}, "report.pdf"),
              (Args{"--file-selection", "--save", "--confirm-overwrite", "--filename=report.pdf",
                    "--file-filter=PDF | *.pdf"}));
}

// A stand-in for zenity on PATH: it records its arguments and answers as told.
class FakeZenity {
public:
    FakeZenity() {
        if (const char* p = std::getenv("PATH")) old_path_ = p;
        const auto script = dir_.path() / "zenity";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_ZENITY_ARGS\"\n"
                                 "[ -n \"$FAKE_ZENITY_OUT\" ] || exit 1\nprintf '%s\\n' \"$FAKE_ZENITY_OUT\"\n";
        ::chmod(script.c_str(), 0755);
        setenv("PATH", (dir_.path().native() + ":" + old_path_).c_str(), 1);
        setenv("FAKE_ZENITY_ARGS", (dir_.path() / "args").c_str(), 1);
    }
    ~FakeZenity() {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("FAKE_ZENITY_ARGS");
        unsetenv("FAKE_ZENITY_OUT");
    }
    void answer(const char* path) {
        if (path) setenv("FAKE_ZENITY_OUT", path, 1);
        else unsetenv("FAKE_ZENITY_OUT");
    }
    std::string args() const {
        std::ifstream f(dir_.path() / "args");
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }

private:
    test_files::TempDir dir_;
    std::string old_path_;
};

TEST(SystemDialogs, FileChoosersThroughZenity) {
    FakeZenity zenity;
    ui::SystemDialogs dialogs;
    zenity.answer("/home/u/My Book.pgr");
    EXPECT_EQ(dialogs.open_file({"Pagera", {"pgr"}}), std::filesystem::path("/home/u/My Book.pgr"));
    EXPECT_EQ(zenity.args(), "--file-selection\n--file-filter=Pagera | *.pgr\n");
    EXPECT_EQ(dialogs.save_file({"PDF", {"pdf"}}, "report.pdf"), std::filesystem::path("/home/u/My Book.pgr"));
    EXPECT_NE(zenity.args().find("--filename=report.pdf\n"), std::string::npos);
    zenity.answer(nullptr);  // cancelled
    EXPECT_EQ(dialogs.open_file({"Pagera", {"pgr"}}), std::nullopt);
    EXPECT_EQ(dialogs.save_file({"Pagera", {"pgr"}}, "document.pgr"), std::nullopt);
}

}  // namespace
