#pragma once
// The setup-question store: the firmware setup questions this board describes, where their
// values lie in the "Setup" block, their texts in English and German, and the binary records
// that the store hands out.

#include "board/core/profile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qmon::board {

inline constexpr std::uint8_t kOneOfKind = 5;
inline constexpr std::uint8_t kNumericKind = 7;
inline constexpr std::size_t kOneOfHeaderSize = 1372;
inline constexpr std::size_t kOptionSize = 261;
inline constexpr std::size_t kNumericRecordSize = 1377;
inline constexpr std::size_t kOneOfBufferSize = 8192;
inline constexpr std::size_t kSetupBlockSize = 256;

inline constexpr std::int32_t kLanguageEnglish = 0;
inline constexpr std::int32_t kLanguageUqi = 1;
inline constexpr std::int32_t kLanguageFrench = 2;
inline constexpr std::int32_t kLanguageSpanish = 3;
inline constexpr std::int32_t kLanguageGerman = 4;

// UQIs the board works with.
namespace uqi {
inline constexpr std::uint16_t PCI_Latency_Timer = 154;
inline constexpr std::uint16_t KLOV = 165;
inline constexpr std::uint16_t Memory_Frequency = 138;
inline constexpr std::uint16_t SDRAM_Control = 137;
inline constexpr std::uint16_t Perf_Memory_Profile = 518;
inline constexpr std::uint16_t SDRAM_tCL = 142;
inline constexpr std::uint16_t SDRAM_tRCD = 140;
inline constexpr std::uint16_t SDRAM_tRP = 141;
inline constexpr std::uint16_t DDR2_Voltage = 181;
inline constexpr std::uint16_t CPU_Fan_Control = 155;
inline constexpr std::uint16_t System_Fan_Control = 3;
inline constexpr std::uint16_t Lowest_Fan_Speed = 156;
inline constexpr std::uint16_t Do_you_wish_to_continue_BurnIn = 169;
inline constexpr std::uint16_t Do_you_wish_to_continue_CPU_BurnIn = 205;
inline constexpr std::uint16_t Host_Burn_in_Mode_Type = 170;
inline constexpr std::uint16_t Extended_Burn_in_Mode = 173;
inline constexpr std::uint16_t PCI_Burn_in_Mode = 174;
inline constexpr std::uint16_t PCI_Express_Burn_in_Mode = 175;
inline constexpr std::uint16_t VID_Override_Mode = 195;
inline constexpr std::uint16_t CPU_VID_Value = 180;
inline constexpr std::uint16_t CPU_Power = 179;
inline constexpr std::uint16_t FSB_Frequency_Override = 172;
inline constexpr std::uint16_t FSB_Frequency_Override_KR2 = 488;
inline constexpr std::uint16_t MCH_Voltage_Override = 176;
inline constexpr std::uint16_t MCH_Voltage_Override_KR2 = 516;
inline constexpr std::uint16_t FSB_Voltage_Override = 300;
inline constexpr std::uint16_t FSB_Voltage_Override_KR2 = 517;
inline constexpr std::uint16_t FSB_Frequency_Override_Auto_Manual = 515;
inline constexpr std::uint16_t Processor_Ratio_Multiplier = 177;
inline constexpr std::uint16_t Host_Burn_in_Mode_Percentage = 171;
inline constexpr std::uint16_t Host_Extended_Burn_in_Mode_Percentage = 202;
inline constexpr std::uint16_t SDRAM_tRASmin = 139;
inline constexpr std::uint16_t Set_Processor_Multiplier = 74;
inline constexpr std::uint16_t FSB_Frequency_MHz = 420;
} // namespace uqi

struct OptionDef {
    std::uint16_t value = 0;
    std::string english;
    std::string german;
};

struct QuestionDef {
    std::uint16_t uqi = 0;
    std::string uqiText; // the question's name in the UQI language
    std::uint8_t kind = kOneOfKind;
    std::uint16_t offset = 0; // in the "Setup" block
    std::uint8_t length = 1;  // 1 or 2 bytes, little-endian
    std::uint16_t defaultValue = 0;
    std::string englishText, germanText;
    std::string englishHelp, germanHelp;
    std::vector<OptionDef> options;                   // one-of questions
    std::uint16_t minimum = 0, maximum = 0, step = 0; // numeric questions
};

// All questions of the store for this board, in the store's order (GET_FIRST/GET_NEXT).
std::vector<QuestionDef> BuildQuestionCatalogue(const Profile& profile);
const QuestionDef* FindQuestion(const std::vector<QuestionDef>& catalogue, std::uint16_t uqi);

// The question record in the requested language: 1372 + 261 n bytes for a one-of question,
// 1377 bytes for a numeric one. Throws qmon::Error for an unsupported language.
std::vector<std::uint8_t> EncodeQuestionRecord(const QuestionDef& question, std::int32_t language);

// The "Setup" block with every question at its default and the other bytes of the block as
// the firmware leaves them.
std::vector<std::uint8_t> DefaultSetupBlock(const Profile& profile,
                                            const std::vector<QuestionDef>& catalogue);
// Reads or writes one question's value in a "Setup" block (0 when the block is too short).
std::uint32_t ReadQuestionValue(const std::vector<std::uint8_t>& block, const QuestionDef& q);
void WriteQuestionValue(std::vector<std::uint8_t>& block, const QuestionDef& q,
                        std::uint32_t value);

// The option text of a question's value (English), empty when no option has it.
std::string OptionText(const QuestionDef& question, std::uint32_t value);

} // namespace qmon::board
