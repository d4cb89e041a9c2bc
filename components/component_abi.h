#pragma once
/* Shared definitions of the board components' C interfaces. Every component exports plain
 * C functions; integers are 32-bit signed unless noted, status results are 0 for success. */

#include <stdint.h>

#ifdef __cplusplus
#define QMON_COMPONENT_EXTERN extern "C"
#else
#define QMON_COMPONENT_EXTERN
#endif

/* Marks a function that a component library exports. */
#define QMON_COMPONENT_EXPORT QMON_COMPONENT_EXTERN __attribute__((visibility("default")))
