// Every exported call of every component library, with the documented argument and result
// types, on every board profile; plus fault injection through the board's "faults" file.

#include "board_fixture.h"

#include "board/core/profile.h"
#include "components/component_abi.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <cmath>

namespace qmon::board::test {
namespace {

class AbiTest : public BoardTest {};

// Returns the identifiers in index order. An index is only a position from 0 to count - 1, while
// the identifier is what IdentifySensor reports for it, so a caller that does not care about order
// has to sort.
std::vector<int32_t> Identifiers(const components::SenvioApi& senvio, int32_t type) {
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < senvio.GetSensorCount(type); ++i) {
        ids.push_back(senvio.IdentifySensor(type, i));
    }
    return ids;
}

TEST_F(AbiTest, EveryCallOfEveryLibraryOnEveryProfile) {
    for (const std::string& name : BuiltinProfileNames()) {
        SCOPED_TRACE(name);
        // The board is replaced before the libraries are loaded, so nothing set for one profile
        // carries over to the next. The profile text is then parsed separately to get the expected
        // values.
        CreateWith(name);
        const Profile p = ParseProfile(BuiltinProfileText(name), name);
        LoadedComponents c = LoadComponents();

        // Senvio.
        const components::SenvioApi& s = c.senvio;
        EXPECT_EQ(s.SensorSupported(), 1);
        EXPECT_EQ(s.GetSensorCount(0), static_cast<int32_t>(p.temps.size()));
        EXPECT_EQ(s.GetSensorCount(4), static_cast<int32_t>(p.fans.size()));
        EXPECT_EQ(s.GetSensorCount(1), static_cast<int32_t>(p.volts.size()));
        // A type without sensors is answered with a count of 0, not with an error status.
        EXPECT_EQ(s.GetSensorCount(3), 0);
        std::vector<int32_t> temps = Identifiers(s, 0);
        // Every profile must offer exactly the identifiers 4, 5 and 6, but the order of their
        // indices is left open.
        std::sort(temps.begin(), temps.end());
        EXPECT_EQ(temps, (std::vector<int32_t>{4, 5, 6}));
        const std::vector<int32_t> fans = Identifiers(s, 4);
        EXPECT_NE(std::find(fans.begin(), fans.end(), 10), fans.end());
        // An index past the last sensor gives -1, which is no valid identifier.
        EXPECT_EQ(s.IdentifySensor(0, 99), -1);
        for (int32_t i = 0; i < s.GetSensorCount(0); ++i) {
            const double t = s.GetSensorCurrentValue(0, i);
            // On some profiles sensor 6 reports an offset, which is zero or negative, so -20 is a
            // good reading there and would fail the ordinary range of 10 to 110.
            if (s.IdentifySensor(0, i) == 6 && p.CpuTempIsOffset()) {
                EXPECT_LE(t, 0.0);
                EXPECT_GT(t, -100.0);
            } else {
                EXPECT_GT(t, 10.0);
                EXPECT_LT(t, 110.0);
            }
            // Starting at -1 makes the check for 0 prove that the call really wrote its output.
            int32_t last = -1;
            const double high = s.GetSensorThresholdHigh(0, i, &last);
            EXPECT_EQ(last, 0);
            EXPECT_LT(s.GetSensorThresholdLow(0, i, &last), high);
            EXPECT_TRUE(std::isfinite(s.GetSensorNominalValue(0, i, &last)));
            // This holds only while no threshold has been changed. The loop must therefore stay
            // ahead of the setter calls below, which move the high threshold of sensor 0 to 95.
            EXPECT_EQ(s.GetDefaultThresholdHigh(0, i), high);
            EXPECT_GE(s.GetSensorState(0, i), 0);
        }
        for (int32_t i = 0; i < s.GetSensorCount(1); ++i) {
            const double v = s.GetSensorCurrentValue(1, i);
            // The reading may stray 1 percent from the nominal value: a nominal 12.0 allows 11.88
            // to 12.12.
            EXPECT_NEAR(v, p.volts[static_cast<std::size_t>(i)].nominal,
                        p.volts[static_cast<std::size_t>(i)].nominal * 0.01);
            EXPECT_LT(s.GetDefaultThresholdLow(1, i), v);
            EXPECT_EQ(s.GetSensorState(1, i), 0);
        }
        for (int32_t i = 0; i < s.GetSensorCount(4); ++i) {
            EXPECT_GE(s.GetSensorCurrentValue(4, i), 0.0);
            EXPECT_LE(s.GetSensorCurrentValue(4, i), 12000.0);
        }
        // The threshold and nominal setters answer nonzero for success and 0 for a refusal, the
        // reverse of SetPollingInterval and of the Vornix and clock calls.
        EXPECT_EQ(s.SetSensorThresholdHigh(1, 0, 99.0, 0), 0) << "implausible voltage refused";
        EXPECT_NE(s.SetSensorThresholdHigh(0, 0, 95.0, 0), 0);
        // The last argument is an optional output, and null is accepted for it.
        EXPECT_EQ(s.GetSensorThresholdHigh(0, 0, nullptr), 95.0);
        // Changes are tracked per sensor: index 0 has just been given a new threshold, index 1 has
        // not.
        EXPECT_NE(s.ThresholdChanged(0, 0, 0), 0);
        EXPECT_EQ(s.ThresholdChanged(0, 1, 0), 0);
        EXPECT_NE(s.SetSensorThresholdLow(1, 0, 1.0, 0), 0);
        EXPECT_NE(s.SetSensorNominalValue(1, 0, 1.2, 0), 0);
        // Here 0 means accepted. An interval of 2000 is stored and read back, while 5 is refused.
        EXPECT_EQ(s.SetPollingInterval(2000), 0);
        EXPECT_EQ(s.GetPollingInterval(), 2000);
        EXPECT_NE(s.SetPollingInterval(5), 0);
        EXPECT_EQ(s.QueueFanRedetect(), 0);
        // A separate Session on the same directory sees the request, so it was written to the
        // board's files and not merely kept inside the library.
        EXPECT_TRUE(Session(dir_).state().fanRedetectQueued);

        // Vornix.
        const components::VornixApi& v = c.vornix;
        int32_t high_frequency = -1, chip = -1, enabled = -1;
        ASSERT_EQ(v.GetStrayn6Attributes(&high_frequency, &chip, &enabled), 0);
        EXPECT_EQ(chip, p.monitorChip);
        EXPECT_EQ(enabled, 1);
        // Each setting is written and read back on all three fan outputs. The outputs start at
        // values that differ from the expected ones, so a getter that wrote nothing would be
        // noticed.
        for (int32_t fan = 0; fan < 3; ++fan) {
            int32_t flag = -1;
            EXPECT_EQ(v.SetZoneAssociation(fan, fan == 0 ? 0 : 3), 0);
            EXPECT_EQ(v.SetManualMode(fan, 1), 0);
            EXPECT_EQ(v.GetManualMode(fan, &flag), 0);
            EXPECT_EQ(flag, 1);
            EXPECT_EQ(v.SetCurrentPwmDuty(fan, 127), 0);
            std::uint8_t duty = 0;
            EXPECT_EQ(v.GetCurrentPwmDuty(fan, &duty), 0);
            EXPECT_EQ(duty, 127);
            std::uint32_t min_pwm = 0;
            EXPECT_EQ(v.SetMinPWM(fan, 40), 0);
            EXPECT_EQ(v.GetMinPWM(fan, &min_pwm), 0);
            EXPECT_EQ(min_pwm, 40u);
            // A minimum of 300 lies beyond 255, the largest duty that the byte-sized duty calls
            // can carry.
            EXPECT_NE(v.SetMinPWM(fan, 300), 0);
            double smoothing = -1;
            EXPECT_EQ(v.SetSmoothing(fan, 3.5), 0);
            EXPECT_EQ(v.GetSmoothing(fan, &smoothing), 0);
            EXPECT_EQ(smoothing, 3.5);
            EXPECT_EQ(v.SetMinOff(fan, 0), 0);
            EXPECT_EQ(v.GetMinOff(fan, &flag), 0);
            EXPECT_EQ(flag, 0);
        }
        // Fans are numbered 0 to 2, so 3 is out of range. A null output pointer must come back as
        // a failing status too, not as a crash.
        EXPECT_NE(v.SetManualMode(3, 1), 0);
        EXPECT_NE(v.GetManualMode(0, nullptr), 0);
        for (int32_t zone = 0; zone < 3; ++zone) {
            // Where the CPU temperature is an offset, zone 0 takes its limits on that scale too:
            // -15 and -2 in place of 40 and 90. The other zones use ordinary temperatures on every
            // profile.
            const bool offset = zone == 0 && p.CpuTempIsOffset();
            const int32_t low = offset ? -15 : 40;
            int32_t out = 0;
            EXPECT_EQ(v.SetTempLimit(zone, low), 0);
            EXPECT_EQ(v.GetTempLimit(zone, &out), 0);
            EXPECT_EQ(out, low);
            EXPECT_EQ(v.SetAbsoluteLimit(zone, offset ? -2 : 90), 0);
            EXPECT_EQ(v.GetAbsoluteLimit(zone, &out), 0);
            EXPECT_EQ(out, offset ? -2 : 90);
            double range = 0;
            EXPECT_EQ(v.SetZoneRange(zone, 13.33), 0);
            EXPECT_EQ(v.GetZoneRange(zone, &range), 0);
            EXPECT_DOUBLE_EQ(range, 13.33);
            EXPECT_NE(v.SetZoneRange(zone, 13.0), 0) << "not one of the 16 ranges";
            if (offset) {
                EXPECT_NE(v.SetTempLimit(zone, 5), 0) << "offsets lie at or below 0";
            }
        }
        int32_t size = 0;
        ASSERT_EQ(v.GetBmiBufferSize(&size), 0);
        ASSERT_GT(size, 0);
        // Eight marker bytes follow the reported size. With a size of 32 the buffer has 40 bytes
        // and index 32 must still hold 0xEE; a short overrun lands in the spare bytes, where it
        // can be seen, and not in foreign memory.
        std::vector<std::uint8_t> sequence(static_cast<std::size_t>(size) + 8, 0xEE);
        EXPECT_EQ(v.GetStrayn6BmiSequence(sequence.data()), 0);
        EXPECT_EQ(sequence[static_cast<std::size_t>(size)], 0xEE) << "wrote past the size";
        int32_t lock = -1;
        EXPECT_EQ(v.GetLock(&lock), 0);
        EXPECT_EQ(lock, p.fanLock);
        EXPECT_GT(v.fnVornixVersion(), 0.0f);

        // clock.
        const components::ClockApi& k = c.clock;
        int32_t mode = -1, count = 0, type = -1;
        ASSERT_EQ(k.GetClockMode(&mode), 0);
        EXPECT_EQ(mode, p.clockMode);
        ASSERT_EQ(k.GetClockType(&type), 0);
        EXPECT_EQ(type, 1);
        ASSERT_EQ(k.GetNumOfFreqSets(&count), 0);
        // More than one set is needed for the last index, count - 1, to differ from set 0 read
        // below.
        ASSERT_GT(count, 1);
        double f[3] = {}, b[3] = {}, cur[3] = {};
        ASSERT_EQ(k.GetIndexedFreq(0, &f[0], &f[1], &f[2]), 0);
        ASSERT_EQ(k.GetBaseFreq(&b[0], &b[1], &b[2]), 0);
        ASSERT_EQ(k.GetCurrentFreq(&cur[0], &cur[1], &cur[2]), 0);
        // Before any change, frequency set 0, the base frequencies and the current ones are the
        // same three numbers, equal to those in the profile.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(f[i], p.baseFreq[static_cast<std::size_t>(i)]);
            EXPECT_EQ(b[i], f[i]);
            EXPECT_EQ(cur[i], f[i]);
        }
        EXPECT_EQ(k.GetIndexedFreq(count - 1, &f[0], &f[1], &f[2]), 0);
        // The count itself is the first index out of range.
        EXPECT_NE(k.GetIndexedFreq(count, &f[0], &f[1], &f[2]), 0);
        if (mode == 0) {
            EXPECT_NE(k.SetRealTimeFreq(b[0] * 1.05, b[1], b[2]), 0) << "default mode refuses";
        } else {
            // In the other modes the first frequency goes up by 5 percent, for example from 200 to
            // 210. The exact comparison works because both sides compute the same product and the
            // board must return it unrounded.
            ASSERT_EQ(k.SetRealTimeFreq(b[0] * 1.05, b[1], b[2]), 0);
            ASSERT_EQ(k.GetCurrentFreq(&cur[0], &cur[1], &cur[2]), 0);
            EXPECT_EQ(cur[0], b[0] * 1.05);
        }
        EXPECT_EQ(k.ClearResumeModeBit(), 0);
    }
}

// The optional call that reads every sensor of a type at once answers what the one-sensor
// call answers for each of them at the same moment.
TEST_F(AbiTest, AllSensorsOfATypeInOneCall) {
    // With the clock running, two reads of one sensor could differ. Frozen time makes the bulk
    // reading and the single readings comparable with exact equality.
    FreezeClock();
    LoadedComponents c = LoadComponents();
    const auto readAll = c.senvioLib.Function<GetSensorCurrentValuesFn>("GetSensorCurrentValues");
    ASSERT_NE(readAll, nullptr);
    for (const int32_t type : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        const int32_t count = c.senvio.GetSensorCount(type);
        // The two spare entries keep their -1.0 and show where writing stopped. They also give a
        // type with no sensors a real buffer to pass.
        std::vector<double> values(static_cast<std::size_t>(count) + 2, -1.0);
        ASSERT_EQ(readAll(type, values.data(), static_cast<int32_t>(values.size())), count);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_EQ(values[static_cast<std::size_t>(i)], c.senvio.GetSensorCurrentValue(type, i));
        }
        EXPECT_EQ(values[static_cast<std::size_t>(count)], -1.0) << "nothing past the sensors";
    }
    // A buffer too small takes what fits and learns the count; bad arguments are refused.
    double first[2] = {-1.0, -1.0};
    ASSERT_GT(c.senvio.GetSensorCount(0), 1);
    // The result is the number of sensors, not the number of values written: one value arrives,
    // first[1] stays untouched, and the caller can tell that the buffer was too short.
    EXPECT_EQ(readAll(0, first, 1), c.senvio.GetSensorCount(0));
    EXPECT_EQ(first[0], c.senvio.GetSensorCurrentValue(0, 0));
    EXPECT_EQ(first[1], -1.0);
    EXPECT_EQ(readAll(0, nullptr, 4), -1);
    EXPECT_EQ(readAll(0, first, -1), -1);
    // The library is already loaded, so the fault takes effect only because the file is consulted
    // again at the time of the call.
    platform::WriteFileAtomically(FilePath("faults"), "GetSensorCurrentValues = -1\n");
    EXPECT_EQ(readAll(0, first, 2), -1);
    // A fault of the one-sensor reading reaches this reading too.
    for (const char* fault : {"-5", "nan"}) {
        platform::WriteFileAtomically(FilePath("faults"),
                                      std::string("GetSensorCurrentValue = ") + fault + "\n");
        // Writing the file replaced its whole content, so the earlier fault of the bulk call is
        // gone and it returns the count again, now with faulty values in the buffer.
        ASSERT_EQ(readAll(0, first, 2), c.senvio.GetSensorCount(0));
        for (const double value : first) {
            // NaN never equals itself, so the test first compares whether both readings are NaN
            // and checks the number only when they are not.
            EXPECT_EQ(std::isnan(value), std::isnan(c.senvio.GetSensorCurrentValue(0, 0)));
            if (!std::isnan(value)) {
                EXPECT_EQ(value, -5.0);
            }
        }
    }
}

TEST_F(AbiTest, InjectedFaultsReturnTheirStatusAndCanRefuseLoading) {
    {
        // The inner block ends the life of these libraries before the file forbids loading Senvio,
        // so the attempt below is a new load.
        LoadedComponents c = LoadComponents();
        platform::WriteFileAtomically(FilePath("faults"), "GetSensorCount = 9\n"
                                                          "GetSensorCurrentValue = -5\n"
                                                          "GetClockMode = 33\n"
                                                          "fnVornixVersion = 0\n");
        EXPECT_EQ(c.senvio.GetSensorCount(0), 9);
        EXPECT_EQ(c.senvio.GetSensorCurrentValue(0, 0), -5.0);
        int32_t mode = -1;
        EXPECT_EQ(c.clock.GetClockMode(&mode), 33);
        EXPECT_EQ(mode, -1) << "a failing call leaves its outputs alone";
        EXPECT_EQ(c.vornix.fnVornixVersion(), 0.0f);
        // A fault belongs to the call's name, not to its arguments, so type 4 is answered with 9
        // just as type 0 was.
        EXPECT_EQ(c.senvio.GetSensorCount(4), 9);
        EXPECT_EQ(c.senvio.IdentifySensor(0, 0) >= 0, true) << "other calls unaffected";
    }
    // This replaces all the faults set before. Only Senvio is refused now, and Vornix must still
    // load.
    platform::WriteFileAtomically(FilePath("faults"), "load.Senvio = fail\n");
    const std::string dir = QMON_BOARD_COMPONENT_DIR;
    const auto senvio =
        platform::DynamicLibrary::Load(dir + "/Senvio", QMON_COMPONENT_INTERFACE_VERSION);
    EXPECT_TRUE(senvio.IsNull());
    EXPECT_NE(senvio.Error().find("refused"), std::string::npos) << senvio.Error();
    EXPECT_FALSE(
        platform::DynamicLibrary::Load(dir + "/Vornix", QMON_COMPONENT_INTERFACE_VERSION).IsNull());
    // A caller of another interface version is refused by every component.
    for (const char* library : {"Torvel", "Quilm", "Vornix", "clock", "SystemInfoQMON"}) {
        const auto other = platform::DynamicLibrary::Load(dir + "/" + library,
                                                          QMON_COMPONENT_INTERFACE_VERSION + 1);
        EXPECT_TRUE(other.IsNull()) << library;
        EXPECT_NE(other.Error().find("status 2"), std::string::npos) << other.Error();
    }
    // A faults file naming an unknown call is a broken board file: calls fail with a status.
    platform::WriteFileAtomically(FilePath("faults"), "NoSuchCall = 1\n");
    const auto clock = platform::DynamicLibrary::Load(
        std::string(QMON_BOARD_COMPONENT_DIR) + "/clock", QMON_COMPONENT_INTERFACE_VERSION);
    // Loading still succeeds with the unknown name in the file; the trouble shows up only as a
    // nonzero status from the call itself.
    ASSERT_FALSE(clock.IsNull());
    int32_t mode = -1;
    EXPECT_NE(components::ClockApi::Bind(clock).GetClockMode(&mode), 0);
}

} // namespace
} // namespace qmon::board::test
