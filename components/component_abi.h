#pragma once
/* Shared definitions of the board components' C interfaces. Every component exports plain
 * C functions; integers are 32-bit signed unless noted, status results are 0 for success. */

#include <stdint.h>

#ifdef __cplusplus
#define QMON_COMPONENT_EXTERN extern "C"
#else
#define QMON_COMPONENT_EXTERN
#endif

/* The version of the component interfaces as this program calls them. Every component
 * library exports an attach check, int32_t QmonComponentAttach(int32_t interface_version),
 * which the loader calls with this number; a library built for another version, or one
 * that cannot serve now, answers non-zero and is not used. */
#define QMON_COMPONENT_INTERFACE_VERSION 1
/* The attach check's answer for an interface version the library does not implement. */
#define QMON_ATTACH_WRONG_INTERFACE 2

/* Marks a function that a component library exports. */
#define QMON_COMPONENT_EXPORT QMON_COMPONENT_EXTERN __attribute__((visibility("default")))
