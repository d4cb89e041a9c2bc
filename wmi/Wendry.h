#ifndef WENDRY_H
#define WENDRY_H
/* libWendry: single WMI values for native callers.
 *
 * Each getter runs "SELECT * FROM <class>" over the calling thread's connection, takes
 * the n-th instance (1..16), reads one property, converts it and stores it in the caller's
 * memory. Results: 1 for success, 0 for failure; after a failure WendryGetLastError()
 * tells why (see README.md for every value). Each thread has its own connection.
 *
 * Names are passed all as 8-bit (ANSI) strings or all as UTF-16 strings; the call is in
 * UTF-16 mode when the second byte of its first and of its second name are both zero. A
 * null or empty name, and the name ".", leave the decision to the other name.
 * Text results are written in the call's mode with a terminator, cut to at most 255
 * characters: 256 bytes (ANSI) or 512 bytes (UTF-16) hold every result. WMIGetArray
 * stores one byte per element (each element must lie in 0..255).
 *
 * Once loaded the library stays loaded: dlclose does not unmap it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(WENDRY_BUILDING)
#define WENDRY_API __attribute__((visibility("default")))
#else
#define WENDRY_API
#endif

WENDRY_API int32_t WMISelectNamespace(const void* server, const void* name_space);
WENDRY_API int32_t WMIGetString(const void* class_name, int32_t instance, const void* property,
                                void* text);
WENDRY_API int32_t WMIGetBool(const void* class_name, int32_t instance, const void* property,
                              int32_t* value);
WENDRY_API int32_t WMIGetShort(const void* class_name, int32_t instance, const void* property,
                               int16_t* value);
WENDRY_API int32_t WMIGetLong(const void* class_name, int32_t instance, const void* property,
                              int32_t* value);
WENDRY_API int32_t WMIGetArray(const void* class_name, int32_t instance, const void* property,
                               uint8_t* buffer, uint32_t buffer_size);
WENDRY_API int32_t WMIGetArrayString(const void* class_name, int32_t instance, const void* property,
                                     int32_t element, void* text);

/* The calling thread's last error, as set by the last failing call of this library on
 * this thread (successful calls leave it unchanged). An HRESULT is returned as its 32-bit
 * pattern (0x80041010 and so on). */
WENDRY_API uint32_t WendryGetLastError(void);

/* Last-error values besides HRESULTs. */
#define WENDRY_ERROR_CONVERSION 0u           /* the value cannot be converted */
#define WENDRY_ERROR_INVALID_PARAMETER 87u   /* index out of range, null pointer, long name */
#define WENDRY_ERROR_CAN_NOT_COMPLETE 1003u  /* no connection could be made */
#define WENDRY_ERROR_NOT_FOUND 1168u         /* no such instance or element; array too big */
#define WENDRY_ERROR_DATATYPE_MISMATCH 1629u /* an array of the wrong element type */

#ifdef __cplusplus
}
#endif

#endif /* WENDRY_H */
