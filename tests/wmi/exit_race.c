/* A native caller that returns from main while eight threads are still calling libWendry.
 *
 * The process's exit work then runs while the threads are inside calls: first the exit
 * hooks (this program's own, which takes a while, and those of objects the library built),
 * then the library's unload hook. Until the unload hook every call must still answer
 * correctly; after it a call may fail, but a call that reports success must still give the
 * right value, and nothing may crash.
 *
 * Exit status: 0, with "exit work saw N calls" on stdout, when every check held; 3 after a
 * wrong answer, 4 when the threads stopped calling; a crash or a sanitizer report ends the
 * process another way. */

#define _POSIX_C_SOURCE 200809L

#include "Wendry.h"

#include <pthread.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define THREADS 8
/* Calls each thread completes before main returns, and again during the exit work. */
#define CALLS_PER_PHASE 16

enum { kRunning, kExitWork, kUnloadMayRun };

static atomic_int g_started = 0; /* the threads run */
static atomic_int g_phase = kRunning;
static atomic_int g_calls[THREADS];
/* What the main thread read before the threads started. */
static char g_version[512];
static uint8_t g_characteristics[64];

/* Each thread connects with its own spelling of the namespace; objects report it back. */
static const char* const kNamespaces[THREADS] = {
    "ROOT\\CIMV2", "root\\cimv2", "Root\\CimV2", "ROOT\\cimv2",
    "root\\CIMV2", "rOOt\\CIMv2", "RoOt\\cImV2", "ROOT\\CimV2",
};

static void Wrong(int index, const char* what, int32_t result) {
    fprintf(stderr, "thread %d: %s (result %d, last error 0x%08X, phase %d)\n", index, what,
            (int)result, (unsigned)WendryGetLastError(), atomic_load(&g_phase));
    _exit(3);
}

static void* Caller(void* arg) {
    const int index = (int)(long)arg;
    for (unsigned calls = 0;; ++calls) {
        char text[512];
        uint8_t bytes[sizeof g_characteristics];
        int32_t result = 0;
        int right = 1;
        const char* what = "";
        memset(bytes, 0xEE, sizeof bytes);
        switch (calls % 4) {
        case 0:
            what = "select";
            result = WMISelectNamespace(index % 2 ? "." : "", kNamespaces[index]);
            break;
        case 1:
            what = "namespace of the thread's own connection";
            result = WMIGetString("Win32_BIOS", 1, "__NAMESPACE", text);
            right = result == 1 && strcmp(text, kNamespaces[index]) == 0;
            break;
        case 2:
            what = "firmware version";
            result = WMIGetString("Win32_BIOS", 1, "SMBIOSBIOSVersion", text);
            right = result == 1 && strcmp(text, g_version) == 0;
            break;
        default:
            what = "firmware characteristics";
            result = WMIGetArray("Win32_BIOS", 1, "BiosCharacteristics", bytes, sizeof bytes);
            right = result == 1 && memcmp(bytes, g_characteristics, sizeof bytes) == 0;
            break;
        }
        if (result == 1 && !right) {
            Wrong(index, what, result); /* a wrong value reported as success */
        }
        if (result != 1 && atomic_load(&g_phase) != kUnloadMayRun) {
            Wrong(index, what, result); /* a failure before the library could unload */
        }
        atomic_fetch_add(&g_calls[index], 1);
    }
    return NULL;
}

/* Waits until every thread has completed CALLS_PER_PHASE more calls. */
static int WaitForCalls(void) {
    int start[THREADS];
    for (int i = 0; i < THREADS; ++i) {
        start[i] = atomic_load(&g_calls[i]);
    }
    const time_t deadline = time(NULL) + 60;
    for (int i = 0; i < THREADS; ++i) {
        while (atomic_load(&g_calls[i]) - start[i] < CALLS_PER_PHASE) {
            if (time(NULL) > deadline) {
                fprintf(stderr, "thread %d stopped calling\n", i);
                return 0;
            }
            sched_yield();
        }
    }
    return 1;
}

/* The caller's own exit work (closing files, writing a log) takes a while, and the
 * threads go on calling. Registered before the library's first call, so it runs after the
 * exit hooks of objects the library builds on first use, and before the unload hook. */
static void ExitWork(void) {
    if (!atomic_load(&g_started)) {
        return;
    }
    atomic_store(&g_phase, kExitWork);
    if (!WaitForCalls()) {
        _exit(4);
    }
    int total = 0;
    for (int i = 0; i < THREADS; ++i) {
        total += atomic_load(&g_calls[i]);
    }
    printf("exit work saw %d calls\n", total);
    fflush(stdout);
    atomic_store(&g_phase, kUnloadMayRun);
}

int main(void) {
    if (atexit(ExitWork) != 0) {
        return 2;
    }
    memset(g_characteristics, 0xEE, sizeof g_characteristics);
    if (WMIGetString("Win32_BIOS", 1, "SMBIOSBIOSVersion", g_version) != 1 ||
        WMIGetArray("Win32_BIOS", 1, "BiosCharacteristics", g_characteristics,
                    sizeof g_characteristics) != 1) {
        fprintf(stderr, "the firmware values cannot be read: 0x%08X\n",
                (unsigned)WendryGetLastError());
        return 2;
    }
    for (long i = 0; i < THREADS; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, Caller, (void*)i) != 0) {
            fprintf(stderr, "cannot start thread %ld\n", i);
            return 2;
        }
        pthread_detach(thread);
    }
    atomic_store(&g_started, 1);
    if (!WaitForCalls()) {
        return 4;
    }
    return 0; /* the threads are still calling */
}
