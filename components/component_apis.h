#pragma once
// Typed tables of the board components' calls. A table is bound from a loaded library (every
// call must be exported) or filled by hand with fakes in tests; the core calls the components
// only through these tables.

#include "components/clock.h"
#include "components/quilm.h"
#include "components/senvio.h"
#include "components/sysinfo_component.h"
#include "components/torvel.h"
#include "components/vornix.h"
#include "platform/dynamic_library.h"

namespace qmon::components {

struct TorvelApi {
    GetTorvelQuestionDataFn GetTorvelQuestionData = nullptr;
    RebootSystemFn RebootSystem = nullptr;

    // Throws qmon::Error("DLL_LOAD_ERROR", ...) naming a missing export.
    static TorvelApi Bind(const platform::DynamicLibrary& lib);
};

struct QuilmApi {
    GetVariableFn GetVariable = nullptr;
    SetVariableFn SetVariable = nullptr;

    static QuilmApi Bind(const platform::DynamicLibrary& lib);
};

struct SenvioApi {
    GetSensorCountFn GetSensorCount = nullptr;
    IdentifySensorFn IdentifySensor = nullptr;
    GetSensorCurrentValueFn GetSensorCurrentValue = nullptr;
    QueueFanRedetectFn QueueFanRedetect = nullptr;
    GetSensorStateFn GetSensorState = nullptr;
    GetSensorThresholdFn GetSensorThresholdHigh = nullptr;
    GetSensorThresholdFn GetSensorThresholdLow = nullptr;
    GetSensorThresholdFn GetSensorNominalValue = nullptr;
    SetSensorThresholdFn SetSensorThresholdHigh = nullptr;
    SetSensorThresholdFn SetSensorThresholdLow = nullptr;
    SetSensorThresholdFn SetSensorNominalValue = nullptr;
    ThresholdChangedFn ThresholdChanged = nullptr;
    GetDefaultThresholdFn GetDefaultThresholdLow = nullptr;
    GetDefaultThresholdFn GetDefaultThresholdHigh = nullptr;
    SensorSupportedFn SensorSupported = nullptr;
    GetPollingIntervalFn GetPollingInterval = nullptr;
    SetPollingIntervalFn SetPollingInterval = nullptr;

    static SenvioApi Bind(const platform::DynamicLibrary& lib);
};

struct VornixApi {
    VornixSetIntFn SetZoneAssociation = nullptr;
    VornixSetIntFn SetManualMode = nullptr;
    VornixGetIntFn GetManualMode = nullptr;
    VornixGetByteFn GetCurrentPwmDuty = nullptr;
    VornixSetByteFn SetCurrentPwmDuty = nullptr;
    VornixGetUintFn GetMinPWM = nullptr;
    VornixSetIntFn SetMinPWM = nullptr;
    VornixGetDoubleFn GetSmoothing = nullptr;
    VornixSetDoubleFn SetSmoothing = nullptr;
    VornixGetIntFn GetMinOff = nullptr;
    VornixSetIntFn SetMinOff = nullptr;
    VornixGetIntFn GetTempLimit = nullptr;
    VornixSetIntFn SetTempLimit = nullptr;
    VornixGetIntFn GetAbsoluteLimit = nullptr;
    VornixSetIntFn SetAbsoluteLimit = nullptr;
    VornixGetDoubleFn GetZoneRange = nullptr;
    VornixSetDoubleFn SetZoneRange = nullptr;
    VornixAttributesFn GetStrayn6Attributes = nullptr;
    VornixGetSizeFn GetBmiBufferSize = nullptr;
    VornixSequenceFn GetStrayn6BmiSequence = nullptr;
    VornixGetSizeFn GetLock = nullptr;
    VornixVersionFn fnVornixVersion = nullptr;

    static VornixApi Bind(const platform::DynamicLibrary& lib);
};

struct ClockApi {
    ClockGetIntFn GetClockMode = nullptr;
    ClockGetIntFn GetNumOfFreqSets = nullptr;
    ClockIndexedFreqFn GetIndexedFreq = nullptr;
    ClockGetFreqFn GetCurrentFreq = nullptr;
    ClockGetIntFn GetClockType = nullptr;
    ClockGetFreqFn GetBaseFreq = nullptr;
    ClockSetFreqFn SetRealTimeFreq = nullptr;
    ClockVoidFn ClearResumeModeBit = nullptr;

    static ClockApi Bind(const platform::DynamicLibrary& lib);
};

struct SysInfoApi {
    SysInfoCreateFn SysInfoCreate = nullptr;
    SysInfoReleaseFn SysInfoRelease = nullptr;
    SysInfoChildCountFn SysInfoChildCount = nullptr;
    SysInfoChildNameFn SysInfoChildName = nullptr;
    SysInfoChildValueFn SysInfoChildValue = nullptr;
    SysInfoGetIntFn SysInfoInstancesCount = nullptr;
    SysInfoGetIntFn SysInfoGetCurrentInstance = nullptr;
    SysInfoSetIntFn SysInfoSetCurrentInstance = nullptr;
    SysInfoGetIntFn SysInfoGetNextInstance = nullptr;

    static SysInfoApi Bind(const platform::DynamicLibrary& lib);
};

} // namespace qmon::components
