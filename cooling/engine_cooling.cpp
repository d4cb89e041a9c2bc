/*
 * Connects the cooling model to the engine. The host keeps no copies: each method asks the engine
 * when called, so the model sees current values. It holds only a reference, so the engine must
 * outlive the host.
 */
#include "cooling/engine_cooling.h"

#include "components/dll_loader.h"
#include "engine/qmon_engine.h"

namespace qmon::cooling {

bool EngineCoolingHost::ZoneBLocked() const {
    return engine_.traits().zoneBLocked;
}

std::int32_t EngineCoolingHost::TControl() const {
    return engine_.platform().tControl;
}

bool EngineCoolingHost::CpuTempIsOffset() const {
    return engine_.CpuTempIsOffset() != 0;
}

std::optional<bool> EngineCoolingHost::SetQuestionGUIValue(engine::Uqi uqi, std::uint32_t value) {
    // CMOS exists before any model is built; a board without firmware setup has no questions.
    engine::CMOSQuestion* question = engine_.CMOS().QuestionDicts.Find(uqi);
    if (question == nullptr) {
        return std::nullopt;
    }
    // The value is stored before IsDirty is asked, so the answer is about the new choice.
    question->QuestionGUIValue = value;
    return question->IsDirty();
}

int EngineCoolingHost::MessageHandler(int message, int data, std::optional<int> value) {
    return engine_.MessageHandler(message, data, value);
}

std::int32_t EngineCoolingHost::SetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                                            std::uint32_t attributes, std::uint32_t size,
                                            const std::uint8_t* data) {
    return engine_.Quilm().SetVariable(name, guid, attributes, size, data);
}

std::shared_ptr<Cooling> MakeCooling(engine::QMONEngine& engine) {
    auto host = std::make_shared<EngineCoolingHost>(engine);
    return Cooling::Load(std::move(host), components::DllLoader(engine.registry(), engine.board()),
                         engine.registry());
}

std::function<void(engine::QMONEngine&)> CoolingBuilder(std::shared_ptr<Cooling>& into) {
    // `into` is captured by reference and written when the engine runs the builder. It is filled
    // before AttachCooling, which receives the model itself and not the shared pointer.
    return [&into](engine::QMONEngine& engine) {
        into = MakeCooling(engine);
        engine.AttachCooling(*into);
    };
}

} // namespace qmon::cooling
