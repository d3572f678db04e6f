// Starting programs from an argument vector, and the file chooser's arguments.
#include "ui/dialogs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "platform/spawn.h"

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

}  // namespace
