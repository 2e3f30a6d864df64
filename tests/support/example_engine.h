// A test fixture whose harness holds the engine of examples/engine.dat, read
// before each test, with the report emptied of what the reading printed.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_data.h"
#include "tests/support/test_state.h"

namespace quorvel::testing {

class ExampleEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string text = read_file(source_path("examples/engine.dat"));
        ASSERT_FALSE(text.empty());
        h.set_engine(text);
        engine::cpmep1(h.s(), 0);
        h.report.str("");
    }
    Harness h;
};

}  // namespace quorvel::testing
