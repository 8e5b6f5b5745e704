// averlin-report finds the decimal separator through the C library, the
// window through Qt: for the same environment both give the same, and the
// locale's own.

#include "InstalledLocales.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

using installedlocales::Installed;
using installedlocales::NotInstalled;

struct Environment {
    std::vector<std::string> variables;
    std::vector<const char*> neededLocales;
    char separator;
};

// The probe's two answers, the C library's then Qt's; empty when it failed.
std::string Probe(const std::vector<std::string>& variables)
{
    int output[2];
    if (::pipe(output) != 0) {
        return {};
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, output[0]);
    std::vector<char*> argv{const_cast<char*>(DECIMAL_SEPARATOR_PROBE_PATH), nullptr};
    std::vector<char*> envp;
    for (const std::string& variable : variables) {
        envp.push_back(const_cast<char*>(variable.c_str()));
    }
    envp.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, DECIMAL_SEPARATOR_PROBE_PATH, &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    std::string answers;
    char buffer[16];
    ssize_t got = 0;
    while (spawned == 0 && (got = ::read(output[0], buffer, sizeof buffer)) > 0) {
        answers.append(buffer, static_cast<size_t>(got));
    }
    ::close(output[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return {};
    }
    return answers;
}

TEST(DecimalSeparatorTest, TheCLibraryAgreesWithTheWindowsLocale)
{
    const Environment environments[] = {
        {{}, {}, '.'},
        {{"LC_ALL=C"}, {}, '.'},
        {{"LC_ALL=POSIX"}, {}, '.'},
        {{"LC_ALL=C.UTF-8"}, {}, '.'},
        {{"LANG=C.UTF-8"}, {}, '.'},
        {{"LC_ALL=de_DE.UTF-8"}, {"de_DE.UTF-8"}, ','},
        {{"LC_ALL=ru_RU.UTF-8"}, {"ru_RU.UTF-8"}, ','},
        {{"LANG=ru_RU.UTF-8"}, {"ru_RU.UTF-8"}, ','},
        // LC_ALL before LC_NUMERIC before LANG.
        {{"LANG=C", "LC_NUMERIC=de_DE.UTF-8"}, {"de_DE.UTF-8"}, ','},
        {{"LANG=de_DE.UTF-8", "LC_NUMERIC=C.UTF-8"}, {"de_DE.UTF-8"}, '.'},
        {{"LC_ALL=C.UTF-8", "LC_NUMERIC=ru_RU.UTF-8", "LANG=ru_RU.UTF-8"}, {"ru_RU.UTF-8"}, '.'},
        {{"LC_ALL=ru_RU.UTF-8", "LC_NUMERIC=C"}, {"ru_RU.UTF-8"}, ','},
        // Another category's locale is missing: the numeric one still counts.
        {{"LANG=de_DE.UTF-8", "LC_MESSAGES=xx_XX.UTF-8"}, {"de_DE.UTF-8"}, ','},
    };
    std::set<std::string> missing;
    for (const Environment& environment : environments) {
        std::string name;
        for (const std::string& variable : environment.variables) {
            name += variable + " ";
        }
        bool installed = true;
        for (const char* locale : environment.neededLocales) {
            if (!Installed(locale)) {
                missing.insert(locale);
                installed = false;
            }
        }
        if (!installed) {
            continue;
        }
        const std::string answers = Probe(environment.variables);
        ASSERT_EQ(answers.size(), 2u) << name;
        EXPECT_EQ(answers[0], answers[1]) << name << "(C library, then Qt)";
        EXPECT_EQ(answers[0], environment.separator) << name;
    }
    if (!missing.empty()) {
        GTEST_SKIP() << NotInstalled(missing);
    }
}

}  // namespace
