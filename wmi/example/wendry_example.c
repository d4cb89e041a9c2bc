/* Prints the firmware version, the board and the memory modules of this machine through
 * libWendry, as a native C caller would. Build: cc wendry_example.c -lWendry */

#include "Wendry.h"

#include <stdio.h>

/* The library is not told the size; it cuts text results at 255 characters. */
#define TEXT_SIZE 256

/* Connects to one namespace, prints five firmware and board properties, then lists the memory
   modules by counting instances up until a getter fails. Each getter answers 0 on failure, and the
   reason is then fetched from the library, before another failing call can replace it. */
static void PrintText(const char* label, const char* cls, int32_t instance, const char* prop) {
    char text[TEXT_SIZE];
    if (WMIGetString(cls, instance, prop, text)) {
        printf("%-16s %s\n", label, text);
    } else if (WendryGetLastError() == WENDRY_ERROR_CONVERSION) {
        printf("%-16s (not reported)\n", label);
    } else {
        printf("%-16s (unavailable, error 0x%08X)\n", label, (unsigned)WendryGetLastError());
    }
}

int main(void) {
    char capacity[TEXT_SIZE];
    char locator[TEXT_SIZE];
    int32_t speed = 0;
    int32_t instance;

    if (!WMISelectNamespace("", "ROOT\\CIMV2")) {
        fprintf(stderr, "cannot connect to ROOT\\CIMV2: error 0x%08X\n",
                (unsigned)WendryGetLastError());
        return 1;
    }

    PrintText("Firmware", "Win32_BIOS", 1, "SMBIOSBIOSVersion");
    PrintText("Firmware date", "Win32_BIOS", 1, "ReleaseDate");
    PrintText("Board maker", "Win32_BaseBoard", 1, "Manufacturer");
    PrintText("Board", "Win32_BaseBoard", 1, "Product");
    PrintText("Board version", "Win32_BaseBoard", 1, "Version");

    printf("Memory modules:\n");
    /* Instances run from 1 to 16 in this library. With two modules, the call for instance 3 fails
       and ends the loop. */
    for (instance = 1; instance <= 16; ++instance) {
        if (!WMIGetString("Win32_PhysicalMemory", instance, "DeviceLocator", locator)) {
            /* Not found after the first instance is the normal end of the list, so it prints
               nothing. */
            if (WendryGetLastError() != WENDRY_ERROR_NOT_FOUND) {
                printf("  (unavailable, error 0x%08X)\n", (unsigned)WendryGetLastError());
            } else if (instance == 1) {
                printf("  none reported\n");
            }
            break;
        }
        /* A module without a readable capacity still gets its line, with a question mark. */
        if (!WMIGetString("Win32_PhysicalMemory", instance, "Capacity", capacity)) {
            snprintf(capacity, sizeof capacity, "?");
        }
        if (!WMIGetLong("Win32_PhysicalMemory", instance, "Speed", &speed)) {
            /* The variable outlives each pass; without this reset a failed read would show the
               previous module's speed. */
            speed = 0;
        }
        printf("  %-12s %s bytes, %d MHz\n", locator, capacity, (int)speed);
    }
    return 0;
}
