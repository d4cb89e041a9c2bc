#pragma once
/* Senvio: the sensor library. Counts, identifies and reads the board's sensors. All calls
 * may come from several threads at once. */

#include "components/component_abi.h"

/* Sensor types; each is a reading kind with its row in components/reading_kinds.h. */
#define SENVIO_TYPE_TEMPERATURE 0
#define SENVIO_TYPE_VOLTAGE 1
#define SENVIO_TYPE_FAN_TACH 2
#define SENVIO_TYPE_FAN_CONTROLLED 4

QMON_COMPONENT_EXPORT int32_t GetSensorCount(int32_t type);
typedef int32_t (*GetSensorCountFn)(int32_t);
QMON_COMPONENT_EXPORT int32_t IdentifySensor(int32_t type, int32_t index);
typedef int32_t (*IdentifySensorFn)(int32_t, int32_t);
QMON_COMPONENT_EXPORT double GetSensorCurrentValue(int32_t type, int32_t index);
typedef double (*GetSensorCurrentValueFn)(int32_t, int32_t);
QMON_COMPONENT_EXPORT int32_t QueueFanRedetect(void);
typedef int32_t (*QueueFanRedetectFn)(void);
QMON_COMPONENT_EXPORT int32_t GetSensorState(int32_t type, int32_t index);
typedef int32_t (*GetSensorStateFn)(int32_t, int32_t);

QMON_COMPONENT_EXPORT double GetSensorThresholdHigh(int32_t type, int32_t index,
                                                    int32_t* last_update);
QMON_COMPONENT_EXPORT double GetSensorThresholdLow(int32_t type, int32_t index,
                                                   int32_t* last_update);
QMON_COMPONENT_EXPORT double GetSensorNominalValue(int32_t type, int32_t index,
                                                   int32_t* last_update);
typedef double (*GetSensorThresholdFn)(int32_t, int32_t, int32_t*);

/* Return non-zero when the value was accepted. */
QMON_COMPONENT_EXPORT int32_t SetSensorThresholdHigh(int32_t type, int32_t index, double value,
                                                     int32_t commit_time);
QMON_COMPONENT_EXPORT int32_t SetSensorThresholdLow(int32_t type, int32_t index, double value,
                                                    int32_t commit_time);
QMON_COMPONENT_EXPORT int32_t SetSensorNominalValue(int32_t type, int32_t index, double value,
                                                    int32_t commit_time);
typedef int32_t (*SetSensorThresholdFn)(int32_t, int32_t, double, int32_t);

/* Non-zero when a threshold changed since `last_update`. */
QMON_COMPONENT_EXPORT int32_t ThresholdChanged(int32_t type, int32_t index, int32_t last_update);
typedef int32_t (*ThresholdChangedFn)(int32_t, int32_t, int32_t);

QMON_COMPONENT_EXPORT double GetDefaultThresholdLow(int32_t type, int32_t index);
QMON_COMPONENT_EXPORT double GetDefaultThresholdHigh(int32_t type, int32_t index);
typedef double (*GetDefaultThresholdFn)(int32_t, int32_t);

QMON_COMPONENT_EXPORT int32_t SensorSupported(void);
typedef int32_t (*SensorSupportedFn)(void);
QMON_COMPONENT_EXPORT int32_t GetPollingInterval(void);
typedef int32_t (*GetPollingIntervalFn)(void);
QMON_COMPONENT_EXPORT int32_t SetPollingInterval(int32_t interval);
typedef int32_t (*SetPollingIntervalFn)(int32_t);

/* Optional, looked up by name (a board may lack it): the name of a sensor, for boards that
 * know what their sensors are called (the host board: the hwmon chip's stable key, such as
 * "coretemp@/sys/devices/platform/coretemp.0", and the reading's label, such as
 * "Package id 0"). Each text is copied with its terminating zero into a buffer of the given
 * size. 0 on success; SENVIO_NAME_NO_SENSOR for a type or index without a sensor;
 * SENVIO_NAME_BAD_ARGUMENT for a null buffer or a size below 1; SENVIO_NAME_TOO_SMALL when
 * a text does not fit whole (a cut name is never returned; both buffers then hold ""). */
#define SENVIO_NAME_NO_SENSOR 1
#define SENVIO_NAME_BAD_ARGUMENT 2
#define SENVIO_NAME_TOO_SMALL 3
QMON_COMPONENT_EXPORT int32_t GetSensorName(int32_t type, int32_t index, char* chip,
                                            int32_t chip_size, char* label, int32_t label_size);
typedef int32_t (*GetSensorNameFn)(int32_t, int32_t, char*, int32_t, char*, int32_t);

/* Optional, looked up by name (a board may lack it): every sensor of a type read in one
 * call, each reading as GetSensorCurrentValue gives it at that moment. Writes the readings of
 * sensors 0, 1, ... into `values`, at most `size` of them, and returns how many sensors the
 * type has (0 for a type without sensors). -1 for a null buffer or a negative size, and when
 * the board cannot be read; what `values` holds is then unspecified. */
QMON_COMPONENT_EXPORT int32_t GetSensorCurrentValues(int32_t type, double* values, int32_t size);
typedef int32_t (*GetSensorCurrentValuesFn)(int32_t, double*, int32_t);
