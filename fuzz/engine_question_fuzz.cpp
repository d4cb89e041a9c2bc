// Feeds arbitrary records to the setup question builders. The first two bytes give the size
// (below 1024) of the setup value block (filled from the record's tail), the rest is the record. A
// record builds or fails with the builder's error; a built question holds only what its record
// allows.

#include "engine/cmos_question.h"
#include "platform/error.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(const qmon::engine::CMOSQuestion& q, std::size_t block_size) {
    if (q.QuestionGUIValue != q.QuestionCMOSValue || q.QuestionValueOffset >= block_size) {
        std::abort();
    }
    const int n = q.GetCurrentChoiceNumber();
    if (n < -1 || n >= static_cast<int>(q.ChoiceList.size())) {
        std::abort();
    }
    const std::string expected = n == -1 ? std::string() : q.ChoiceList[n].text;
    if (q.GetCurrentOptionString() != expected) {
        std::abort();
    }
    if (q.IsDirty()) {
        std::abort();
    }
    (void)q.QuestionText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The real block is read into a 1024-byte buffer.
    const std::size_t block_size = data[0] | ((data[1] & 0x03) << 8);
    const std::vector<std::uint8_t> record(data + 2, data + size);
    std::vector<std::uint32_t> block(block_size);
    for (std::size_t i = 0; i < block_size; ++i) {
        block[i] = record.empty() ? 0 : record[record.size() - 1 - (i % record.size())];
    }
    // Pad short inputs to the store's buffer sizes too, as the program always passes them.
    std::vector<std::uint8_t> padded_bytes = record;
    padded_bytes.resize(
        std::max<std::size_t>(padded_bytes.size(), qmon::engine::kOneOfRecordBufferSize), 0);

    const std::vector<std::uint8_t>& padded = padded_bytes;
    for (const auto* bytes : {&record, &padded}) {
        try {
            const qmon::engine::CMOSQuestionOneOf q(*bytes, block);
            if (q.ChoiceList.size() != q.NumberOfOptions ||
                q.ChoiceList.size() > qmon::engine::kMaxOneOfOptions) {
                std::abort();
            }
            Check(q, block_size);
        } catch (const qmon::Error& e) {
            if (!e.Is(qmon::error_kind::kInternal)) {
                std::abort();
            }
        }
        try {
            const qmon::engine::CMOSQuestionNumeric q(*bytes, block);
            if (q.ChoiceList.size() > qmon::engine::kMaxNumericChoice + 1) {
                std::abort();
            }
            for (const auto& choice : q.ChoiceList) {
                if (choice.value > qmon::engine::kMaxNumericChoice ||
                    choice.text != qmon::engine::StringOfNumber()[choice.value]) {
                    std::abort();
                }
            }
            Check(q, block_size);
        } catch (const qmon::Error& e) {
            if (!e.Is(qmon::error_kind::kInternal)) {
                std::abort();
            }
        }
    }
    return 0;
}
