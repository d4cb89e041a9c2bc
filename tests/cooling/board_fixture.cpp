/*
 * Builds an engine with its cooling controller over a virtual board and takes both down in order.
 * SetUp makes the board and points the registry at its libraries. Start then recreates the board,
 * applies the test's edits and constructs the engine, which fills cooling_ through the builder.
 * Start may run repeatedly in one test, but references into the previous controller do not survive
 * it.
 */
#include "board_fixture.h"

#include "board/core/firmware_ids.h"

namespace qmon::cooling::boardtest {

std::optional<components::TorvelApi> BoardComponents::LoadTorvel() {
    // The handle is kept in a member so the library outlasts this call; the returned functions
    // live in it.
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
    board_ = std::make_unique<qmon::testing::VirtualBoard>();
    dir_ = board_->Dir();
    registry_->CreateKey(platform::kAppKey);
    registry_->SetValue(platform::kAppKey, "InstallDir", std::string(QMON_BOARD_COMPONENT_DIR));
}

void BoardCoolingTest::TearDown() {
    // The controller goes before the engine, and the engine before the board it runs on.
    cooling_.reset();
    engine_.reset();
    board_.reset();
}

engine::EngineEnvironment BoardCoolingTest::Environment(const std::string& firmware_version) {
    engine::EngineEnvironment environment;
    // Only a borrowed pointer: registry_ keeps ownership and must outlive the engine.
    environment.registry = registry_.get();
    environment.components = std::make_shared<BoardComponents>(*registry_, firmware_version);
    environment.locale_name = "en_US";
    environment.models.cooling = CoolingBuilder(cooling_);
    return environment;
}

void BoardCoolingTest::Start(const std::string& profile,
                             const std::function<void(board::BoardState&)>& prepare) {
    cooling_.reset();
    engine_.reset();
    board_->Recreate(profile);
    if (prepare) {
        // Edits come before the engine is constructed, so it starts from the changed state.
        board_->Edit(prepare);
    }
    // The version is read back from the board's own profile so that the fake machine reports the
    // same one.
    const std::string firmware_version = board::Session(dir_, false).profile().firmwareVersion;
    engine_ = std::make_unique<engine::QMONEngine>(Environment(firmware_version));
    // A failed assertion here leaves Start only; the calling test goes on.
    ASSERT_TRUE(cooling_);
}

board::BoardState BoardCoolingTest::State() {
    return board_->State();
}

std::optional<board::Variable> BoardCoolingTest::BmiVariable() const {
    return board_->Variable(board::kBmiName, board::kBmiGuid);
}

void BoardCoolingTest::InjectFault(const std::string& line) const {
    board_->SetFaults(line + "\n");
}

} // namespace qmon::cooling::boardtest
