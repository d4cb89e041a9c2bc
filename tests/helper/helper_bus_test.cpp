// The real qmon-helper on a private bus over a copied recorded tree: what its calls do to the
// fake board, what it refuses, and that every way a client or the helper can go away leaves
// the outputs as they were.

#include "helper/protocol.h"
#include "helper_harness.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <thread>
#include <unistd.h>

namespace qmon::helper::testing {
namespace {
namespace p = protocol;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The recorded nct6798 tree: pwm1 is automatic (5) at 128, pwm3 manual (1) at 102; fan2
// turns at 1180 rpm.
constexpr char kAutomatic[] = "5";

// Claims pwm1 and drives it by hand to `duty`, checking the board at each step.
std::string ClaimManual(Client& client, const HelperWorld& world, unsigned duty,
                        unsigned channel = 1) {
    // The checks here are EXPECT and not ASSERT because gtest's ASSERT macros work only in a
    // function that returns void. After a failed claim the test therefore runs on with an empty
    // lease, and the later calls fail too.
    const CallResult claim = client.Claim(world.ChipKey(), channel);
    EXPECT_TRUE(claim.Ok()) << claim.error_name << ": " << claim.error_message;
    // Manual mode has to come before the duty: the helper answers a duty sent in automatic mode
    // with kWrongMode.
    EXPECT_TRUE(client.SetMode(claim.lease, "manual").Ok());
    const CallResult set = client.SetDuty(claim.lease, duty);
    EXPECT_TRUE(set.Ok()) << set.error_name << ": " << set.error_message;
    const std::string n = std::to_string(channel);
    // The board's files are read as well as the replies, so a helper that answered success without
    // writing would fail here. For channel 3 the files are pwm3_enable and pwm3.
    EXPECT_EQ(world.Attribute("pwm" + n + "_enable"), "1");
    EXPECT_EQ(world.Attribute("pwm" + n), std::to_string(duty));
    return claim.lease;
}

// The interface the running helper shows, as (kind name signature-of-each-arg direction) lines
// in document order, and the same made from protocol.h.
std::vector<std::string> Members(const std::string& xml) {
    std::vector<std::string> out;
    // Only the part of the XML that belongs to the helper's own interface is looked at, since
    // introspection also lists the standard D-Bus interfaces. An interface that is not found gives
    // an empty list.
    const auto start = xml.find(std::string("<interface name=\"") + p::kInterface + "\"");
    if (start == std::string::npos) {
        return out;
    }
    const auto end = xml.find("</interface>", start);
    std::size_t pos = start;
    // Finds the value of one attribute between `at` and `limit`. A match beyond `limit` belongs to
    // a later tag and counts as absent, which gives an empty string.
    const auto attribute = [&](std::size_t at, std::size_t limit, const std::string& key) {
        const auto k = xml.find(key + "=\"", at);
        if (k == std::string::npos || k > limit) {
            return std::string();
        }
        // Skips the key, the equals sign and the opening quote: for name="Claim" with the key at
        // offset k, the value starts at k + 4 + 2 and runs to the next quote.
        const auto v = k + key.size() + 2;
        return xml.substr(v, xml.find('"', v) - v);
    };
    // When no further tag is found, find returns npos, the largest size_t, so the comparison with
    // `end` stops the loop as well.
    while ((pos = xml.find('<', pos + 1)) < end) {
        const auto close = xml.find('>', pos);
        // The tag name ends at a space, a slash or the closing bracket. A closing tag such as
        // </method> has its slash first and gives an empty name, so neither branch below takes it.
        const std::string tag = xml.substr(pos + 1, xml.find_first_of(" />", pos + 1) - pos - 1);
        if (tag == "method" || tag == "signal") {
            out.push_back(tag + " " + attribute(pos, close, "name"));
        } else if (tag == "arg") {
            // An arg without a direction is written as "out", which is the direction Described
            // gives to the types of an out_signature. Without this the arguments of signals, which
            // need no direction in introspection XML, would not compare equal.
            const std::string direction = attribute(pos, close, "direction");
            out.push_back("  " + attribute(pos, close, "name") + " " +
                          attribute(pos, close, "type") + " " +
                          (direction.empty() ? "out" : direction));
        }
    }
    return out;
}

// Splits a D-Bus signature into its complete types ("a(susb)s" -> "a(susb)", "s").
std::vector<std::string> Types(std::string_view signature) {
    // Each round cuts one complete type from position i. For "a(susb)s" the first round steps over
    // 'a', follows the bracket to its partner and cuts seven characters; the second round cuts the
    // single "s". The signature has to be well formed, as the scan relies on brackets that close.
    std::vector<std::string> types;
    std::size_t i = 0;
    while (i < signature.size()) {
        std::size_t j = i;
        // An array prefix belongs to the type after it, and there may be several in a row: "aas"
        // is one type.
        while (signature[j] == 'a') {
            ++j;
        }
        if (signature[j] == '(' || signature[j] == '{') {
            int depth = 0;
            do {
                // The comparisons yield 0 or 1, so depth rises by one at an opening bracket and
                // falls by one at a closing bracket. The loop body runs before the test because
                // the first character is itself the opening bracket.
                depth += signature[j] == '(' || signature[j] == '{';
                depth -= signature[j] == ')' || signature[j] == '}';
                ++j;
            } while (depth > 0);
        } else {
            ++j;
        }
        types.emplace_back(signature.substr(i, j - i));
        i = j;
    }
    return types;
}

// Builds from the tables in protocol.h the same lines that Members reads from the XML, so the two
// lists can be compared directly. The layout of the lines, two leading spaces for an argument
// included, must stay the same in both functions.
std::vector<std::string> Described() {
    std::vector<std::string> out;
    const auto add = [&](const char* kind, const p::Member& m) {
        out.push_back(std::string(kind) + " " + m.name);
        // The argument names lie one after another in a single block, each ended by a NUL. The
        // pointer runs on from the in arguments to the out arguments, so the names must be stored
        // in that order.
        const char* name = m.names;
        for (const auto& [signature, direction] :
             {std::pair{m.in_signature, "in"}, std::pair{m.out_signature, "out"}}) {
            for (const auto& type : Types(signature)) {
                out.push_back("  " + std::string(name) + " " + type + " " + direction);
                // Steps over the name and its NUL to the next name: after "chip" the pointer moves
                // five characters.
                name += std::strlen(name) + 1;
            }
        }
    };
    // Methods come before signals here, and the comparison is by position, so the helper has to
    // register its members in that same order.
    for (const auto& m : p::kMethods) {
        add("method", m);
    }
    for (const auto& s : p::kSignals) {
        add("signal", s);
    }
    return out;
}

// Holds the running helper to protocol.h: a member or argument that is added, renamed, retyped or
// moved on one side alone makes the lists differ.
TEST(HelperBus, IntrospectionIsTheDescribedInterface) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    Client client(world.Address());
    const auto shown = Members(client.Introspect());
    // Members gives an empty list both when introspection failed and when the interface is
    // missing. Stopping here keeps that apart from a real difference in the description.
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown, Described());
}

// The output without write permission must still be listed, with its flag off, instead of being
// dropped. The mode is changed before the helper starts, so the helper sees it from its first look
// at the tree.
TEST(HelperBus, ListsTheChipOutputsWithWhetherTheyCanBeWritten) {
    HelperWorld world(Polkit::Allows);
    ::chmod((world.ChipDir() + "/pwm2").c_str(), 0444);
    world.StartHelper();
    Client client(world.Address());
    const auto outputs = client.ListOutputs();
    // Fatal, because the loop below indexes three entries without looking at the size again.
    ASSERT_EQ(outputs.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(outputs[i].chip, world.ChipKey());
        // Channels count from 1 while the vector counts from 0: entry 0 is pwm1, and entry 1 is
        // pwm2, the one made read-only.
        EXPECT_EQ(outputs[i].channel, i + 1);
        EXPECT_EQ(outputs[i].writable, i + 1 != 2) << "pwm" << i + 1;
    }
}

// Takes one lease through its whole life: manual, automatic, manual again, released. The release
// has to bring back the state from before the claim, not the last one the lease had.
TEST(HelperBus, ManualDutyReachesTheBoardAndReleaseGivesItBack) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    Client client(world.Address());
    const std::string lease = ClaimManual(client, world, 200);
    // Below the minimum the output stays at the minimum.
    ASSERT_TRUE(client.SetDuty(lease, 5).Ok());
    // A duty below the floor is not an error: the call for 5 succeeds and 77 is what reaches the
    // board.
    EXPECT_EQ(world.Attribute("pwm1"), "77");
    // Back to automatic: the chip's own automatic mode, as it was.
    ASSERT_TRUE(client.SetMode(lease, "auto").Ok());
    EXPECT_EQ(world.Attribute("pwm1_enable"), kAutomatic);
    ASSERT_TRUE(client.SetMode(lease, "manual").Ok());
    // Leaves the board at 180 in manual mode just before the release, so that finding 128 and mode
    // 5 afterwards proves that both were written back.
    ASSERT_TRUE(client.SetDuty(lease, 180).Ok());

    const CallResult released = client.Release(lease);
    EXPECT_TRUE(released.Ok()) << released.error_message;
    EXPECT_EQ(world.Attribute("pwm1"), "128");
    EXPECT_EQ(world.Attribute("pwm1_enable"), kAutomatic);
    // The lease ends with the release, so the same client can no longer use it.
    EXPECT_EQ(client.SetDuty(lease, 100).error_name, p::errors::kUnknownLease);
}

// With --allow-stop the floor is gone: 0 is written as 0, where the default run above turns a duty
// of 5 into 77.
TEST(HelperBus, AllowStopLetsTheDutyReachZero) {
    HelperWorld world(Polkit::Allows, {.extra = {"--allow-stop"}});
    world.StartHelper();
    Client client(world.Address());
    const std::string lease = ClaimManual(client, world, 100);
    ASSERT_TRUE(client.SetDuty(lease, 0).Ok());
    EXPECT_EQ(world.Attribute("pwm1"), "0");
}

// Each bad call is refused with its error and leaves the board as it was.
TEST(HelperBus, BadCallsAreRefusedAndChangeNothing) {
    // One refused call. It is kept as a function so that it can run after the claim and after the
    // board has been recorded, with a lease that exists only by then.
    struct Case {
        const char* what;
        Polkit polkit;
        // Makes the call; `lease` is a lease of the calling client on pwm1 (where the polkit
        // mock allows claiming), `other` a second client.
        std::function<CallResult(Client& self, Client& other, const HelperWorld& world,
                                 const std::string& lease)>
            call;
        const char* error;
        bool release_first = false; // the lease is released before the board is looked at
    };
    // Apart from the released one, the cases under Polkit::Allows start with pwm1 claimed by
    // `self` and still in automatic mode. That is why a plain SetDuty is the wrong-mode case and
    // why a second claim finds the output busy.
    const std::vector<Case> cases = {
        {"unknown chip", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string&) {
             return c.Claim("nct6798@/sys/devices/platform/nct6775.999", 1);
         },
         p::errors::kUnknownOutput},
        {"chip without fan outputs", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string&) {
             return c.Claim("coretemp@/sys/devices/platform/coretemp.0", 1);
         },
         p::errors::kUnknownOutput},
        {"channel 0", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld& w, const std::string&) {
             return c.Claim(w.ChipKey(), 0);
         },
         p::errors::kUnknownOutput},
        {"channel out of range", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld& w, const std::string&) {
             return c.Claim(w.ChipKey(), 9);
         },
         p::errors::kUnknownOutput},
        {"channel already claimed", Polkit::Allows,
         [](Client&, Client& other, const HelperWorld& w, const std::string&) {
             return other.Claim(w.ChipKey(), 1);
         },
         p::errors::kBusy},
        {"duty 256", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string& lease) {
             return c.SetDuty(lease, 256);
         },
         p::errors::kInvalidArgument},
        {"duty -1", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string& lease) {
             // Goes through Call because the typed SetDuty takes an unsigned duty and sends it as
             // "u". Here the signed type itself does not fit the method, so the error is the
             // standard D-Bus one and not one of the helper's own.
             return c.Call(p::kSetDuty.name, "si", lease, -1);
         },
         "org.freedesktop.DBus.Error.InvalidArgs"},
        {"mode 7", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string& lease) {
             return c.SetMode(lease, "7");
         },
         p::errors::kInvalidArgument},
        {"duty in automatic mode", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string& lease) {
             return c.SetDuty(lease, 200);
         },
         p::errors::kWrongMode},
        {"unclaimed lease", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string&) {
             return c.SetDuty("00112233445566778899aabbccddeeff", 200);
         },
         p::errors::kUnknownLease},
        {"released lease", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string& lease) {
             // This is a proper request on a lease that was good a moment ago. The flag at the end
             // of the entry has the loop release it first.
             return c.SetMode(lease, "manual");
         },
         p::errors::kUnknownLease, true},
        {"another client's lease", Polkit::Allows,
         [](Client&, Client& other, const HelperWorld&, const std::string& lease) {
             // The lease is real and held, but by the other connection. The answer is the same as
             // for a lease that does not exist, so knowing the text of a lease is not enough to
             // use it.
             return other.SetMode(lease, "manual");
         },
         p::errors::kUnknownLease},
        {"another client's release", Polkit::Allows,
         [](Client&, Client& other, const HelperWorld&, const std::string& lease) {
             return other.Release(lease);
         },
         p::errors::kUnknownLease},
        {"a path as the chip", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld& w, const std::string&) {
             return c.Claim(w.ChipDir(), 1);
         },
         p::errors::kUnknownOutput},
        {"a relative path as the chip", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string&) {
             return c.Claim("../../../sys/class/hwmon/hwmon2", 1);
         },
         p::errors::kUnknownOutput},
        {"a long chip key of many-byte characters", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld&, const std::string&) {
             // Sixty characters of three bytes make 180 bytes of valid UTF-8. D-Bus carries only
             // valid UTF-8 in strings, so error text that quoted this key and cut it inside a
             // character could not be sent.
             std::string key;
             for (int i = 0; i < 60; ++i) {
                 key += "\xe2\x82\xac"; // the euro sign, three bytes
             }
             return c.Claim(key, 1);
         },
         p::errors::kUnknownOutput},
        {"a path as the lease", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld& w, const std::string&) {
             return c.SetDuty(w.ChipDir() + "/pwm1", 200);
         },
         p::errors::kUnknownLease},
        {"a path as the mode", Polkit::Allows,
         [](Client& c, Client&, const HelperWorld& w, const std::string& lease) {
             return c.SetMode(lease, w.ChipDir() + "/pwm1_enable");
         },
         p::errors::kInvalidArgument},
        {"polkit denies", Polkit::Denies,
         [](Client& c, Client&, const HelperWorld& w, const std::string&) {
             return c.Claim(w.ChipKey(), 1);
         },
         p::errors::kNotAuthorized},
        {"polkit absent", Polkit::Absent,
         [](Client& c, Client&, const HelperWorld& w, const std::string&) {
             return c.Claim(w.ChipKey(), 1);
         },
         p::errors::kNotAuthorized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so that no lease or board change from one case reaches the
        // next.
        HelperWorld world(c.polkit);
        world.StartHelper();
        Client self(world.Address());
        Client other(world.Address());
        // Stays empty in the two cases where polkit gives no permission; their calls make the
        // claim themselves and ignore this argument.
        std::string lease;
        if (c.polkit == Polkit::Allows) {
            const CallResult claim = self.Claim(world.ChipKey(), 1);
            ASSERT_TRUE(claim.Ok()) << claim.error_message;
            lease = claim.lease;
            if (c.release_first) {
                ASSERT_TRUE(self.Release(lease).Ok());
            }
        }
        // Taken after the claim and the optional release, so the comparison below covers the
        // refused call and nothing before it.
        const auto before = world.SysSnapshot();
        const CallResult result = c.call(self, other, world, lease);
        EXPECT_EQ(result.error_name, c.error) << result.error_message;
        // A refusal must also carry a text for people, not just an error name.
        EXPECT_FALSE(result.error_message.empty());
        EXPECT_EQ(world.SysSnapshot(), before);
    }
}

// Only the mode file is read-only here while pwm1 itself stays writable. The refusal has to come
// at the claim, before a client holds an output that it could not switch to manual.
TEST(HelperBus, ReadOnlyOutputCannotBeClaimed) {
    HelperWorld world(Polkit::Allows);
    ::chmod((world.ChipDir() + "/pwm1_enable").c_str(), 0444);
    world.StartHelper();
    Client client(world.Address());
    EXPECT_EQ(client.Claim(world.ChipKey(), 1).error_name, p::errors::kNotWritable);
}

// Sends a hundred duties as fast as the replies come back. How many are accepted depends on the
// speed of the machine, so the test asks only for at least one refusal and for a board that
// matches the last accepted duty.
TEST(HelperBus, ChangesBeyondTheRateAreRefused) {
    HelperWorld world(Polkit::Allows);
    world.StartHelper();
    Client client(world.Address());
    const std::string lease = ClaimManual(client, world, 100);
    std::string last_accepted;
    int refused = 0;
    for (unsigned duty = 100; duty < 200; ++duty) {
        const CallResult r = client.SetDuty(lease, duty);
        if (r.Ok()) {
            // If no call were accepted this would stay empty and the check of pwm1 at the end
            // would fail, so the loop needs a success as well as a refusal.
            last_accepted = std::to_string(duty);
        } else {
            EXPECT_EQ(r.error_name, p::errors::kRateLimited);
            ++refused;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(world.Attribute("pwm1"), last_accepted);
}

// Every way the output's user can disappear gives the output back.
TEST(HelperBus, OutputsComeBackWhenTheirUserGoes) {
    enum class Gone { ClientKilled, HeartbeatsStop, HelperTerminated, HelperKilledAndRestarted };
    for (const Gone gone : {Gone::ClientKilled, Gone::HeartbeatsStop, Gone::HelperTerminated,
                            Gone::HelperKilledAndRestarted}) {
        SCOPED_TRACE(static_cast<int>(gone));
        // The short timeout and tick keep the silent-client case quick. The fifteen beats below
        // take about 3 seconds, twice the 1500 ms timeout, so the output would be lost on the way
        // if beats did not count.
        HelperWorld world(Polkit::Allows,
                          {.extra = {"--heartbeat-timeout-ms", "1500", "--tick-ms", "100"}});
        world.StartHelper();
        // Empty in the killed-client case, whose client lives in the forked process. The later use
        // of it is limited to a case that fills it.
        std::optional<Client> client;
        if (gone == Gone::ClientKilled) {
            // A client process of its own, killed without a word.
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t pid = ::fork();
            // The child must not return into the test body. It has copies of `world` and its
            // process ids, and their destructors would kill the parent's bus and helper. It
            // therefore waits in pause until the parent kills it.
            if (pid == 0) {
                ::close(ready[0]);
                // The connection is opened after the fork, as sd-bus does not let a child process
                // use a connection made by its parent.
                Client child(world.Address());
                const CallResult c = child.Claim(world.ChipKey(), 1);
                const bool ok = c.Ok() && child.SetMode(c.lease, "manual").Ok() &&
                                child.SetDuty(c.lease, 222).Ok();
                const char byte = ok ? '1' : '0';
                (void)!::write(ready[1], &byte, 1);
                ::pause();
                ::_exit(0);
            }
            ::close(ready[1]);
            char byte = 0;
            // Blocks until the child has driven the output or failed. If the child dies first, the
            // pipe closes and read returns 0, which fails here instead of hanging.
            ASSERT_EQ(::read(ready[0], &byte, 1), 1);
            ::close(ready[0]);
            ASSERT_EQ(byte, '1');
            // Proves that the duty was changed before the kill. Without it the final check for 128
            // could pass on an output that was never touched.
            EXPECT_EQ(world.Attribute("pwm1"), "222");
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        } else {
            client.emplace(world.Address());
            const std::string lease = ClaimManual(*client, world, 222);
            // The saved state must be on disk while the output is held, because a helper that is
            // killed gets no chance to write it later.
            ASSERT_TRUE(fs::exists(world.SavedOutputsFile()));
            if (gone == Gone::HeartbeatsStop) {
                // Beats keep it for a while, then silence gives it back.
                for (int i = 0; i < 15; ++i) {
                    std::this_thread::sleep_for(200ms);
                    ASSERT_TRUE(client->Heartbeat(lease).Ok());
                }
                EXPECT_EQ(world.Attribute("pwm1"), "222");
            } else if (gone == Gone::HelperTerminated) {
                world.Helper().Signal(SIGTERM);
                const auto status = world.Helper().Wait();
                // An empty status means the helper did not exit within the limit; the next line
                // reads the value, so the test stops here.
                ASSERT_TRUE(status.has_value());
                EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
            } else if (gone == Gone::HelperKilledAndRestarted) {
                world.Helper().Signal(SIGKILL);
                // Waits until the old process is gone, so that the board is read and the new
                // helper started with nothing of the first one still running.
                ASSERT_TRUE(world.Helper().Wait().has_value());
                EXPECT_EQ(world.Attribute("pwm1"), "222"); // nothing ran to restore it
                world.StartHelper();
            }
        }
        // Duty and mode are looked at in one poll because they are separate files and may be put
        // back a moment apart.
        EXPECT_TRUE(WaitUntil([&] {
            return world.Attribute("pwm1") == "128" && world.Attribute("pwm1_enable") == kAutomatic;
        })) << "pwm1 "
            << world.Attribute("pwm1") << ", enable " << world.Attribute("pwm1_enable");
        // The signal is checked in the case where both client and helper are still running and the
        // helper acted on its own.
        if (gone == Gone::HeartbeatsStop) {
            EXPECT_TRUE(WaitUntil([&] { return !client->Signals().empty(); }));
            ASSERT_FALSE(client->Signals().empty());
            EXPECT_EQ(client->Signals()[0].member, p::kReleasedSignal.name);
        }
    }
}

// The helper puts a foreign mode change right once and gives up at the second, so it does not
// fight without end with another program over the same output.
TEST(HelperBus, ModeChangedBehindItsBackIsSetAgainOnceThenGivenBack) {
    HelperWorld world(Polkit::Allows, {.extra = {"--tick-ms", "100"}});
    world.StartHelper();
    Client client(world.Address());
    const std::string lease = ClaimManual(client, world, 200);

    world.SetAttribute("pwm1_enable", "2"); // firmware or another program
    // Both are written again (looked at together: the duty may be read between its truncation
    // and its write).
    EXPECT_TRUE(WaitUntil(
        [&] { return world.Attribute("pwm1_enable") == "1" && world.Attribute("pwm1") == "200"; }));
    // The first correction is silent: a client hears of a change only when it costs it the output.
    EXPECT_TRUE(client.Signals().empty());

    world.SetAttribute("pwm1_enable", "2");
    EXPECT_TRUE(WaitUntil([&] { return !client.Signals().empty(); }));
    // Exactly one signal: the first change must not have been reported late, and the release must
    // not be reported twice.
    ASSERT_EQ(client.Signals().size(), 1u);
    EXPECT_EQ(client.Signals()[0].member, p::kReleasedSignal.name);
    EXPECT_EQ(client.Signals()[0].lease, lease);
    EXPECT_NE(client.Signals()[0].reason.find("changed"), std::string::npos);
    // The output goes back to mode 5 and duty 128 as they were at the claim, not to the mode 2
    // that the other program wrote.
    EXPECT_EQ(world.Attribute("pwm1_enable"), kAutomatic);
    EXPECT_EQ(world.Attribute("pwm1"), "128");
    EXPECT_EQ(client.Heartbeat(lease).error_name, p::errors::kUnknownLease);
}

TEST(HelperBus, ResumeFromSuspendWritesTheSettingsAgain) {
    // A tick far away: only the resume can put the settings back here.
    HelperWorld world(Polkit::Allows, {.extra = {"--tick-ms", "60000"}});
    world.StartLogind();
    world.StartHelper();
    Client client(world.Address());
    // The lease is not needed: the test makes no further call, and the helper has to restore 200
    // from what it remembers.
    ClaimManual(client, world, 200);
    // The firmware took the fan back while the machine slept.
    world.EmitPrepareForSleep(true);
    // Both files are changed between the two sleep signals, so the resume has to write mode and
    // duty again; restoring the mode alone would leave 90.
    world.SetAttribute("pwm1_enable", "5");
    world.SetAttribute("pwm1", "90");
    world.EmitPrepareForSleep(false);
    EXPECT_TRUE(WaitUntil(
        [&] { return world.Attribute("pwm1_enable") == "1" && world.Attribute("pwm1") == "200"; }));
}

// A held output whose fan reports 0 rpm is driven to the full duty of 255 instead of staying at
// the 120 that was asked for, and the client is told under its own lease.
TEST(HelperBus, FanStandingStillIsRaisedAndReported) {
    HelperWorld world(Polkit::Allows, {.extra = {"--tick-ms", "100", "--spin-up-ms", "300"}});
    world.StartHelper();
    Client client(world.Address());
    const std::string lease = ClaimManual(client, world, 120, 2); // fan2 turns at claim
    // The recorded tree has fan2 turning at 1180 rpm, so the helper sees a fan that ran and then
    // stopped, not one that was never connected.
    world.SetAttribute("fan2_input", "0");
    EXPECT_TRUE(WaitUntil([&] { return world.Attribute("pwm2") == "255"; }));
    EXPECT_TRUE(WaitUntil([&] { return !client.Signals().empty(); }));
    ASSERT_FALSE(client.Signals().empty());
    EXPECT_EQ(client.Signals()[0].member, p::kDutyRaisedSignal.name);
    EXPECT_EQ(client.Signals()[0].lease, lease);
}

} // namespace
} // namespace qmon::helper::testing
