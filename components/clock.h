#pragma once
/* clock: the clock-generator library. Frequencies are MHz in the order front-side bus,
 * PCI Express, PCI. Every call returns 0 on success. Calls may come from several threads. */

#include "components/component_abi.h"

#define CLOCK_MODE_DEFAULT 0
#define CLOCK_MODE_FREE 3
#define CLOCK_BURNIN_1_STYLE 0
#define CLOCK_BURNIN_2_STYLE 1

QMON_COMPONENT_EXPORT int32_t GetClockMode(int32_t* mode);
QMON_COMPONENT_EXPORT int32_t GetNumOfFreqSets(int32_t* count);
QMON_COMPONENT_EXPORT int32_t GetIndexedFreq(int32_t index, double* fsb, double* pcie, double* pci);
QMON_COMPONENT_EXPORT int32_t GetCurrentFreq(double* fsb, double* pcie, double* pci);
QMON_COMPONENT_EXPORT int32_t GetClockType(int32_t* type);
QMON_COMPONENT_EXPORT int32_t GetBaseFreq(double* fsb, double* pcie, double* pci);
QMON_COMPONENT_EXPORT int32_t SetRealTimeFreq(double fsb, double pcie, double pci);
QMON_COMPONENT_EXPORT int32_t ClearResumeModeBit(void);

/* Optional: the processor's own clock in MHz, from a board that reads it directly (the host
 * board, from cpufreq) and has no clock generator to report. The program looks it up by
 * name and, where it is missing, takes the first value of GetCurrentFreq. 0 on success. */
QMON_COMPONENT_EXPORT int32_t GetProcessorFrequency(double* mhz);
typedef int32_t (*ClockProcessorFreqFn)(double*);

typedef int32_t (*ClockGetIntFn)(int32_t*);
typedef int32_t (*ClockIndexedFreqFn)(int32_t, double*, double*, double*);
typedef int32_t (*ClockGetFreqFn)(double*, double*, double*);
typedef int32_t (*ClockSetFreqFn)(double, double, double);
typedef int32_t (*ClockVoidFn)(void);
