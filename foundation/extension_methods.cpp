/*
 * Builds the table of language names that name lookups in both directions search.
 */
#include "foundation/extension_methods.h"

#include <vector>

std::span<const EnumMember<engine::SystemLanguage>> EnumTraits<engine::SystemLanguage>::Members() {
    static const std::vector<EnumMember<engine::SystemLanguage>> members = [] {
        std::vector<EnumMember<engine::SystemLanguage>> out;
        // The bound is inclusive and counts up from 0, so a language numbered after Indonesian
        // would be left out.
        for (int i = 0; i <= static_cast<int>(engine::SystemLanguage::Indonesian); ++i) {
            auto language = static_cast<engine::SystemLanguage>(i);
            out.push_back({language, engine::SystemLanguageName(language)});
        }
        return out;
    }();
    return members;
}
