// Vornix on the host board: the fan outputs of the machine's hwmon chips, read side. The
// controller's fans 0, 1 and 2 are the outputs with the roles processor fan (10), fan 3 of
// the fan tray (11) and fan 1 (15, else fan 2, 16). The duty is pwmN (0-255), the mode
// pwmN_enable: 1 manual, 0 full speed (reported as manual at duty 255), 2 and above the
// chip's own automatic control. Changes go through fan_writer (qmon-helper) and the output is
// read again right after, so the next call reports what the chip holds; what the hardware
// has no counterpart for (zone limits and ranges, minimum duty, smoothing, the settings
// sequence) answers QMON_STATUS_NOT_SUPPORTED.

#include "components/vornix.h"

#include "components/component_status.h"
#include "host/components/fan_writer.h"
#include "host/components/host_board.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using qmon::host::HostBoard;
using qmon::host::RunHostCall;
using qmon::host::SensorEntry;

// The fan output behind controller fan `fan`, or null.
const SensorEntry* Output(HostBoard& board, int32_t fan) {
    static constexpr int32_t kIds[3][2] = {{qmon::host::kIdProcessorFan, -1},
                                           {qmon::host::kIdFan3, -1},
                                           {qmon::host::kIdFan1, qmon::host::kIdFan2}};
    if (fan < 0 || fan > 2) {
        return nullptr;
    }
    const auto& entries = board.Readings().Table().Entries(qmon::host::kTypeFanOutput);
    for (const int32_t id : kIds[fan]) {
        for (const SensorEntry& e : entries) {
            if (e.id == id) {
                return &e;
            }
        }
    }
    return nullptr;
}

qmon::host::FanOutput WriterOutput(HostBoard& board, const SensorEntry& e) {
    const auto& reading = board.Readings().Table().readings[e.reading];
    return {reading.chip_key, reading.channel};
}

// Runs a change through the writer, then reads the output again whatever the answer.
template <typename F> int32_t Change(HostBoard& board, const SensorEntry& e, F&& write) {
    const int32_t status = write(qmon::host::FanWriter::Get(), WriterOutput(board, e));
    board.Readings().UpdateOutput(e.reading);
    return status;
}

template <typename F> int32_t WithOutput(const char* call, int32_t fan, F&& body) {
    return RunHostCall<int32_t>(call, QMON_STATUS_NOT_SUPPORTED, [&](HostBoard& board) {
        const SensorEntry* e = Output(board, fan);
        return e == nullptr ? QMON_STATUS_NOT_SUPPORTED : body(board, *e);
    });
}

// The temperature behind controller zone `zone`, or null.
const SensorEntry* ZoneTemperature(HostBoard& board, int32_t zone) {
    static constexpr int32_t kIds[3] = {qmon::host::kIdProcessor, qmon::host::kIdZoneA,
                                        qmon::host::kIdZoneB};
    if (zone < 0 || zone > 2) {
        return nullptr;
    }
    for (const SensorEntry& e : board.Readings().Table().Entries(qmon::host::kTypeTemperature)) {
        if (e.id == kIds[zone]) {
            return &e;
        }
    }
    return nullptr;
}

int32_t NotSupported() {
    return QMON_STATUS_NOT_SUPPORTED;
}

} // namespace

QMON_HOST_ATTACH

int32_t SetZoneAssociation(int32_t, int32_t) {
    return NotSupported();
}

int32_t SetManualMode(int32_t fan, int32_t flag) {
    return WithOutput("SetManualMode", fan, [&](HostBoard& board, const SensorEntry& e) {
        return Change(board, e, [&](qmon::host::FanWriter& writer, const auto& output) {
            return writer.WriteMode(output, flag != 0);
        });
    });
}

int32_t GetManualMode(int32_t fan, int32_t* flag) {
    if (flag == nullptr) {
        return QMON_STATUS_NOT_SUPPORTED;
    }
    return WithOutput("GetManualMode", fan, [&](HostBoard& board, const SensorEntry& e) {
        const auto mode = board.Readings().Mode(e.reading);
        // An output without pwmN_enable is always under software control.
        *flag = !mode || *mode <= 1 ? 1 : 0;
        return 0;
    });
}

int32_t GetCurrentPwmDuty(int32_t fan, uint8_t* duty) {
    if (duty == nullptr) {
        return QMON_STATUS_NOT_SUPPORTED;
    }
    return WithOutput("GetCurrentPwmDuty", fan, [&](HostBoard& board, const SensorEntry& e) {
        const auto& r = board.Readings();
        if (const auto mode = r.Mode(e.reading); mode && *mode == 0) {
            *duty = 255; // full speed, whatever pwmN holds
            return 0;
        }
        const auto value = r.Value(e.reading);
        if (!value) {
            return QMON_STATUS_NOT_SUPPORTED;
        }
        *duty = static_cast<uint8_t>(*value);
        return 0;
    });
}

int32_t SetCurrentPwmDuty(int32_t fan, uint8_t duty) {
    return WithOutput("SetCurrentPwmDuty", fan, [&](HostBoard& board, const SensorEntry& e) {
        return Change(board, e, [&](qmon::host::FanWriter& writer, const auto& output) {
            return writer.WriteDuty(output, duty);
        });
    });
}

int32_t GetMinPWM(int32_t, uint32_t*) {
    return NotSupported();
}
int32_t SetMinPWM(int32_t, int32_t) {
    return NotSupported();
}
int32_t GetSmoothing(int32_t, double*) {
    return NotSupported();
}
int32_t SetSmoothing(int32_t, double) {
    return NotSupported();
}
int32_t GetMinOff(int32_t, int32_t*) {
    return NotSupported();
}
int32_t SetMinOff(int32_t, int32_t) {
    return NotSupported();
}
int32_t GetTempLimit(int32_t, int32_t*) {
    return NotSupported();
}
int32_t SetTempLimit(int32_t, int32_t) {
    return NotSupported();
}
int32_t GetAbsoluteLimit(int32_t zone, int32_t* limit) {
    if (limit == nullptr) {
        return QMON_STATUS_NOT_SUPPORTED;
    }
    return RunHostCall<int32_t>(
        "GetAbsoluteLimit", QMON_STATUS_NOT_SUPPORTED, [&](HostBoard& board) {
            const SensorEntry* e = ZoneTemperature(board, zone);
            const auto high = e == nullptr ? std::nullopt : board.Readings().High(e->reading);
            if (!high || !std::isfinite(*high) || *high < -273 || *high > 1000) {
                return QMON_STATUS_NOT_SUPPORTED;
            }
            *limit = static_cast<int32_t>(std::floor(*high));
            return 0;
        });
}
int32_t SetAbsoluteLimit(int32_t, int32_t) {
    return NotSupported();
}
int32_t GetZoneRange(int32_t, double*) {
    return NotSupported();
}
int32_t SetZoneRange(int32_t, double) {
    return NotSupported();
}

int32_t GetStrayn6Attributes(int32_t* high_frequency_pwm, int32_t* chip_type, int32_t* enabled) {
    // Not one of the board maker's monitor chips.
    for (int32_t* out : {high_frequency_pwm, chip_type, enabled}) {
        if (out != nullptr) {
            *out = 0;
        }
    }
    return NotSupported();
}

int32_t GetBmiBufferSize(int32_t* size) {
    if (size != nullptr) {
        *size = 0;
    }
    return NotSupported();
}

int32_t GetStrayn6BmiSequence(uint8_t*) {
    return NotSupported();
}

int32_t GetLock(int32_t* flag) {
    // Locked (read-only) unless qmon-helper can change one of the controller's outputs.
    if (flag == nullptr) {
        return QMON_STATUS_NOT_SUPPORTED;
    }
    *flag = 1;
    return RunHostCall<int32_t>("GetLock", 0, [&](HostBoard& board) {
        std::vector<qmon::host::FanOutput> outputs;
        for (int32_t fan = 0; fan < 3; ++fan) {
            if (const SensorEntry* e = Output(board, fan)) {
                outputs.push_back(WriterOutput(board, *e));
            }
        }
        *flag = !outputs.empty() && qmon::host::FanWriter::Get().CanWrite(outputs) ? 0 : 1;
        return 0;
    });
}

int32_t GetFanControlMessage(char* text, int32_t size) {
    if (text == nullptr || size < 1) {
        return VORNIX_MESSAGE_BAD_ARGUMENT;
    }
    text[0] = '\0';
    return RunHostCall<int32_t>(
        "GetFanControlMessage", VORNIX_MESSAGE_BAD_ARGUMENT, [&](HostBoard&) {
            const std::string message = qmon::host::FanWriter::Get().Message();
            if (message.size() >= static_cast<std::size_t>(size)) {
                return VORNIX_MESSAGE_TOO_SMALL;
            }
            std::memcpy(text, message.c_str(), message.size() + 1);
            return 0;
        });
}

float fnVornixVersion(void) {
    return 1.0f;
}
