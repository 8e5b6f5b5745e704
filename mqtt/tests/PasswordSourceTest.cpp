#include "PasswordSource.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

class PasswordSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        directory_ = std::filesystem::temp_directory_path() / ("tervalo-password-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory_ / "credentials");
    }
    void TearDown() override { std::filesystem::remove_all(directory_); }
    std::string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(directory_ / name, std::ios::binary) << text;
        return (directory_ / name).string();
    }
    std::string Credentials() const { return (directory_ / "credentials").string(); }

    std::filesystem::path directory_;
};

TEST_F(PasswordSourceTest, FirstLineOfTheFileGivenOrOfTheCredential)
{
    struct Case {
        const char* text;
        const char* password;
    };
    for (const Case& c : {Case{"secret\n", "secret"}, Case{"secret\r\nmore\n", "secret"}, Case{"secret", "secret"},
                          Case{"", ""}, Case{" two words \n", " two words "}}) {
        const auto fromFile = PasswordSource::Read(Write("password", c.text), nullptr);
        ASSERT_TRUE(std::holds_alternative<std::optional<std::string>>(fromFile)) << c.text;
        EXPECT_EQ(std::get<std::optional<std::string>>(fromFile), c.password);
    }
    Write("credentials/password", "from-systemd\n");
    const auto fromCredential = PasswordSource::Read(std::nullopt, Credentials().c_str());
    EXPECT_EQ(std::get<std::optional<std::string>>(fromCredential), "from-systemd");
    // The file given wins.
    const auto both = PasswordSource::Read(Write("password", "given\n"), Credentials().c_str());
    EXPECT_EQ(std::get<std::optional<std::string>>(both), "given");
}

TEST_F(PasswordSourceTest, NoneOrUnreadable)
{
    EXPECT_EQ(std::get<std::optional<std::string>>(PasswordSource::Read(std::nullopt, nullptr)), std::nullopt);
    // A credentials directory without the password credential.
    EXPECT_EQ(std::get<std::optional<std::string>>(PasswordSource::Read(std::nullopt, directory_.string().c_str())),
              std::nullopt);
    const auto missing = PasswordSource::Read((directory_ / "missing").string(), nullptr);
    ASSERT_TRUE(std::holds_alternative<std::string>(missing));
    EXPECT_NE(std::get<std::string>(missing).find("No such file"), std::string::npos);
}

}  // namespace
