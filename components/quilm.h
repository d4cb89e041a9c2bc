#pragma once
/* Quilm: the firmware variable service. */

#include "components/component_abi.h"

/* name: UTF-16LE code units with a terminating zero. guid: 16 bytes in the firmware's GUID
 * layout. attributes: 0 in, the variable's attributes out. size: the data buffer's capacity
 * in, the variable's size out. A variable larger than the capacity fails with a non-zero
 * status and leaves the buffer untouched. Returns 0 on success. */
QMON_COMPONENT_EXPORT int32_t GetVariable(const uint16_t* name, const uint8_t* guid,
                                          uint32_t* attributes, uint32_t* size, uint8_t* data);
typedef int32_t (*GetVariableFn)(const uint16_t*, const uint8_t*, uint32_t*, uint32_t*, uint8_t*);

/* Stores `size` bytes of `data` under the name and GUID with the given attributes; the
 * value holds from the next start of the firmware on. Returns 0 on success. */
QMON_COMPONENT_EXPORT int32_t SetVariable(const uint16_t* name, const uint8_t* guid,
                                          uint32_t attributes, uint32_t size, const uint8_t* data);
typedef int32_t (*SetVariableFn)(const uint16_t*, const uint8_t*, uint32_t, uint32_t,
                                 const uint8_t*);

/* Attributes: non-volatile, boot-service access, run-time access. */
#define QUILM_ATTR_NON_VOLATILE 0x1u
#define QUILM_ATTR_BOOTSERVICE_ACCESS 0x2u
#define QUILM_ATTR_RUNTIME_ACCESS 0x4u
