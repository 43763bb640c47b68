/*
 * Gives a test an empty folder of its own under the system's temporary directory for as long as
 * the object lives. Process id and test name form the path, so test programs running side by side
 * do not share one.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace wk::testing {

// A scratch folder named after the running test, removed afterwards.
class TestFolder {
public:
    TestFolder()
    {
        // This is null when no test is running, so a TestFolder must be created during a test, for
        // instance as a fixture member.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Parameterised test names contain slashes, which would otherwise nest folders.
        for (char& c : name) {
            if (c == '/')
                c = '_';
        }
        m_path = std::filesystem::temp_directory_path() / ("wk-data-" + std::to_string(::getpid()) + "-" + name);
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TestFolder()
    {
        // Taking an error code keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

} // namespace wk::testing
