#pragma once
// A test whose log lines stay off stderr and start from an empty history, and a way to read back
// the lines of one level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.hpp"

namespace test_support {

class QuietLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::log::set_echo(false);
        eng::log::clear();
    }
    void TearDown() override { eng::log::set_echo(true); }
};

inline std::vector<std::string> log_lines(eng::LogLevel level) {
    std::vector<std::string> out;
    for (auto& line : eng::log::history())
        if (line.level == level) out.push_back(line.text);
    return out;
}

}  // namespace test_support
