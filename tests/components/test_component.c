/* A tiny library standing in for a board component in the loader tests. */
#include "components/component_abi.h"

QMON_COMPONENT_EXPORT int32_t GetTorvelQuestionData(int32_t mode, uint8_t* uqi, uint8_t* record,
                                                    int32_t language, int32_t reserved) {
    (void)uqi;
    (void)record;
    return mode + language + reserved + 40;
}

QMON_COMPONENT_EXPORT int32_t RebootSystem(void) {
    return 7;
}
