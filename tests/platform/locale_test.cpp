/*
 * Checks which locale names are accepted, how the user's locale is derived from the environment,
 * and what program startup does to the C locale. The tests set process-wide variables, so each one
 * first sets or clears those it depends on.
 */
#include "platform/locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qmon::platform {
namespace {

TEST(LocaleTest, ValidNames) {
    for (const char* good : {"en_US", "de_DE", "de", "fil_PH", "ja"}) {
        EXPECT_TRUE(IsValidLocaleName(good)) << good;
    }
    for (const char* bad : {"", "e", "english", "en_us", "EN_US", "en_USA", "en-US", "../../x",
                            "de_DE/..", "C", "POSIX", "en_U"}) {
        EXPECT_FALSE(IsValidLocaleName(bad)) << bad;
    }
}

// A null pointer means that the variable is unset for the case, not that it is empty.
struct EnvCase {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    const char* expected;
};

TEST(LocaleTest, UserLocaleFromEnvironment) {
    // LC_ALL wins over LC_MESSAGES, which wins over LANG. A codeset or modifier is cut off, so
    // fr_FR@euro gives fr_FR; C and names that fail validation fall back to en_US.
    const EnvCase cases[] = {
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"}, {"ja_JP.eucJP", nullptr, "de_DE", "ja_JP"},
        {nullptr, "fr_FR@euro", "de_DE", "fr_FR"},  {nullptr, nullptr, "C.UTF-8", "en_US"},
        {nullptr, nullptr, "../../etc", "en_US"},   {nullptr, nullptr, nullptr, "en_US"},
    };
    for (const auto& c : cases) {
        for (auto [name, value] :
             {std::pair{"LC_ALL", c.lc_all}, {"LC_MESSAGES", c.lc_messages}, {"LANG", c.lang}}) {
            if (value != nullptr) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        EXPECT_EQ(UserDefaultLocaleName(), c.expected)
            << (c.lang ? c.lang : "-") << " " << (c.lc_all ? c.lc_all : "-");
    }
}

TEST(LocaleTest, ProgramLocaleIsCAndLangIsFilledIn) {
    ::unsetenv("LANG");
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    InitializeProgramLocale();
    ASSERT_NE(std::getenv("LANG"), nullptr);
    EXPECT_STREQ(std::getenv("LANG"), "de_DE");
    char buf[32];
    // Under German number rules this would print 2,5.
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    EXPECT_STREQ(buf, "2.5");
}

} // namespace
} // namespace qmon::platform
