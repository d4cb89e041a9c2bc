#pragma once
// Per-thread and per-process set-up of the COM-like layer: a thread joins as
// multi-threaded or single-threaded (once per model, counted), and the process sets its
// default security once. Locators can be created only on a thread that joined.

#include "platform/cimv2/hresult.h"

namespace qmon::cimv2 {

enum class Apartment { MultiThreaded, SingleThreaded };

// Joins the calling thread: kS_OK the first time, kS_FALSE when it already joined with the
// same model (each success needs one CoUninitializeThread), kRPC_E_CHANGED_MODE when it
// joined with the other model.
HRESULT CoInitializeThread(Apartment model);
// Undoes one successful CoInitializeThread of the calling thread.
void CoUninitializeThread();
// True while the calling thread has joined.
bool ThreadHasJoined();

// Sets the process's default security: kS_OK once, kRPC_E_TOO_LATE afterwards;
// kCO_E_NOTINITIALIZED on a thread that has not joined.
HRESULT CoInitializeSecurityDefault();

} // namespace qmon::cimv2
