// Each failing step of the provider reaches the caller as its HRESULT (or 1003, 1168, 0).

#include "platform/cimv2/com.h"
#include "wmi/thread_record.h"

#include "wendry_helpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace qmon::wendry {
namespace {

using cimv2::testing::InjectFailure;
using cimv2::testing::Step;
using test::WendryFixture;

// HRESULTs are cast to the unsigned type of Outcome::lastError, so failure codes and plain codes
// such as 1003 compare the same way.
constexpr std::uint32_t Hr(cimv2::HRESULT hr) {
    return static_cast<std::uint32_t>(hr);
}

// The initial values match no result or last error expected in these tests, so a field that was
// never filled in fails its check.
struct Outcome {
    std::int32_t result = -1;
    std::uint32_t lastError = 0xFFFFFFFF;
};

Outcome GetVersion() {
    // The getter is given no size for its text, so the buffer must have room for the whole version
    // and its terminator.
    char text[128];
    Outcome o;
    o.result = WMIGetString("Win32_BIOS", 1, "SMBIOSBIOSVersion", text);
    // Read directly after the getter, before another library call can replace the value.
    o.lastError = WendryGetLastError();
    return o;
}

// Runs `body` on a new thread, whose record is set up at its first call.
template <typename F> void OnNewThread(F body) {
    // Joining at once keeps the caller's by-reference captures valid, and the thread's own
    // clean-up is over before the caller compares object counts.
    std::thread t(body);
    t.join();
}

struct SetUpCase {
    const char* name;
    Step step;
    cimv2::HRESULT hr;
};

void PrintTo(const SetUpCase& c, std::ostream* os) {
    *os << c.name;
}

class ThreadSetUpFaultTest : public WendryFixture,
                             public ::testing::WithParamInterface<SetUpCase> {};

TEST_P(ThreadSetUpFaultTest, FirstCallReportsTheHresultLaterCalls1003) {
    const SetUpCase& c = GetParam();
    // The fixture's SetUp has already called the library on the main thread, so process-wide
    // security may be set by now. The reset lets the new thread go through that step itself.
    cimv2::testing::ResetProcessSecurity();
    const int locatorsBefore = cimv2::testing::LiveLocators();
    InjectFailure(c.step, c.hr);
    OnNewThread([&] {
        const Outcome first = GetVersion();
        EXPECT_EQ(first.result, 0);
        EXPECT_EQ(first.lastError, Hr(c.hr));
        EXPECT_FALSE(cimv2::ThreadHasJoined()) << "COM left again after the failed set-up";
        // With the injected failure gone, the second call's 1003 can only come from the thread's
        // missing record: set-up is not tried again on this thread.
        cimv2::testing::ClearInjectedFailures();
        const Outcome later = GetVersion();
        EXPECT_EQ(later.result, 0);
        EXPECT_EQ(later.lastError, 1003u) << "a thread without a record";
        EXPECT_EQ(WMISelectNamespace("", ""), 0);
        EXPECT_EQ(WendryGetLastError(), 1003u);
    });
    // The thread has ended, so equal counts show that a set-up failing at this step leaves no
    // locator behind.
    EXPECT_EQ(cimv2::testing::LiveLocators(), locatorsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ThreadSetUpFaultTest,
    ::testing::Values(SetUpCase{"ComSetUp", Step::ThreadInit, cimv2::kE_OUTOFMEMORY},
                      SetUpCase{"Security", Step::Security, cimv2::kE_FAIL},
                      SetUpCase{"Locator", Step::Locator, cimv2::MakeHresult(0x80040154)}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(WendryFixture, ChangedThreadModelFallsBackToSingleThreaded) {
    OnNewThread([] {
        ASSERT_EQ(cimv2::CoInitializeThread(cimv2::Apartment::SingleThreaded), cimv2::kS_OK);
        EXPECT_EQ(GetVersion().result, 1) << "set-up joined again as single-threaded";
        // Balances the explicit join above; the library's own join on this thread is counted
        // separately.
        cimv2::CoUninitializeThread();
    });
    OnNewThread([] {
        // The count of 1 makes only the first join fail. The second attempt, as single-threaded,
        // then goes through and the getter succeeds.
        InjectFailure(Step::ThreadInit, cimv2::kRPC_E_CHANGED_MODE, 1);
        EXPECT_EQ(GetVersion().result, 1);
    });
}

TEST_F(WendryFixture, SecurityAlreadySetIsAccepted) {
    OnNewThread([] {
        InjectFailure(Step::Security, cimv2::kRPC_E_TOO_LATE);
        EXPECT_EQ(GetVersion().result, 1);
    });
}

TEST_F(WendryFixture, ConnectFailureReachesSelectAndGetters) {
    // No count is given, so the failure also meets the getter's own attempt at the default
    // connection. That is why the getter reports 1003 and not the HRESULT.
    InjectFailure(Step::Connect, cimv2::kWBEM_E_FAILED);
    EXPECT_EQ(WMISelectNamespace("", ""), 0);
    EXPECT_EQ(WendryGetLastError(), Hr(cimv2::kWBEM_E_FAILED));
    const Outcome o = GetVersion();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.lastError, 1003u) << "no connection and the default cannot be made";
}

TEST_F(WendryFixture, ProxyBlanketFailureLeavesNoConnection) {
    // Taken after SetUp has selected the default namespace, so it includes that connection. The
    // failed selection drops it and keeps no new one, hence one fewer below.
    const int connections = cimv2::testing::LiveConnections();
    InjectFailure(Step::ProxyBlanket, cimv2::kE_INVALIDARG, 1);
    EXPECT_EQ(WMISelectNamespace("", "root\\cimv2"), 0);
    EXPECT_EQ(WendryGetLastError(), Hr(cimv2::kE_INVALIDARG));
    EXPECT_EQ(cimv2::testing::LiveConnections(), connections - 1) << "the connection was released";
    EXPECT_EQ(GetVersion().result, 1);
    EXPECT_EQ(test::LastConnectPath(), u"ROOT\\CIMV2") << "the getter chose the default";
}

TEST_F(WendryFixture, QueryFailureIsTheHresult) {
    InjectFailure(Step::Query, cimv2::kWBEM_E_FAILED);
    const Outcome o = GetVersion();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.lastError, Hr(cimv2::kWBEM_E_FAILED));
}

TEST_F(WendryFixture, EnumeratorFailureMeansNotFound) {
    // A failure while fetching the instance is reported as 1168, the same code as an instance that
    // does not exist.
    InjectFailure(Step::Next, cimv2::kWBEM_E_FAILED);
    const Outcome o = GetVersion();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.lastError, 1168u);
}

TEST_F(WendryFixture, PropertyReadMustBeExactSuccess) {
    InjectFailure(Step::Get, cimv2::kWBEM_E_FAILED, 1);
    Outcome o = GetVersion();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.lastError, Hr(cimv2::kWBEM_E_FAILED));
    // S_FALSE is 1, a success code by its sign. The getter still returns 0 and passes the 1 on as
    // the last error.
    InjectFailure(Step::Get, cimv2::kS_FALSE, 1);
    o = GetVersion();
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(o.lastError, 1u) << "a success other than S_OK still ends the call";
    EXPECT_EQ(GetVersion().result, 1);
}

TEST_F(WendryFixture, ConversionFailureSetsZero) {
    std::int32_t value = 0;
    // Instance 0 is refused with 87, which leaves a nonzero last error. The 0 after the next call
    // must then have been set by that call.
    EXPECT_EQ(WMIGetLong("Win32_BIOS", 0, "Name", &value), 0);
    ASSERT_EQ(WendryGetLastError(), 87u);
    EXPECT_EQ(WMIGetLong("Win32_BIOS", 1, "SerialNumber", &value), 0) << "a null value";
    EXPECT_EQ(WendryGetLastError(), 0u);
}

TEST_F(WendryFixture, FailedLoadRefusesEveryCallUntilLoadedAgain) {
    const int locators = cimv2::testing::LiveLocators();
    UnloadLibraryState();
    EXPECT_EQ(cimv2::testing::LiveLocators(), locators - 1) << "unload freed the record";
    InjectFailure(Step::Locator, cimv2::kE_OUTOFMEMORY);
    ASSERT_EQ(LoadLibraryState(), cimv2::kE_OUTOFMEMORY);
    // Cleared before the new thread starts, so the E_OUTOFMEMORY it sees is the remembered result
    // of the failed load.
    cimv2::testing::ClearInjectedFailures();
    OnNewThread([] {
        const Outcome o = GetVersion();
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.lastError, Hr(cimv2::kE_OUTOFMEMORY));
    });
    EXPECT_EQ(WMISelectNamespace("", ""), 0);

    // The failed load is undone before loading again, which also leaves the library usable for the
    // tests that follow.
    UnloadLibraryState();
    ASSERT_EQ(LoadLibraryState(), std::nullopt);
    EXPECT_EQ(GetVersion().result, 1);
}

TEST_F(WendryFixture, RecordsAreReleasedWhenThreadsEnd) {
    const int locators = cimv2::testing::LiveLocators();
    const int connections = cimv2::testing::LiveConnections();
    // While the thread lives, its first getter has added one locator and one connection; both must
    // be gone after the join.
    OnNewThread([&] {
        EXPECT_EQ(GetVersion().result, 1);
        EXPECT_EQ(cimv2::testing::LiveLocators(), locators + 1);
        EXPECT_EQ(cimv2::testing::LiveConnections(), connections + 1);
    });
    EXPECT_EQ(cimv2::testing::LiveLocators(), locators);
    EXPECT_EQ(cimv2::testing::LiveConnections(), connections);
}

} // namespace
} // namespace qmon::wendry
