#include "board_fixture.h"
#include "components/component_abi.h"

#include "board/core/key_value.h"

#include <cstdio>
#include <ftw.h>
#include <unistd.h>

namespace qmon::board::test {

std::string MakeTempDir() {
    std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : "/tmp") +
                       "/qmon-board-test.XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    return tmpl;
}

void RemoveTree(const std::string& dir) {
    ::nftw(
        dir.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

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
    root_ = MakeTempDir();
    dir_ = root_ + "/board";
    ::setenv("QMON_BOARD", dir_.c_str(), 1);
    CreateBoard(dir_, kDefaultProfileName);
}

void BoardTest::TearDown() {
    ::unsetenv("QMON_BOARD");
    RemoveTree(root_);
}

void BoardTest::CreateWith(const std::string& profile) {
    CreateBoard(dir_, profile, true);
}

void BoardTest::FreezeClock(double time, double load) {
    Session s(dir_, false);
    s.state().timeSource = "manual";
    s.state().manualTime = time;
    s.state().modelTime = time;
    s.state().load = FormatNumber(load);
    s.Touch();
    s.Commit();
}

void BoardTest::AdvanceClock(double seconds) {
    Session s(dir_, false);
    s.state().manualTime += seconds;
    s.Touch();
    s.Commit();
}

void BoardTest::PowerOn() {
    Session s(dir_);
    s.PowerOn();
    s.Commit();
}

std::u16string VariableName(const char* ascii) {
    std::u16string out;
    for (const char* p = ascii; *p != '\0'; ++p) {
        out += static_cast<char16_t>(*p);
    }
    out += u'\0';
    return out;
}

} // namespace qmon::board::test
