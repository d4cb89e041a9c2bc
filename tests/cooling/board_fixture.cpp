#include "board_fixture.h"

#include "board/core/firmware_ids.h"

#include <cstdlib>
#include <fstream>
#include <ftw.h>
#include <unistd.h>

namespace qmon::cooling::boardtest {

std::optional<components::TorvelApi> BoardComponents::LoadTorvel() {
    torvel_ = loader_.LoadTorvel();
    if (torvel_.IsNull()) {
        return std::nullopt;
    }
    return components::TorvelApi::Bind(torvel_);
}

std::optional<components::QuilmApi> BoardComponents::LoadQuilm() {
    quilm_ = loader_.LoadQuilm();
    if (quilm_.IsNull()) {
        return std::nullopt;
    }
    return components::QuilmApi::Bind(quilm_);
}

std::unique_ptr<sysinfo::SysInfo> BoardComponents::CreateSysInfo() {
    machine_ = std::make_unique<sysinfo::test::FakeMachine>(firmware_version_);
    return std::make_unique<sysinfo::SysInfo>(machine_->root, machine_->wmi);
}

void BoardCoolingTest::SetUp() {
    std::string tmpl = "/tmp/qmon-cooling-board.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    dir_ = root_ + "/board";
    ::setenv("QMON_BOARD", dir_.c_str(), 1);
    registry_->CreateKey(platform::kAppKey);
    registry_->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
}

void BoardCoolingTest::TearDown() {
    engine_.reset();
    ::unsetenv("QMON_BOARD");
    ::nftw(
        root_.c_str(),
        [](const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

engine::EngineEnvironment BoardCoolingTest::Environment(const std::string& firmware_version) {
    engine::EngineEnvironment environment;
    environment.registry = registry_.get();
    environment.components = std::make_shared<BoardComponents>(*registry_, firmware_version);
    environment.locale_name = "en_US";
    environment.models.cooling = BuildCooling;
    return environment;
}

void BoardCoolingTest::Start(const std::string& profile,
                             const std::function<void(board::BoardState&)>& prepare) {
    engine_.reset();
    board::CreateBoard(dir_, profile, true);
    std::string firmware_version;
    {
        board::Session session(dir_, false);
        firmware_version = session.profile().firmwareVersion;
        if (prepare) {
            prepare(session.state());
            session.Touch();
        }
        session.Commit();
    }
    engine_ = std::make_unique<engine::QMONEngine>(Environment(firmware_version));
    ASSERT_TRUE(engine_->Cooling);
}

board::BoardState BoardCoolingTest::State() {
    board::Session session(dir_, false);
    return session.state();
}

std::optional<board::Variable> BoardCoolingTest::BmiVariable() const {
    return board::VariableStore(dir_ + "/efivars").Read(board::kBmiName, board::kBmiGuid);
}

void BoardCoolingTest::InjectFault(const std::string& line) const {
    std::ofstream(dir_ + "/faults") << line << "\n";
}

} // namespace qmon::cooling::boardtest
