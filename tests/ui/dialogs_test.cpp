// Starting programs from an argument vector, and the file chooser's arguments.
#include "ui/files/dialogs.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/spawn.h"
#include "temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Runs ordinary command-line programs through platform::run_capture and platform::start_detached
// and checks the exit code, the collected output and the error text that come back. The chooser
// tests first compare the argument vector from ui::zenity_args, then let ui::SystemDialogs start a
// shell script found through PATH, which reports its arguments in a file and takes its answer from
// an environment variable. PATH and signal actions belong to the whole process, so the tests that
// change them save the old value and restore it themselves.
TEST(Spawn, ArgumentsReachTheProgramUntouchedByAShell) {
    // A shell would expand these; the program must see them as they are.
    auto done = platform::run_capture("printf", {"%s|%s", "$HOME; echo x", "*"});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done->exit_code, 0);
    EXPECT_EQ(done->out, "$HOME; echo x|*");

    // A non-zero exit is still a completed run: the result holds a value and the 1 stands in
    // exit_code, so a caller has to look at both.
    auto failed = platform::run_capture("false", {});
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->exit_code, 1);
}

TEST(Spawn, MissingProgramIsReportedNotStarted) {
    // Taking the text from strerror keeps the comparison independent of how the C library words
    // it.
    const std::string enoent = std::strerror(ENOENT);
    auto started = platform::start_detached("pagera-no-such-program", {"x"});
    ASSERT_FALSE(started);
    EXPECT_EQ(started.error(), enoent);
    auto ran = platform::run_capture("pagera-no-such-program", {});
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error(), enoent);
    // Shows that a program that exists does start; without it, a start_detached that failed every
    // time would pass the checks above.
    EXPECT_TRUE(platform::start_detached("true", {}));
}

TEST(Spawn, InputIsFedAndOutputCollectedWhole) {
    // More than a pipe holds in both directions: feeding and reading must go together.
    std::vector<std::uint8_t> in(3 << 20);
    // The i / 251 term keeps the bytes from repeating every 256: i = 0 gives 0, while i = 256
    // gives 1792 + 1, which is 1 as a byte. A lost or swapped block therefore shows.
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = std::uint8_t(i * 7 + i / 251);
    auto done = platform::run_capture("cat", {}, {.in = in});
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done->exit_code, 0);
    // The sizes must match before std::equal runs, because it walks the length of the input over
    // the output with no bound of its own.
    ASSERT_EQ(done->out.size(), in.size());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), reinterpret_cast<const std::uint8_t*>(done->out.data())));

    // A program that reads nothing of it ends normally and does not end the editor.
    auto ignored = platform::run_capture("true", {}, {.in = in});
    // The pipe loses its reader while up to 3 MiB are still unwritten; that failed write must not
    // turn the run into an error.
    ASSERT_TRUE(ignored) << ignored.error();
    EXPECT_EQ(ignored->exit_code, 0);
}

TEST(Spawn, TimeoutAndOutputCapStopTheProgram) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<std::string> args;
        platform::RunOptions options;
        // Whether run_capture returns a value at all; the exit code is not compared.
        bool ok;
    };
    using std::chrono::milliseconds;
    // The cap is inclusive: with max_bytes = 5, "12345" passes and "123456" fails. The shell case
    // shows that the end of the output is not the end of the program, so the timeout has to cover
    // the wait for its exit too.
    const Case cases[] = {
        {"endless output", "yes", {}, {.max_bytes = 100000}, false},
        {"output at the cap", "printf", {"12345"}, {.max_bytes = 5}, true},
        {"output past the cap", "printf", {"123456"}, {.max_bytes = 5}, false},
        {"sleeps past the timeout", "sleep", {"30"}, {.timeout = milliseconds(200)}, false},
        {"closes its output, then sleeps", "sh", {"-c", "exec >&-; exec sleep 30"}, {.timeout = milliseconds(200)}, false},
        {"sleeps past it with output dropped", "sleep", {"30"}, {.drop_out = true, .timeout = milliseconds(200)},
         false},
        {"done in time", "printf", {"ok"}, {.timeout = milliseconds(20000)}, true},
    };
    for (const Case& c : cases) {
        auto done = platform::run_capture(c.program, c.args, c.options);
        EXPECT_EQ(done.has_value(), c.ok) << c.name;
    }
}

TEST(Spawn, ChildrenStartWithTheDefaultBrokenPipeAction) {
    // The clipboard and the print code run while the editor may ignore SIGPIPE; the programs
    // they start must not inherit that.
    const auto old = ::signal(SIGPIPE, SIG_IGN);
    // /proc/self is the process that reads it, so cat prints the signal state it was itself
    // started with. An ignored signal stays ignored across exec unless it is reset first.
    auto done = platform::run_capture("cat", {"/proc/self/status"});
    ::signal(SIGPIPE, old);
    ASSERT_TRUE(done) << done.error();
    const auto at = done->out.find("SigIgn:");
    ASSERT_NE(at, std::string::npos);
    // "SigIgn:" is 7 characters long and is followed by a hexadecimal mask in which signal n has
    // bit n - 1. SIGPIPE is 13 on Linux, hence bit 12, or 0x1000.
    const unsigned long long ignored = std::stoull(done->out.substr(at + 7), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << done->out.substr(at, 30);
}

TEST(Zenity, ChooserArguments) {
    using Args = std::vector<std::string>;
    // Without a suggested name the arguments ask for an existing file; with one, as in the PDF
    // case, they ask for a save with an overwrite question.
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
    // The script's directory goes in front of the old PATH, so it is found before an installed
    // zenity.
    FakeZenity() {
        if (const char* p = std::getenv("PATH")) old_path_ = p;
        const auto script = dir_.path() / "zenity";
        // The script writes one argument per line, then exits with 1 and prints nothing when
        // FAKE_ZENITY_OUT is unset or empty, which plays a cancel. The stream is a temporary and
        // closes at the end of this statement, so the script is complete before it is run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$FAKE_ZENITY_ARGS\"\n"
                                 "[ -n \"$FAKE_ZENITY_OUT\" ] || exit 1\nprintf '%s\\n' \"$FAKE_ZENITY_OUT\"\n";
        ::chmod(script.c_str(), 0755);
        setenv("PATH", (dir_.path().native() + ":" + old_path_).c_str(), 1);
        setenv("FAKE_ZENITY_ARGS", (dir_.path() / "args").c_str(), 1);
    }
    // The environment is restored in the body, before the members go and the directory with them.
    ~FakeZenity() {
        setenv("PATH", old_path_.c_str(), 1);
        unsetenv("FAKE_ZENITY_ARGS");
        unsetenv("FAKE_ZENITY_OUT");
    }
    // The answer holds for all later choosers until it is changed; nullptr means cancel.
    void answer(const char* path) {
        if (path) setenv("FAKE_ZENITY_OUT", path, 1);
        else unsetenv("FAKE_ZENITY_OUT");
    }
    // The script truncates the file on each run, so this returns the arguments of the latest
    // chooser alone.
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
    // The script ends its answer with a line break, which must be gone from the path while the
    // space inside it stays.
    EXPECT_EQ(dialogs.open_file({"Pagera", {"pgr"}}), std::filesystem::path("/home/u/My Book.pgr"));
    EXPECT_EQ(zenity.args(), "--file-selection\n--file-filter=Pagera | *.pgr\n");
    EXPECT_EQ(dialogs.save_file({"PDF", {"pdf"}}, "report.pdf"), std::filesystem::path("/home/u/My Book.pgr"));
    EXPECT_NE(zenity.args().find("--filename=report.pdf\n"), std::string::npos);
    zenity.answer(nullptr);  // cancelled
    EXPECT_EQ(dialogs.open_file({"Pagera", {"pgr"}}), std::nullopt);
    EXPECT_EQ(dialogs.save_file({"Pagera", {"pgr"}}, "document.pgr"), std::nullopt);
    EXPECT_FALSE(dialogs.failure);  // a cancel is no failure
}

// Without zenity the chooser cannot be shown: one line on standard error, kept for the file
// action to show.
TEST(SystemDialogs, AChooserThatCannotStartLeavesItsLine) {
    // An empty directory as the whole of PATH leaves no zenity to be found, even where one is
    // installed.
    test_files::TempDir empty;
    std::string old_path;
    if (const char* p = std::getenv("PATH")) old_path = p;
    setenv("PATH", empty.path().c_str(), 1);
    ui::SystemDialogs dialogs;
    testing::internal::CaptureStderr();
    const auto chosen = dialogs.save_file({"PDF", {"pdf"}}, "report.pdf");
    const std::string err = testing::internal::GetCapturedStderr();
    // PATH goes back before the checks, because a failing ASSERT_TRUE returns from the test at
    // once.
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(chosen, std::nullopt);
    ASSERT_TRUE(dialogs.failure);
    EXPECT_TRUE(dialogs.failure->starts_with("File dialog failed: zenity: ")) << *dialogs.failure;
    // Equality, not a search, shows that the line was printed once and nothing else with it.
    EXPECT_EQ(err, *dialogs.failure + "\n");
}

}  // namespace
