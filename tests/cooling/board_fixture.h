#pragma once
// A virtual board per test in a fresh directory named by QMON_BOARD, and the engine built
// over the board's component libraries with the cooling builder.

#include "board/core/board.h"
#include "board/core/efivars.h"
#include "components/dll_loader.h"
#include "cooling/engine_cooling.h"
#include "engine/qmon_engine.h"
#include "platform/registry.h"
#include "tests/support/fake_sources.h"
#include "tests/support/virtual_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qmon::cooling::boardtest {

// The setup-question store and the firmware variable service from the board's libraries;
// the system facts from an in-memory machine carrying the board's firmware version.
class BoardComponents : public engine::ComponentProvider {
public:
    BoardComponents(const platform::Registry& registry, std::string firmware_version)
        : loader_(registry), firmware_version_(std::move(firmware_version)) {}

    std::optional<components::TorvelApi> LoadTorvel() override;
    std::optional<components::QuilmApi> LoadQuilm() override;
    std::unique_ptr<sysinfo::SysInfo> CreateSysInfo() override;

private:
    components::DllLoader loader_;
    std::string firmware_version_;
    platform::DynamicLibrary torvel_, quilm_;
    std::unique_ptr<sysinfo::test::FakeMachine> machine_;
};

class BoardCoolingTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the board, lets `prepare` change its state, then builds the engine over it.
    void Start(const std::string& profile,
               const std::function<void(board::BoardState&)>& prepare = {});
    // The environment Start builds the engine with.
    engine::EngineEnvironment Environment(const std::string& firmware_version);

    Cooling& cooling() { return *cooling_; }
    // The board's state as its files hold it now.
    board::BoardState State();
    board::ZoneState Zone(int zone) { return State().zones[static_cast<std::size_t>(zone)]; }
    board::FanChannel Output(int fan) { return State().fans[static_cast<std::size_t>(fan)]; }
    std::optional<board::Variable> BmiVariable() const;
    // Writes the board's fault file with one line ("SetVariable = 5").
    void InjectFault(const std::string& line) const;

    std::unique_ptr<qmon::testing::VirtualBoard> board_;
    std::string dir_;
    std::unique_ptr<platform::Registry> registry_ = platform::MakeMemoryRegistry();
    std::unique_ptr<engine::QMONEngine> engine_;
    // The cooling controller the builder made; it goes before the engine.
    std::shared_ptr<Cooling> cooling_;
};

} // namespace qmon::cooling::boardtest
