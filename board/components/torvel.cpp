// Torvel: the setup-question store of the virtual board.

#include "components/torvel.h"

#include "board/components/component_call.h"

#include <cstring>

namespace {

using namespace qmon::board;

// Reads little-endian: the bytes 0x34, 0x12 give 0x1234. Bytes 2 and 3 of the buffer are not
// looked at.
uint16_t ReadUqi(const uint8_t* buffer) {
    return static_cast<uint16_t>(buffer[0] | (buffer[1] << 8));
}

// Fills four bytes, so the caller's buffer must be that long even though the id needs two. The
// upper half is zeroed.
void WriteUqi(uint8_t* buffer, uint16_t id) {
    buffer[0] = static_cast<uint8_t>(id & 0xFF);
    buffer[1] = static_cast<uint8_t>(id >> 8);
    buffer[2] = 0;
    buffer[3] = 0;
}

} // namespace

QMON_BOARD_ATTACH("Torvel")

int32_t GetTorvelQuestionData(int32_t mode, uint8_t* uqi_buffer, uint8_t* record_buffer,
                              int32_t language, int32_t reserved) {
    (void)reserved;
    if (uqi_buffer == nullptr || record_buffer == nullptr) {
        return kStatusInvalidParameter;
    }
    if (mode != TORVEL_GET_SPECIFIED_UQI && mode != TORVEL_GET_FIRST_UQI &&
        mode != TORVEL_GET_NEXT_UQI) {
        return kStatusInvalidParameter;
    }
    if (language < TORVEL_EPCS_ENGLISH || language > TORVEL_EPCS_GERMAN) {
        return kStatusUnsupported;
    }
    return RunCall<int32_t>(
        "GetTorvelQuestionData", kStatusDeviceError, [&](Session& s) -> int32_t {
            const std::vector<QuestionDef>& questions = s.questions();
            const QuestionDef* q = nullptr;
            if (mode == TORVEL_GET_FIRST_UQI) {
                q = questions.empty() ? nullptr : &questions.front();
            } else {
                // For the next-question mode the buffer is the cursor: it holds the id of the
                // question the caller got last.
                const uint16_t id = ReadUqi(uqi_buffer);
                for (std::size_t i = 0; i < questions.size(); ++i) {
                    if (questions[i].uqi == id) {
                        // After the last question there is no successor, so the result stays null
                        // and the walk ends with kStatusNotFound. An id that matches no question
                        // ends the same way.
                        q = mode == TORVEL_GET_SPECIFIED_UQI
                                ? &questions[i]
                                : (i + 1 < questions.size() ? &questions[i + 1] : nullptr);
                        break;
                    }
                }
            }
            if (q == nullptr) {
                return kStatusNotFound;
            }
            const std::vector<uint8_t> record = EncodeQuestionRecord(*q, language);
            // The whole record is copied, so the caller's buffer must have room for its full
            // length.
            std::memcpy(record_buffer, record.data(), record.size());
            // First and next store the id they found, which lets the caller pass the same buffer
            // straight into the next call.
            if (mode != TORVEL_GET_SPECIFIED_UQI) {
                WriteUqi(uqi_buffer, q->uqi);
            }
            return 0;
        });
}

int32_t RebootSystem(void) {
    return RunCall<int32_t>("RebootSystem", kStatusDeviceError, [](Session& s) -> int32_t {
        // Nothing restarts here. The flag stays set until a power-on clears it.
        s.state().pendingReboot = true;
        s.Touch();
        return 0;
    });
}
