// The update check: version comparison, the manifest's fields, a fake `curl` on PATH run by the
// check's thread, the window's contents by state, and the About window's address.
#include "ui/windows/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "temp_dir.h"
#include "ui/headless_ui.h"

namespace {

using ui::UpdateCheck;

// Checks the update check from its plain helpers up to its thread. Version comparison, field
// reading and window text run from tables. fetch_update then runs against a shell script named
// curl placed first on PATH, and start_update_check runs the same fetch in the background and
// writes into shell.update. That value is shared with the thread, so tests touch it under its
// mutex and wait by polling. PATH belongs to the whole process, so a FakeCurl must live until the
// fetch using it has ended. The expected texts take 0.2.3 as the running version.
TEST(UpdateCheck, VersionsCompareByNumericParts) {
    struct Case {
        const char* candidate;
        bool newer;
    } cases[] = {
        {"0.2.10", true}, {"0.3", true},    {"1.0-beta", true},  {"0.2.4", true},  {"+0.2.4", true},
        {"0.2.3", false}, {"0.2.3.0", false}, {" 0.2.3 ", false}, {"0.2", false},   {"0.2.2", false},
        {"", false},      {"x.y.z", false},  {"0.2.-4", false},  {"0 . 2 . 5", true},
        {"0.2.99999999999999999999999", false},  // an overflowing part counts as 0
    };
    for (const Case& c : cases) EXPECT_EQ(ui::version_newer(c.candidate, "0.2.3"), c.newer) << c.candidate;
    // The wide space ends the third part, so the candidate reads 0, 2, 3, 1 and wins by its fourth
    // part.
    EXPECT_TRUE(ui::version_newer("0.2.3\u3000.1", "0.2.3"));  // Unicode white space is trimmed too
}

// The reader scans and does not parse JSON. With a number as the value, the next two quotes are
// those of the following key, so the result is "built"; an escaped quote ends the value early and
// leaves the backslash in it.
TEST(UpdateCheck, FieldsAreTakenBetweenTheNextTwoQuotes) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {R"({"version": "1.4.2"})", "1.4.2"},
        {R"({"version":"1.4.2"})", "1.4.2"},
        {R"({"version": 3, "built": "x"})", "built"},
        {R"({"version": "a\"b"})", "a\\"},
        {R"({"name": "v"})", std::nullopt},
        {R"({"version": )", std::nullopt},
        {R"({"version": "open)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::json_str_field(c.text, "version"), c.want) << c.text;
}

TEST(UpdateCheck, WindowShowsEachStateAsItsLines) {
    // The newer flag is given by hand, so the window's text is tested apart from the version
    // comparison.
    auto done = [](std::string v, std::string built, bool newer) {
        return UpdateCheck{UpdateCheck::Done{std::move(v), std::move(built), newer}};
    };
    struct Case {
        const char* name;
        UpdateCheck state;
        ui::UpdateView want;
    } cases[] = {
        {"checking", {UpdateCheck::Checking{}}, {true, "Checking for updates\u2026", "", "", "", ""}},
        {"newer with a time stamp",
         done("1.0.0", "2025-03-01T10:00:00Z", true),
         {false, "A new version is available: 1.0.0", "Built 2025-03-01", "", "Open download page", "You have 0.2.3"}},
        {"newer without built",
         done("1.0.0", "", true),
         {false, "A new version is available: 1.0.0", "", "", "Open download page", "You have 0.2.3"}},
        {"a multi-byte built value is cut on a whole character",
         done("1.0.0", "2025-03-\u00e9\u00e9", true),
         {false, "A new version is available: 1.0.0", "Built 2025-03-\u00e9", "", "Open download page",
          "You have 0.2.3"}},
        {"up to date", done("0.2.3", "2020", false),
         {false, "You're up to date.", "", "Pagera 0.2.3 is the latest version.", "", ""}},
        {"unreachable", {UpdateCheck::Failed{std::string(ui::kUnreachable)}},
         {false, "Update check failed", "", "Couldn't reach the update server \u2014 check your connection.",
          "Try again", ""}},
        {"failed", {UpdateCheck::Failed{std::string(ui::kUnexpected)}},
         {false, "Update check failed", "", "Unexpected response from the update server.", "Try again", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ui::update_view(c.state), c.want) << c.name;
    // The three letters take six bytes; a cut at 5 would split the third, so the result stops at
    // 4.
    EXPECT_EQ(ui::cut_bytes("\u00e9\u00e9\u00e9", 5), "\u00e9\u00e9");
    EXPECT_EQ(ui::cut_bytes("abc", 10), "abc");
}

// A `curl` of the test's own first on PATH: it prints the given text and exits with the given
// status, after an optional pause; it records its arguments and whether its input was empty.
class FakeCurl {
public:
    // The answer is pasted between single quotes in the script, so it must not contain one itself.
    FakeCurl(const std::string& answer, int status, double pause = 0) {
        const auto script = dir_.path() / "curl";
        {
            // The inner block ends the stream's life, so the whole script is written out before
            // anything can run it.
            std::ofstream f(script);
            // Arguments are recorded one per line. read succeeds only when a line arrives, so the
            // stdin marker appears only if the input held one.
            f << "#!/bin/sh\n"
              << "printf '%s\\n' \"$@\" > '" << (dir_.path() / "args").string() << "'\n"
              << "if read line; then echo stdin-had-data > '" << (dir_.path() / "stdin").string() << "'; fi\n"
              << "sleep " << pause << "\n"
              << "printf '%s' '" << answer << "'\n"
              << "echo noise >&2\n"
              << "exit " << status << "\n";
        }
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        if (const char* p = std::getenv("PATH")) old_ = p;
        // The old PATH stays behind the new directory because the script itself needs to find
        // sleep.
        setenv("PATH", (dir_.path().string() + ":" + old_).c_str(), 1);
    }
    // This body runs before dir_ is destroyed, so PATH stops naming the directory while it still
    // exists.
    ~FakeCurl() { setenv("PATH", old_.c_str(), 1); }
    std::string args() const {
        std::ifstream f(dir_.path() / "args");
        return {std::istreambuf_iterator<char>(f), {}};
    }
    bool stdin_had_data() const { return std::filesystem::exists(dir_.path() / "stdin"); }

private:
    test_files::TempDir dir_;
    std::string old_;
};

TEST(UpdateCheck, FetchReadsTheManifestThroughCurl) {
    struct Case {
        const char* name;
        std::string answer;
        int status;
        UpdateCheck want;
    } cases[] = {
        {"new version", R"({"version": "1.0.0", "built": "2025-03-01T10:00:00Z"})", 0,
         {UpdateCheck::Done{"1.0.0", "2025-03-01T10:00:00Z", true}}},
        {"no built", R"({"version": "0.2.3"})", 0, {UpdateCheck::Done{"0.2.3", "", false}}},
        {"no version", R"({"release": "1.0"})", 0, {UpdateCheck::Failed{std::string(ui::kUnexpected)}}},
        {"failing exit", R"({"version": "9.0"})", 22, {UpdateCheck::Failed{std::string(ui::kUnreachable)}}},
    };
    for (const Case& c : cases) {
        FakeCurl curl(c.answer, c.status);
        // The capture redirects the file descriptor, so the script's "noise" would show up here if
        // the child inherited stderr.
        testing::internal::CaptureStderr();
        const UpdateCheck got = ui::fetch_update();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;  // curl's reports are dropped
        // In the failing case the answer holds a valid version, yet exit status 22 decides and the
        // check is unreachable.
        EXPECT_EQ(ui::update_view(got), ui::update_view(c.want)) << c.name;
        EXPECT_EQ(curl.args(), "-fsSL\n--max-time\n6\n" + std::string(ui::kManifestUrl) + "\n") << c.name;
        EXPECT_FALSE(curl.stdin_had_data());
    }
    // Without any curl on PATH the check fails as unreachable.
    const std::string old = std::getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(ui::update_view(ui::fetch_update()).detail, ui::kUnreachable);
    setenv("PATH", old.c_str(), 1);
}

// Returns a copy taken under the lock, so the caller can examine it while the thread writes.
UpdateCheck read_state(ui::Shell& shell) {
    std::lock_guard lock(shell.update->mutex);
    return shell.update->value;
}

// Waits for the check's thread to store something other than Checking or Idle.
bool wait_for_result(ui::Shell& shell) {
    // Polls for up to 500 times 20 ms, ten seconds, which is longer than curl's own limit of 6.
    for (int i = 0; i < 500; ++i) {
        const UpdateCheck s = read_state(shell);
        if (std::holds_alternative<UpdateCheck::Done>(s.state) || std::holds_alternative<UpdateCheck::Failed>(s.state))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(UpdateCheck, ThreadStoresItsResultAndWakesTheInterfaceEvenAfterTheWindowWasClosed) {
    ui_test::HeadlessUi headless;
    std::atomic<int> pokes = 0;
    auto wake = std::make_shared<ui::Wake>([&] { ++pokes; });
    ui::set_wake(headless.ctx(), wake);
    ui::Shell shell;

    // The pause of 0.3 seconds keeps the check running while the test looks for Checking and then
    // closes the window.
    FakeCurl curl(R"({"version": "1.0.0"})", 0, 0.3);
    ui::start_update_check(headless.ctx(), shell);
    EXPECT_TRUE(std::holds_alternative<UpdateCheck::Checking>(read_state(shell).state));
    {
        // The window's close control while the check runs.
        std::lock_guard lock(shell.update->mutex);
        // wait_for_result does not accept Idle, so it succeeds only once the thread has written
        // over this.
        shell.update->value.state = UpdateCheck::Idle{};
    }
    ASSERT_TRUE(wait_for_result(shell));
    EXPECT_EQ(ui::update_view(read_state(shell)).headline, "A new version is available: 1.0.0");
    // The poke may come a little after the stored result, so it gets up to a second.
    for (int i = 0; i < 100 && pokes == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(pokes, 1);

    // Once retired, a finishing thread stores its result but asks for no frame.
    ui::start_update_check(headless.ctx(), shell);
    // Retired while the script still sleeps, so the thread finishes after it.
    wake->retire();
    ASSERT_TRUE(wait_for_result(shell));
    // A poke that must not come cannot be waited for; this gives a stray one time to show.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(pokes, 1);
}

}  // namespace
