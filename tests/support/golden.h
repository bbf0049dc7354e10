#pragma once
// A recorded trace under tests/<folder>/golden/<name>.txt: a test compares what it wrote with it, and a run
// with UPDATE_GOLDEN=1 records it again after a change that is meant to alter it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline void ExpectGolden(const std::string& folder, const std::string& name, const std::string& trace) {
    const std::filesystem::path file =
        std::filesystem::path(GAME_CONTENT_DIR).parent_path() / "tests" / folder / "golden" / (name + ".txt");
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream(file) << trace;
        return;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << "no golden trace " << file;
    std::stringstream golden;
    golden << in.rdbuf();
    if (golden.str() == trace) return;
    std::istringstream a(golden.str()), b(trace);
    std::string want, got;
    for (int line = 1;; ++line) {
        const bool moreA = static_cast<bool>(std::getline(a, want));
        const bool moreB = static_cast<bool>(std::getline(b, got));
        if (!moreA && !moreB) break;
        if (want != got || moreA != moreB) {
            ADD_FAILURE() << name << " differs at line " << line << "\n want: " << want << "\n  got: " << got;
            return;
        }
    }
}

}  // namespace testsupport
