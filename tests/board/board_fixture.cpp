/*
 * Loads the five component libraries and binds their call tables, and gives each test a virtual
 * board of its own. SetUp creates the board and copies its paths into members; the other fixture
 * methods pass their work on to it, so they are usable only until TearDown destroys it. A library
 * has to be loaded before its table is bound, and both travel in one struct so that the tables do
 * not outlive what they call.
 */
#include "board_fixture.h"
#include "components/component_abi.h"

namespace qmon::board::test {

LoadedComponents LoadComponents() {
    LoadedComponents c;
    const std::string dir = QMON_BOARD_COMPONENT_DIR;
    c.torvelLib = platform::DynamicLibrary::Load(dir + "/Torvel", QMON_COMPONENT_INTERFACE_VERSION);
    c.quilmLib = platform::DynamicLibrary::Load(dir + "/Quilm", QMON_COMPONENT_INTERFACE_VERSION);
    c.senvioLib = platform::DynamicLibrary::Load(dir + "/Senvio", QMON_COMPONENT_INTERFACE_VERSION);
    c.vornixLib = platform::DynamicLibrary::Load(dir + "/Vornix", QMON_COMPONENT_INTERFACE_VERSION);
    c.clockLib = platform::DynamicLibrary::Load(dir + "/clock", QMON_COMPONENT_INTERFACE_VERSION);
    c.torvel = components::TorvelApi::Bind(c.torvelLib);
    c.quilm = components::QuilmApi::Bind(c.quilmLib);
    c.senvio = components::SenvioApi::Bind(c.senvioLib);
    c.vornix = components::VornixApi::Bind(c.vornixLib);
    c.clock = components::ClockApi::Bind(c.clockLib);
    return c;
}

void BoardTest::SetUp() {
    board_ = std::make_unique<qmon::testing::VirtualBoard>();
    root_ = board_->Root();
    dir_ = board_->Dir();
}

void BoardTest::TearDown() {
    board_.reset();
}

void BoardTest::CreateWith(const std::string& profile) {
    board_->Recreate(profile);
}

void BoardTest::FreezeClock(double time, double load) {
    board_->FreezeClock(time, load);
}

void BoardTest::AdvanceClock(double seconds) {
    board_->AdvanceClock(seconds);
}

void BoardTest::PowerOn() {
    board_->PowerOn();
}

// Widens one byte to one 16-bit unit, so it suits ASCII only. The zero is part of the string's
// size: "Clock" gives 6 units, or 12 bytes.
std::u16string VariableName(const char* ascii) {
    std::u16string out;
    for (const char* p = ascii; *p != '\0'; ++p) {
        out += static_cast<char16_t>(*p);
    }
    out += u'\0';
    return out;
}

} // namespace qmon::board::test
