#pragma once
/* Vornix: the fan-controller library of the hardware-monitor chip. Fans 0 (processor), 1 and
 * 2 (system); zones 0 (processor), 1 (zone 2) and 2 (zone 3). Results are status codes, 0
 * for success. All calls may come from several threads at once. */

#include "components/component_abi.h"

/* Zone associations. */
#define VORNIX_ZONE_FOLLOW_PROCESSOR 0
#define VORNIX_ZONE_ALWAYS_ON 3

/* Monitor chip types reported as the second value of GetStrayn6Attributes. */
#define VORNIX_STRAYN6E 0
#define VORNIX_STRAYN6P 1

QMON_COMPONENT_EXPORT int32_t SetZoneAssociation(int32_t fan, int32_t association);
QMON_COMPONENT_EXPORT int32_t SetManualMode(int32_t fan, int32_t flag);
QMON_COMPONENT_EXPORT int32_t GetManualMode(int32_t fan, int32_t* flag);
QMON_COMPONENT_EXPORT int32_t GetCurrentPwmDuty(int32_t fan, uint8_t* duty);
QMON_COMPONENT_EXPORT int32_t SetCurrentPwmDuty(int32_t fan, uint8_t duty);
QMON_COMPONENT_EXPORT int32_t GetMinPWM(int32_t fan, uint32_t* value);
QMON_COMPONENT_EXPORT int32_t SetMinPWM(int32_t fan, int32_t value);
QMON_COMPONENT_EXPORT int32_t GetSmoothing(int32_t fan, double* value);
QMON_COMPONENT_EXPORT int32_t SetSmoothing(int32_t fan, double value);
QMON_COMPONENT_EXPORT int32_t GetMinOff(int32_t fan, int32_t* flag);
QMON_COMPONENT_EXPORT int32_t SetMinOff(int32_t fan, int32_t flag);
QMON_COMPONENT_EXPORT int32_t GetTempLimit(int32_t zone, int32_t* limit);
QMON_COMPONENT_EXPORT int32_t SetTempLimit(int32_t zone, int32_t limit);
QMON_COMPONENT_EXPORT int32_t GetAbsoluteLimit(int32_t zone, int32_t* limit);
QMON_COMPONENT_EXPORT int32_t SetAbsoluteLimit(int32_t zone, int32_t limit);
QMON_COMPONENT_EXPORT int32_t GetZoneRange(int32_t zone, double* range);
QMON_COMPONENT_EXPORT int32_t SetZoneRange(int32_t zone, double range);
QMON_COMPONENT_EXPORT int32_t GetStrayn6Attributes(int32_t* high_frequency_pwm, int32_t* chip_type,
                                                   int32_t* enabled);
QMON_COMPONENT_EXPORT int32_t GetBmiBufferSize(int32_t* size);
/* Fills exactly the number of bytes GetBmiBufferSize reports. */
QMON_COMPONENT_EXPORT int32_t GetStrayn6BmiSequence(uint8_t* buffer);
QMON_COMPONENT_EXPORT int32_t GetLock(int32_t* flag);
QMON_COMPONENT_EXPORT float fnVornixVersion(void);

/* Optional, looked up by name (a board may lack it): why the fan controller's last change was
 * refused, or why an output was given back without being asked (the host board: what its
 * fan helper answered), in English with its terminating zero; "" when the last change was
 * done. 0 on success; VORNIX_MESSAGE_BAD_ARGUMENT for a null buffer or a size below 1;
 * VORNIX_MESSAGE_TOO_SMALL when the text does not fit whole (the buffer then holds ""). */
#define VORNIX_MESSAGE_BAD_ARGUMENT 2
#define VORNIX_MESSAGE_TOO_SMALL 3
QMON_COMPONENT_EXPORT int32_t GetFanControlMessage(char* text, int32_t size);
typedef int32_t (*GetFanControlMessageFn)(char*, int32_t);

typedef int32_t (*VornixSetIntFn)(int32_t, int32_t);
typedef int32_t (*VornixGetIntFn)(int32_t, int32_t*);
typedef int32_t (*VornixGetByteFn)(int32_t, uint8_t*);
typedef int32_t (*VornixSetByteFn)(int32_t, uint8_t);
typedef int32_t (*VornixGetUintFn)(int32_t, uint32_t*);
typedef int32_t (*VornixGetDoubleFn)(int32_t, double*);
typedef int32_t (*VornixSetDoubleFn)(int32_t, double);
typedef int32_t (*VornixAttributesFn)(int32_t*, int32_t*, int32_t*);
typedef int32_t (*VornixGetSizeFn)(int32_t*);
typedef int32_t (*VornixSequenceFn)(uint8_t*);
typedef float (*VornixVersionFn)(void);
