#pragma once
// Compares a recorded trace with its golden file tests/<folder>/golden/<name>.txt, naming the first line
// that differs. With UPDATE_GOLDEN set, the trace is written as the new golden file instead.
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
