/*
 * Feeds configuration text straight to ParseHostConfig, with no file involved, and checks the two
 * maps it returns or the error it throws. One test reads a text mixing the accepted forms; the
 * other holds one malformed text per rule with a part of the expected message. A single bad line
 * refuses the whole text, so no partly read configuration comes back.
 */
#include "host/sensors/host_config.h"

#include "platform/error.h"

#include <gtest/gtest.h>

namespace {

using qmon::host::HostConfig;
using qmon::host::ParseHostConfig;
using qmon::host::ReadingRef;
using qmon::host::Role;

const std::string kNct = "nct6798@/sys/devices/platform/nct6775.656";

TEST(HostConfig, ReadsRolesNoneAndNames) {
    const HostConfig config =
        ParseHostConfig("# my desktop\n"
                        "\n"
                        "processor = coretemp@/sys/devices/platform/"
                        "coretemp.0 temp1\r\n"
                        "  zone-b\t=  none  \n"
                        "processor-fan = " +
                        kNct + " pwm2\n" + "name " + kNct + " fan2 = CPU fan #1 (Lüfter)\n");
    ASSERT_EQ(config.roles.size(), 3u);
    // This line ends in \r\n, so the carriage return must not become part of the channel.
    EXPECT_EQ(config.roles.at(Role::Processor),
              (ReadingRef{"coretemp@/sys/devices/platform/coretemp.0", "temp1"}));
    // "none" leaves an entry without a reading. That differs from a role not mentioned, which has
    // no entry at all.
    EXPECT_EQ(config.roles.at(Role::ZoneB), std::nullopt);
    EXPECT_EQ(config.roles.at(Role::ProcessorFan), (ReadingRef{kNct, "pwm2"}));
    ASSERT_EQ(config.names.size(), 1u);
    // A # begins a comment at the start of a line, but inside a name it is kept.
    EXPECT_EQ(config.names.at(ReadingRef{kNct, "fan2"}), "CPU fan #1 (Lüfter)");
}

TEST(HostConfig, RefusesEveryMalformedLineNamingIt) {
    struct Case {
        std::string text;
        std::string error; // a part of the message
    };
    const Case cases[] = {
        {"processor\n", "line 1: expected \"setting = value\""},
        {"\nzone-c = none\n", "line 2: unknown setting \"zone-c\""},
        {"zone-a = none\nzone-a = none\n", "line 2: zone-a is set twice"},
        {"zone-a = " + kNct, "line 1: expected a chip key and a channel"},
        {"zone-a = nct6798 temp1", "\"nct6798\" is not a chip key"},
        {"zone-a = @/sys/x temp1", "is not a chip key"},
        {"zone-a = " + kNct + " temp01", "\"temp01\" is not a channel"},
        {"zone-a = " + kNct + " curr1", "\"curr1\" is not a channel"},
        {"zone-a = " + kNct + " pwm1", "zone-a needs a temperature (temp<N>), not pwm1"},
        {"fan-2 = " + kNct + " temp1", "fan-2 needs a fan output (pwm<N>), not temp1"},
        {"zone-a = " + kNct + " temp1\nzone-b = " + kNct + " temp1",
         "line 2: " + kNct + " temp1 is already zone-a"},
        {"name " + kNct + " fan1 =", "a name has 1 to 64 bytes"},
        {"name " + kNct + " fan1 = " + std::string(65, 'x'), "a name has 1 to 64 bytes"},
        {"name " + kNct + " fan1 = a\x01z", "without control characters"},
        {"name " + kNct + " fan1 = \xff\xfe", "a name is UTF-8 text"},
        {"name " + kNct + " fan1 = A\nname " + kNct + " fan1 = B",
         "line 2: this reading is named twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            ParseHostConfig(c.text);
            // Reached only if nothing was thrown. It records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "accepted";
        } catch (const qmon::Error& e) {
            EXPECT_EQ(e.Kind(), qmon::host::kHostConfigError);
            EXPECT_NE(e.Text().find(c.error), std::string::npos) << e.Text();
        }
    }
}

} // namespace
