#pragma once

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// tervalo-cli run as a program over the virtual serial library, in a scratch
// folder of its own: the library's state (ports.conf, COMn.chip, COMn.lock)
// in ports/, the working directory work/, temporary files tmp/.
class CliProcessFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tervalo-cli-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = std::filesystem::canonical(pattern);
        for (const char* folder : {"ports", "work", "tmp"})
            std::filesystem::create_directory(root_ / folder);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path Ports() const { return root_ / "ports"; }
    std::filesystem::path Work() const { return root_ / "work"; }
    std::filesystem::path Tmp() const { return root_ / "tmp"; }

    static void Write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // The chip's memory as the library keeps it.
    static std::string ChipText(int th, int tl, int status)
    {
        return "th=" + std::to_string(th) + "\ntl=" + std::to_string(tl) + "\nstatus=" + std::to_string(status) + "\n";
    }
    std::filesystem::path ChipFile(int port) const { return Ports() / ("COM" + std::to_string(port) + ".chip"); }

    ChildProcess::Options Cli(std::vector<std::string> arguments, std::string input = {}) const
    {
        arguments.insert(arguments.begin(), TERVALO_CLI_PATH);
        return {std::move(arguments),
                {std::string("LD_LIBRARY_PATH=") + TERVALO_VIRTUAL_LIB_DIR, "COMAPI32_VIRTUAL_DIR=" + Ports().string(),
                 "TMPDIR=" + Tmp().string()},
                Work().string(),
                std::move(input)};
    }
    ChildProcess::Result Run(std::vector<std::string> arguments, std::string input = {}) const
    {
        return ChildProcess::Run(Cli(std::move(arguments), std::move(input)));
    }

    static std::vector<std::string> Lines(const std::string& text, const std::string& end)
    {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t at = text.find(end); at != std::string::npos; at = text.find(end, start)) {
            lines.push_back(text.substr(start, at - start));
            start = at + end.size();
        }
        EXPECT_EQ(start, text.size()) << "a line without its end: " << text.substr(start);
        return lines;
    }

    std::filesystem::path root_;
};
