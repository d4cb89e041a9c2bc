#pragma once
/* Statuses any component call may answer besides its own codes. A board that lacks a
 * function answers "not supported"; a call that needs rights the calling process lacks (a
 * fan output on a host board without the privileged helper) answers "not permitted". */

/* The board has no such function or value. */
#define QMON_STATUS_NOT_SUPPORTED 95
/* The call needs rights the calling process does not have. */
#define QMON_STATUS_NOT_PERMITTED 13
