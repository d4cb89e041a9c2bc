#pragma once
/* Torvel: the setup-question store. Describes firmware setup questions and restarts the
 * machine. */

#include "components/component_abi.h"

/* Modes of GetTorvelQuestionData. Only GET_SPECIFIED_UQI is used by the program. */
#define TORVEL_GET_SPECIFIED_UQI 0
#define TORVEL_GET_FIRST_UQI 1
#define TORVEL_GET_NEXT_UQI 2

/* Languages of the question texts. */
#define TORVEL_EPCS_ENGLISH 0
#define TORVEL_EPCS_UQIL 1
#define TORVEL_EPCS_FRENCH 2
#define TORVEL_EPCS_SPANISH 3
#define TORVEL_EPCS_GERMAN 4

/* Record buffer sizes the program passes: a one-of record never exceeds the first, a
 * numeric record never exceeds the second. A question whose record would not fit fails. */
#define TORVEL_ONE_OF_RECORD_SIZE 8192
#define TORVEL_NUMERIC_RECORD_SIZE 1377

/* uqi_buffer: 4 bytes, the UQI as unsigned 16-bit little-endian then 16 zero bits.
 * record_buffer: zero-filled by the caller; filled with the question record.
 * Returns 0 on success, non-zero for an unknown UQI or a failure. */
QMON_COMPONENT_EXPORT int32_t GetTorvelQuestionData(int32_t mode, uint8_t* uqi_buffer,
                                                    uint8_t* record_buffer, int32_t language,
                                                    int32_t reserved);
typedef int32_t (*GetTorvelQuestionDataFn)(int32_t, uint8_t*, uint8_t*, int32_t, int32_t);

/* Requests a restart of the machine; the result is not examined. */
QMON_COMPONENT_EXPORT int32_t RebootSystem(void);
typedef int32_t (*RebootSystemFn)(void);
