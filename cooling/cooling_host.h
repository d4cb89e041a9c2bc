#pragma once
// What the cooling model needs from the engine: the board's fan rules and the processor's
// thermal facts, the fan-mode setup questions, the message bus and the firmware variable
// service. The program passes the engine (EngineCoolingHost); tests pass a fake.

#include "engine/uqi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace qmon::cooling {

class CoolingHost {
public:
    virtual ~CoolingHost() = default;

    // The fan controller keeps zone B (SENSOR_TEMP_ZONE_3) to itself (engine::BoardTraits).
    virtual bool ZoneBLocked() const = 0;
    // The processor's thermal control temperature in degrees Celsius; 0 when unknown.
    virtual std::int32_t TControl() const = 0;
    // True when the processor temperature is reported as an offset below tControl.
    virtual bool CpuTempIsOffset() const = 0;

    // Sets the chosen (GUI) value of a setup question. Returns whether the question now
    // differs from the firmware's value, or absent when there is no such question.
    virtual std::optional<bool> SetQuestionGUIValue(engine::Uqi uqi, std::uint32_t value) = 0;

    // The engine's message bus; SUCCESS or FAIL, never throws.
    virtual int MessageHandler(int message, int data, std::optional<int> value) = 0;

    // The firmware variable service's SetVariable: name (UTF-16LE with its terminating zero),
    // 16-byte GUID, attributes, data size and data. 0 on success.
    virtual std::int32_t SetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                                     std::uint32_t attributes, std::uint32_t size,
                                     const std::uint8_t* data) = 0;
};

} // namespace qmon::cooling
