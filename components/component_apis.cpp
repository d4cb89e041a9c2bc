#include "components/component_apis.h"

#include "components/dunvarra_type_defs.h"
#include "platform/error.h"

namespace qmon::components {
namespace {

// Looks up one export, failing with the loader's error kind when it is missing.
class Binder {
public:
    explicit Binder(const platform::DynamicLibrary& lib) : lib_(lib) {
        if (lib_.IsNull()) {
            throw Error(ERROR_DLL_LOAD,
                        "cannot bind the calls of an unloaded library " + lib_.Path());
        }
    }

    template <typename Fn> void operator()(Fn& slot, const char* name) const {
        slot = lib_.Function<Fn>(name);
        if (slot == nullptr) {
            throw Error(ERROR_DLL_LOAD, lib_.Path() + " does not export " + name);
        }
    }

private:
    const platform::DynamicLibrary& lib_;
};

} // namespace

TorvelApi TorvelApi::Bind(const platform::DynamicLibrary& lib) {
    const Binder bind(lib);
    TorvelApi api;
    bind(api.GetTorvelQuestionData, "GetTorvelQuestionData");
    bind(api.RebootSystem, "RebootSystem");
    return api;
}

QuilmApi QuilmApi::Bind(const platform::DynamicLibrary& lib) {
    const Binder bind(lib);
    QuilmApi api;
    bind(api.GetVariable, "GetVariable");
    bind(api.SetVariable, "SetVariable");
    return api;
}

SenvioApi SenvioApi::Bind(const platform::DynamicLibrary& lib) {
    const Binder bind(lib);
    SenvioApi api;
    bind(api.GetSensorCount, "GetSensorCount");
    bind(api.IdentifySensor, "IdentifySensor");
    bind(api.GetSensorCurrentValue, "GetSensorCurrentValue");
    bind(api.QueueFanRedetect, "QueueFanRedetect");
    bind(api.GetSensorState, "GetSensorState");
    bind(api.GetSensorThresholdHigh, "GetSensorThresholdHigh");
    bind(api.GetSensorThresholdLow, "GetSensorThresholdLow");
    bind(api.GetSensorNominalValue, "GetSensorNominalValue");
    bind(api.SetSensorThresholdHigh, "SetSensorThresholdHigh");
    bind(api.SetSensorThresholdLow, "SetSensorThresholdLow");
    bind(api.SetSensorNominalValue, "SetSensorNominalValue");
    bind(api.ThresholdChanged, "ThresholdChanged");
    bind(api.GetDefaultThresholdLow, "GetDefaultThresholdLow");
    bind(api.GetDefaultThresholdHigh, "GetDefaultThresholdHigh");
    bind(api.SensorSupported, "SensorSupported");
    bind(api.GetPollingInterval, "GetPollingInterval");
    bind(api.SetPollingInterval, "SetPollingInterval");
    return api;
}

VornixApi VornixApi::Bind(const platform::DynamicLibrary& lib) {
    const Binder bind(lib);
    VornixApi api;
    bind(api.SetZoneAssociation, "SetZoneAssociation");
    bind(api.SetManualMode, "SetManualMode");
    bind(api.GetManualMode, "GetManualMode");
    bind(api.GetCurrentPwmDuty, "GetCurrentPwmDuty");
    bind(api.SetCurrentPwmDuty, "SetCurrentPwmDuty");
    bind(api.GetMinPWM, "GetMinPWM");
    bind(api.SetMinPWM, "SetMinPWM");
    bind(api.GetSmoothing, "GetSmoothing");
    bind(api.SetSmoothing, "SetSmoothing");
    bind(api.GetMinOff, "GetMinOff");
    bind(api.SetMinOff, "SetMinOff");
    bind(api.GetTempLimit, "GetTempLimit");
    bind(api.SetTempLimit, "SetTempLimit");
    bind(api.GetAbsoluteLimit, "GetAbsoluteLimit");
    bind(api.SetAbsoluteLimit, "SetAbsoluteLimit");
    bind(api.GetZoneRange, "GetZoneRange");
    bind(api.SetZoneRange, "SetZoneRange");
    bind(api.GetStrayn6Attributes, "GetStrayn6Attributes");
    bind(api.GetBmiBufferSize, "GetBmiBufferSize");
    bind(api.GetStrayn6BmiSequence, "GetStrayn6BmiSequence");
    bind(api.GetLock, "GetLock");
    bind(api.fnVornixVersion, "fnVornixVersion");
    return api;
}

ClockApi ClockApi::Bind(const platform::DynamicLibrary& lib) {
    const Binder bind(lib);
    ClockApi api;
    bind(api.GetClockMode, "GetClockMode");
    bind(api.GetNumOfFreqSets, "GetNumOfFreqSets");
    bind(api.GetIndexedFreq, "GetIndexedFreq");
    bind(api.GetCurrentFreq, "GetCurrentFreq");
    bind(api.GetClockType, "GetClockType");
    bind(api.GetBaseFreq, "GetBaseFreq");
    bind(api.SetRealTimeFreq, "SetRealTimeFreq");
    bind(api.ClearResumeModeBit, "ClearResumeModeBit");
    return api;
}

SysInfoApi SysInfoApi::Bind(const platform::DynamicLibrary& lib) {
    const Binder bind(lib);
    SysInfoApi api;
    bind(api.SysInfoCreate, "SysInfoCreate");
    bind(api.SysInfoRelease, "SysInfoRelease");
    bind(api.SysInfoChildCount, "SysInfoChildCount");
    bind(api.SysInfoChildName, "SysInfoChildName");
    bind(api.SysInfoChildValue, "SysInfoChildValue");
    bind(api.SysInfoInstancesCount, "SysInfoInstancesCount");
    bind(api.SysInfoGetCurrentInstance, "SysInfoGetCurrentInstance");
    bind(api.SysInfoSetCurrentInstance, "SysInfoSetCurrentInstance");
    bind(api.SysInfoGetNextInstance, "SysInfoGetNextInstance");
    return api;
}

} // namespace qmon::components
