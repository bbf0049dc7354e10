#pragma once
// Recorded texts under tests/<folder>/golden: a trace or a stored file compared line by line with the one
// recorded (run with UPDATE_GOLDEN=1 to record it again after a change meant to alter it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

inline std::filesystem::path GoldenFile(const std::string& folder, const std::string& name) {
    return std::filesystem::path(GAME_CONTENT_DIR).parent_path() / "tests" / folder / "golden" /
           (name + ".txt");
}

inline void ExpectGolden(const std::string& folder, const std::string& name, const std::string& trace) {
    const std::filesystem::path file = GoldenFile(folder, name);
    if (std::getenv("UPDATE_GOLDEN")) {
        std::ofstream(file, std::ios::binary) << trace;
        return;
    }
    std::ifstream in(file, std::ios::binary);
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
