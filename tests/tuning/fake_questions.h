#pragma once
// The 34 setup questions of the program over a small setup value block, for tests that need
// questions without a setup-question store. Each question's value sits at its own offset;
// FSB_Frequency_MHz_UQI takes two bytes.

#include "engine/cmos_question.h"
#include "engine/uqi.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qmon::tuning::test {

class FakeQuestion : public engine::CMOSQuestion {
public:
    FakeQuestion(std::uint16_t offset, std::uint8_t length, std::uint32_t stored,
                 std::uint32_t default_value) {
        QuestionValueOffset = offset;
        QuestionValueLength = length;
        QuestionCMOSValue = stored;
        QuestionGUIValue = stored;
        QuestionDefaultValue = default_value;
    }
};

class FakeQuestions {
public:
    static constexpr std::uint32_t kBlockSize = 80;

    FakeQuestions() : block(kBlockSize, 0) {
        std::uint16_t offset = 2;
        for (const engine::Uqi uqi : engine::QMON_UQIList) {
            const std::uint8_t length = uqi == engine::FSB_Frequency_MHz_UQI ? 2 : 1;
            questions[uqi] = std::make_unique<FakeQuestion>(offset, length, 0, 0);
            offset = static_cast<std::uint16_t>(offset + length);
        }
    }

    // Sets the stored value (and the GUI value) of `uqi`, in the block too.
    void Store(engine::Uqi uqi, std::uint32_t value) {
        FakeQuestion& q = *questions.at(uqi);
        q.QuestionCMOSValue = value;
        q.QuestionGUIValue = value;
        block.at(q.QuestionValueOffset) = value & 0xFF;
        if (q.QuestionValueLength == 2) {
            block.at(q.QuestionValueOffset + 1u) = value >> 8;
        }
    }

    // Gives `uqi` named choices (text, value).
    void Choices(engine::Uqi uqi, const std::vector<std::pair<std::string, std::uint32_t>>& list) {
        auto& choices = questions.at(uqi)->ChoiceList;
        choices.clear();
        for (const auto& [text, value] : list) {
            choices.push_back(engine::Choice{text, value, 0, 0});
        }
    }

    FakeQuestion& operator[](engine::Uqi uqi) { return *questions.at(uqi); }
    std::uint16_t Offset(engine::Uqi uqi) const { return questions.at(uqi)->QuestionValueOffset; }

    std::function<engine::CMOSQuestion&(engine::Uqi)> Lookup() {
        return [this](engine::Uqi uqi) -> engine::CMOSQuestion& { return *questions.at(uqi); };
    }

    std::map<engine::Uqi, std::unique_ptr<FakeQuestion>> questions;
    std::vector<std::uint32_t> block;
};

} // namespace qmon::tuning::test
