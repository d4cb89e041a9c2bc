#pragma once
// A reader of the platform data records and of the setup-question records, written from the
// record layouts alone and sharing no code with the board's encoders.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qmon::board::test {

struct DecodedFsbStep {
    int direction = 0;
    int value = 0;
    double frequency = 0;
};

struct DecodedBusStep {
    int option = 0;
    double frequency = 0;
};

struct DecodedPlatform {
    std::optional<std::uint32_t> memoryFrequency, tControl, multiplier, formFactor, processorInfo;
    std::vector<DecodedFsbStep> fsbSteps;
    bool fsbPercent = false;
    std::uint32_t fsbMin = 0, fsbMax = 0;
    std::vector<DecodedBusStep> pci, pcie;
    std::vector<std::uint32_t> types; // record types in order
};

// Throws std::runtime_error when a record runs past the end.
DecodedPlatform DecodePlatformRecords(const std::vector<std::uint8_t>& bytes);

struct DecodedOption {
    std::uint16_t value = 0;
    std::uint8_t flags = 0;
    std::uint16_t key = 0;
    std::u16string text;
};

struct DecodedQuestion {
    std::uint8_t kind = 0;
    std::string uqiText;
    std::uint32_t defaultValue = 0;
    std::uint16_t offset = 0;
    std::uint8_t length = 0;
    std::u16string text, help;
    std::vector<DecodedOption> options;
    std::uint16_t minimum = 0, maximum = 0, step = 0;
    std::uint8_t guid[16] = {};
};

// `one_of` says which layout the caller asked for, as the program does.
DecodedQuestion DecodeQuestionRecord(const std::vector<std::uint8_t>& buffer, bool one_of);

std::string Narrow(const std::u16string& text); // UTF-16 to UTF-8 (BMP only)

} // namespace qmon::board::test
