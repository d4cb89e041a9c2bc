#pragma once
// Wiring of the cooling model into the engine: the engine as the model's host, and the
// builder the engine calls when it creates its models.

#include "cooling/cooling.h"
#include "cooling/cooling_host.h"

#include <functional>
#include <memory>

namespace qmon::engine {
class QMONEngine;
}

namespace qmon::cooling {

// The engine seen by the cooling model: the board's traits, tControl and the offset flag as
// the engine holds them at each call, the fan questions of CMOS, the message bus and the
// firmware variable service.
class EngineCoolingHost : public CoolingHost {
public:
    explicit EngineCoolingHost(engine::QMONEngine& engine) : engine_(engine) {}

    bool ZoneBLocked() const override;
    std::int32_t TControl() const override;
    bool CpuTempIsOffset() const override;
    std::optional<bool> SetQuestionGUIValue(engine::Uqi uqi, std::uint32_t value) override;
    int MessageHandler(int message, int data, std::optional<int> value) override;
    std::int32_t SetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                             std::uint32_t attributes, std::uint32_t size,
                             const std::uint8_t* data) override;

private:
    engine::QMONEngine& engine_;
};

// Loads the fan controller and the sensor library from the install directory named in the
// engine's registry and builds the cooling model over the engine.
std::shared_ptr<Cooling> MakeCooling(engine::QMONEngine& engine);

// The engine's cooling builder (EngineEnvironment::models.cooling): MakeCooling into `into`
// (which must stay where it is until the engine's construction ended), then
// QMONEngine::AttachCooling.
std::function<void(engine::QMONEngine&)> CoolingBuilder(std::shared_ptr<Cooling>& into);

} // namespace qmon::cooling
