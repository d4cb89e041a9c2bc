#pragma once
/* The system-information component: a tree of system facts. The root's children are plain
 * values (text, integer, fraction) or category objects; a category has sub-children, an
 * instance count and a current instance that selects which instance its sub-children
 * report. Library file "SystemInfoQMON"; one root per SysInfoCreate. Texts are UTF-8. */

#include "components/component_abi.h"

typedef struct QmonSysInfoNode QmonSysInfoNode;

#define QMON_SYSINFO_TEXT 0
#define QMON_SYSINFO_INTEGER 1
#define QMON_SYSINFO_FRACTION 2
#define QMON_SYSINFO_OBJECT 3

/* Status codes. */
#define QMON_SYSINFO_OK 0
#define QMON_SYSINFO_UNKNOWN_NAME 1
#define QMON_SYSINFO_BUFFER_TOO_SMALL 2
#define QMON_SYSINFO_BAD_ARGUMENT 3
#define QMON_SYSINFO_FAILED 4

typedef struct {
    int32_t kind;            /* QMON_SYSINFO_* kind */
    int64_t integer;         /* for QMON_SYSINFO_INTEGER */
    double fraction;         /* for QMON_SYSINFO_FRACTION */
    QmonSysInfoNode* object; /* for QMON_SYSINFO_OBJECT; owned by the root */
} QmonSysInfoValue;

/* Creates the root object; null on failure. Released with SysInfoRelease. */
QMON_COMPONENT_EXPORT QmonSysInfoNode* SysInfoCreate(void);
typedef QmonSysInfoNode* (*SysInfoCreateFn)(void);
QMON_COMPONENT_EXPORT void SysInfoRelease(QmonSysInfoNode* root);
typedef void (*SysInfoReleaseFn)(QmonSysInfoNode*);

/* Enumeration: the number of children and the name of child `index` (in the server's
 * order). SysInfoChildName copies the name with its terminator into `name` of `*size` bytes;
 * when it does not fit it copies nothing, sets *size to the bytes needed and returns
 * QMON_SYSINFO_BUFFER_TOO_SMALL. */
QMON_COMPONENT_EXPORT int32_t SysInfoChildCount(QmonSysInfoNode* node, int32_t* count);
typedef int32_t (*SysInfoChildCountFn)(QmonSysInfoNode*, int32_t*);
QMON_COMPONENT_EXPORT int32_t SysInfoChildName(QmonSysInfoNode* node, int32_t index, char* name,
                                               uint32_t* size);
typedef int32_t (*SysInfoChildNameFn)(QmonSysInfoNode*, int32_t, char*, uint32_t*);

/* The value of the named child. For text the text goes into `text` of `*text_size` bytes
 * as for SysInfoChildName; `text` may be null when the caller only wants the kind.
 * Unknown names give QMON_SYSINFO_UNKNOWN_NAME. */
QMON_COMPONENT_EXPORT int32_t SysInfoChildValue(QmonSysInfoNode* node, const char* name,
                                                QmonSysInfoValue* value, char* text,
                                                uint32_t* text_size);
typedef int32_t (*SysInfoChildValueFn)(QmonSysInfoNode*, const char*, QmonSysInfoValue*, char*,
                                       uint32_t*);

/* Instances of a category object. */
QMON_COMPONENT_EXPORT int32_t SysInfoInstancesCount(QmonSysInfoNode* node, int32_t* count);
QMON_COMPONENT_EXPORT int32_t SysInfoGetCurrentInstance(QmonSysInfoNode* node, int32_t* instance);
QMON_COMPONENT_EXPORT int32_t SysInfoSetCurrentInstance(QmonSysInfoNode* node, int32_t instance);
QMON_COMPONENT_EXPORT int32_t SysInfoGetNextInstance(QmonSysInfoNode* node, int32_t* instance);
typedef int32_t (*SysInfoGetIntFn)(QmonSysInfoNode*, int32_t*);
typedef int32_t (*SysInfoSetIntFn)(QmonSysInfoNode*, int32_t);
