#include "DirectoryPortHost.h"

#include "TempDir.h"

#include <gtest/gtest.h>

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

}  // namespace
