/*
 * Holds one list macro per board component and produces nothing until other code expands it. A
 * user passes the name of a two-argument macro as X, and the list pastes one use of it per row, in
 * row order. The first argument is the function pointer type from the component's C header and the
 * second the exact name of the exported function, so one row can declare a table member, look up a
 * symbol or name an export. No header is included here, so the types must be declared wherever X
 * turns them into code.
 */
#pragma once
/* The calls of each board component, one list per component: X(type of the call, name).
 * The call tables (component_apis.h), their binding, the completeness checks, the board
 * libraries' export map and the export test are all made from these lists, so a call is
 * added here and in its component's C header only. Plain preprocessor text: the export map
 * is produced from this file by the C preprocessor. */

#define QMON_TORVEL_CALLS(X)                                                                       \
    X(GetTorvelQuestionDataFn, GetTorvelQuestionData)                                              \
    X(RebootSystemFn, RebootSystem)

/* With X(type, name) defined as "type name;" this list becomes "GetVariableFn GetVariable;
   SetVariableFn SetVariable;". Each row but the last ends in a backslash; a row added at the end
   needs one on the row before it, or the macro stops there. */
#define QMON_QUILM_CALLS(X)                                                                        \
    X(GetVariableFn, GetVariable)                                                                  \
    X(SetVariableFn, SetVariable)

/* Calls with the same signature share a type: the three threshold getters are all
   GetSensorThresholdFn, so the compiler does not notice if two of their names are swapped.
   GetSensorName and GetSensorCurrentValues stay out of the list because a board may lack them; a
   row here would make them required. */
#define QMON_SENVIO_CALLS(X)                                                                       \
    X(GetSensorCountFn, GetSensorCount)                                                            \
    X(IdentifySensorFn, IdentifySensor)                                                            \
    X(GetSensorCurrentValueFn, GetSensorCurrentValue)                                              \
    X(QueueFanRedetectFn, QueueFanRedetect)                                                        \
    X(GetSensorStateFn, GetSensorState)                                                            \
    X(GetSensorThresholdFn, GetSensorThresholdHigh)                                                \
    X(GetSensorThresholdFn, GetSensorThresholdLow)                                                 \
    X(GetSensorThresholdFn, GetSensorNominalValue)                                                 \
    X(SetSensorThresholdFn, SetSensorThresholdHigh)                                                \
    X(SetSensorThresholdFn, SetSensorThresholdLow)                                                 \
    X(SetSensorThresholdFn, SetSensorNominalValue)                                                 \
    X(ThresholdChangedFn, ThresholdChanged)                                                        \
    X(GetDefaultThresholdFn, GetDefaultThresholdLow)                                               \
    X(GetDefaultThresholdFn, GetDefaultThresholdHigh)                                              \
    X(SensorSupportedFn, SensorSupported)                                                          \
    X(GetPollingIntervalFn, GetPollingInterval)                                                    \
    X(SetPollingIntervalFn, SetPollingInterval)

/* The types follow the C signatures, not the Get and Set pairs: GetMinPWM fills a uint32_t while
   SetMinPWM takes an int32_t. GetLock uses VornixGetSizeFn because it too takes a single int32_t
   pointer. fnVornixVersion returns a float, so code made from the rows cannot treat each result as
   a status. GetFanControlMessage is optional and looked up by name, so it has no row. */
#define QMON_VORNIX_CALLS(X)                                                                       \
    X(VornixSetIntFn, SetZoneAssociation)                                                          \
    X(VornixSetIntFn, SetManualMode)                                                               \
    X(VornixGetIntFn, GetManualMode)                                                               \
    X(VornixGetByteFn, GetCurrentPwmDuty)                                                          \
    X(VornixSetByteFn, SetCurrentPwmDuty)                                                          \
    X(VornixGetUintFn, GetMinPWM)                                                                  \
    X(VornixSetIntFn, SetMinPWM)                                                                   \
    X(VornixGetDoubleFn, GetSmoothing)                                                             \
    X(VornixSetDoubleFn, SetSmoothing)                                                             \
    X(VornixGetIntFn, GetMinOff)                                                                   \
    X(VornixSetIntFn, SetMinOff)                                                                   \
    X(VornixGetIntFn, GetTempLimit)                                                                \
    X(VornixSetIntFn, SetTempLimit)                                                                \
    X(VornixGetIntFn, GetAbsoluteLimit)                                                            \
    X(VornixSetIntFn, SetAbsoluteLimit)                                                            \
    X(VornixGetDoubleFn, GetZoneRange)                                                             \
    X(VornixSetDoubleFn, SetZoneRange)                                                             \
    X(VornixAttributesFn, GetStrayn6Attributes)                                                    \
    X(VornixGetSizeFn, GetBmiBufferSize)                                                           \
    X(VornixSequenceFn, GetStrayn6BmiSequence)                                                     \
    X(VornixGetSizeFn, GetLock)                                                                    \
    X(VornixVersionFn, fnVornixVersion)

/* Three calls share ClockGetIntFn and two share ClockGetFreqFn, so a change to either type reaches
   each row that names it. */
#define QMON_CLOCK_CALLS(X)                                                                        \
    X(ClockGetIntFn, GetClockMode)                                                                 \
    X(ClockGetIntFn, GetNumOfFreqSets)                                                             \
    X(ClockIndexedFreqFn, GetIndexedFreq)                                                          \
    X(ClockGetFreqFn, GetCurrentFreq)                                                              \
    X(ClockGetIntFn, GetClockType)                                                                 \
    X(ClockGetFreqFn, GetBaseFreq)                                                                 \
    X(ClockSetFreqFn, SetRealTimeFreq)                                                             \
    X(ClockVoidFn, ClearResumeModeBit)

/* SysInfoCreate returns the root and SysInfoRelease returns nothing; the other rows return a
   status. SysInfoGetIntFn serves the instance count, the current instance and the next instance,
   which all take a node and an int32_t to fill. */
#define QMON_SYSINFO_CALLS(X)                                                                      \
    X(SysInfoCreateFn, SysInfoCreate)                                                              \
    X(SysInfoReleaseFn, SysInfoRelease)                                                            \
    X(SysInfoChildCountFn, SysInfoChildCount)                                                      \
    X(SysInfoChildNameFn, SysInfoChildName)                                                        \
    X(SysInfoChildValueFn, SysInfoChildValue)                                                      \
    X(SysInfoGetIntFn, SysInfoInstancesCount)                                                      \
    X(SysInfoGetIntFn, SysInfoGetCurrentInstance)                                                  \
    X(SysInfoSetIntFn, SysInfoSetCurrentInstance)                                                  \
    X(SysInfoGetIntFn, SysInfoGetNextInstance)
