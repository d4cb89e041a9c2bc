// Fuzzes the readers of the board's binary files: efivarfs variable files and the fan
// controller's saved settings sequence loaded at power-on.

#include "board/core/bmi_sequence.h"
#include "board/core/efivars.h"
#include "board/core/profile.h"
#include "platform/error.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        const qmon::board::Variable v = qmon::board::DecodeVariableFile(bytes, "fuzz");
        if (qmon::board::EncodeVariableFile(v) != bytes) {
            __builtin_trap(); // a decoded variable must encode to the same file
        }
    } catch (const qmon::Error&) {
    }
    static const qmon::board::Profile profile = qmon::board::ParseProfile(
        qmon::board::BuiltinProfileText(qmon::board::kDefaultProfileName), "builtin");
    qmon::board::BoardState state = qmon::board::InitialState(profile);
    try {
        qmon::board::ApplyBmiSequence(std::vector<std::uint8_t>(data, data + size), state);
        // Whatever was accepted reads back as the same settings.
        qmon::board::BoardState again = qmon::board::InitialState(profile);
        qmon::board::ApplyBmiSequence(qmon::board::EncodeBmiSequence(state), again);
        if (qmon::board::EncodeBmiSequence(again) != qmon::board::EncodeBmiSequence(state)) {
            __builtin_trap();
        }
    } catch (const qmon::Error&) {
    }
    return 0;
}
