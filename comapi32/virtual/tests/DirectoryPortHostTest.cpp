#include "DirectoryPortHost.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using comvirt::DirectoryPortHost;

namespace {

// Sets or clears an environment variable for one scope.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedVariable() { Set(old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> old_;
};

TEST(DirectoryPortHost, DefaultDirectoryByEnvironment)
{
    const std::string uid = std::to_string(::getuid());
    struct Row {
        std::optional<std::string> own;
        std::optional<std::string> runtime;
        std::string expected;
    };
    const std::vector<Row> rows = {
        {"/x/own", "/run/user/7", "/x/own"},
        {std::nullopt, "/run/user/7", "/run/user/7/comapi32-virtual"},
        {"", "/run/user/7", "/run/user/7/comapi32-virtual"},
        {std::nullopt, std::nullopt, "/tmp/comapi32-virtual-" + uid},
        {std::nullopt, "", "/tmp/comapi32-virtual-" + uid},
    };
    for (const Row& row : rows) {
        ScopedVariable own("COMAPI32_VIRTUAL_DIR", row.own);
        ScopedVariable runtime("XDG_RUNTIME_DIR", row.runtime);
        EXPECT_EQ(DirectoryPortHost::DefaultDirectory(), row.expected);
    }
}

TEST(DirectoryPortHost, CreatesAPrivateDirectory)
{
    TempDir dir;
    const std::string nested = dir / "a/b";
    const DirectoryPortHost host(nested);
    EXPECT_TRUE(host.Usable());
    struct stat info {};
    ASSERT_EQ(::stat(nested.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(host.PortPath(3, ".chip"), nested + "/COM3.chip");
}

// The service manager's state directory of a dynamic user is a link to a
// private folder: it is used, lock and chip files landing in the folder.
// Anything else that is not a folder of ours is refused in words on standard
// error, never quietly kept in memory.
TEST(DirectoryPortHost, TakesALinkedStateDirectoryAndSaysWhyNotOthers)
{
    TempDir dir;
    ASSERT_EQ(::mkdir((dir / "private").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "private/state").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("private/state", (dir / "state").c_str()), 0);
    ASSERT_EQ(::mkdir((dir / "open").c_str(), 0777), 0);
    ASSERT_EQ(::chmod((dir / "open").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("open", (dir / "open-link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (dir / "dangling").c_str()), 0);
    {
        std::FILE* file = std::fopen((dir / "file").c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    struct Row {
        std::string path;
        std::string reason;  // empty: used
    };
    const std::vector<Row> rows = {
        {dir / "state", ""},
        {dir / "open", "can be written by other users"},
        {dir / "open-link", "can be written by other users"},
        {dir / "file", "is not a directory"},
        {dir / "dangling", "cannot be reached: No such file or directory"},
        {dir / "file/below", "cannot be created: Not a directory"},
    };
    for (const Row& row : rows) {
        testing::internal::CaptureStderr();
        DirectoryPortHost host(row.path);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(host.UnusableReason(), row.reason) << row.path;
        EXPECT_EQ(host.Usable(), row.reason.empty()) << row.path;
        if (row.reason.empty()) {
            EXPECT_EQ(said, "") << row.path;
        } else {
            EXPECT_EQ(said, "comapi32 (virtual): the state directory " + row.path + " " + row.reason
                                + "; ports are held within this process only and the chips forget their memory "
                                  "when it ends\n");
        }
    }

    // Through the link the port is held by its lock file, in the folder.
    DirectoryPortHost host(dir / "state");
    ASSERT_TRUE(host.Hold(2));
    EXPECT_TRUE(std::filesystem::exists(dir / "private/state/COM2.lock"));
    EXPECT_TRUE(DirectoryPortHost(dir / "state").OtherHolder(2).held);
    host.Release(2);
}

}  // namespace
