#include "engine/firmware_save.h"

#include "engine/engine_constants.h"
#include "platform/error.h"
#include "platform/uninterrupted_write.h"

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace qmon::engine {

namespace {

constexpr const char* kSetupWriteError =
    "Not able to obtain Larkmoor QMON Data information from the Torvel DLL";

bool Changed(const FirmwareSaveTarget& target, Uqi uqi) {
    return target.question(uqi).IsDirty();
}

bool AnyChanged(const FirmwareSaveTarget& target, std::initializer_list<Uqi> uqis) {
    return std::any_of(uqis.begin(), uqis.end(), [&](Uqi uqi) { return Changed(target, uqi); });
}

// Writes `value` as a single entry at the offset of `uqi`'s value.
void Put(const FirmwareSaveTarget& target, std::vector<std::uint32_t>& block, Uqi uqi,
         std::uint32_t value, std::size_t extra = 0) {
    const std::size_t offset = target.question(uqi).QuestionValueOffset + extra;
    if (offset >= block.size()) {
        throw Error(error_kind::kInternal, "The value of question " + std::to_string(uqi) +
                                               " lies beyond the setup value block");
    }
    block[offset] = value;
}

void CopyChangedValues(const FirmwareSaveTarget& target, std::vector<std::uint32_t>& block) {
    for (const Uqi uqi : QMON_UQIList) {
        const CMOSQuestion& question = target.question(uqi);
        // A question set back to the value read at start after an earlier save of this run
        // wrote another one is no longer dirty, but the firmware holds the other value.
        if (!question.IsDirty() && !QuestionDiffersFromBlock(question, block)) {
            continue;
        }
        const std::uint32_t value = question.QuestionGUIValue.load();
        if (question.QuestionValueLength == 2) {
            Put(target, block, uqi, value % 256);
            Put(target, block, uqi, value >> 8, 1);
        } else {
            Put(target, block, uqi, value);
        }
    }
}

// Applies the companion rules; returns whether the clock's resume-mode bit must be cleared
// before the block is written.
bool ApplyCompanionRules(const FirmwareSaveTarget& target, std::vector<std::uint32_t>& block) {
    const bool kr77220w = target.product == BoardProduct::kKR77220W;
    // Memory: the firmware honours hand-set timings only with manual memory control.
    if (AnyChanged(target, {SDRAM_tRASmin_UQI, SDRAM_tCL_UQI, SDRAM_tRCD_UQI, SDRAM_tRP_UQI,
                            Memory_Frequency_UQI}) ||
        (Changed(target, DDR2_Voltage_UQI) && kr77220w) ||
        (Changed(target, FSB_Frequency_Override_KR2_UQI) && kr77220w)) {
        Put(target, block, SDRAM_Control_UQI, 2);
        Put(target, block, Perf_Memory_Profile_UQI, 2);
    }
    if (Changed(target, Set_Processor_Multiplier_UQI)) {
        Put(target, block, Processor_Ratio_Multiplier_UQI, 1);
        Put(target, block, Do_you_wish_to_continue_CPU_BurnIn_UQI, 1);
    }
    if (Changed(target, CPU_VID_Value_UQI)) {
        Put(target, block, VID_Override_Mode_UQI, 1);
        Put(target, block, Do_you_wish_to_continue_CPU_BurnIn_UQI, 1);
    }
    if (AnyChanged(target,
                   {CPU_Power_UQI, MCH_Voltage_Override_KR2_UQI, FSB_Voltage_Override_KR2_UQI})) {
        Put(target, block, Do_you_wish_to_continue_CPU_BurnIn_UQI, 1);
    }
    if (Changed(target, FSB_Frequency_MHz_UQI)) {
        Put(target, block, Do_you_wish_to_continue_CPU_BurnIn_UQI, 1);
        Put(target, block, FSB_Frequency_Override_Auto_Manual_UQI, 1);
    }
    if (AnyChanged(target, {Host_Burn_in_Mode_Type_UQI, Host_Burn_in_Mode_Percentage_UQI,
                            FSB_Frequency_Override_UQI, PCI_Burn_in_Mode_UQI,
                            PCI_Express_Burn_in_Mode_UQI, MCH_Voltage_Override_UQI,
                            FSB_Voltage_Override_UQI, Host_Extended_Burn_in_Mode_Percentage_UQI})) {
        Put(target, block, Do_you_wish_to_continue_BurnIn_UQI, 1);
    }
    return Changed(target, FSB_Voltage_Override_KR2_UQI);
}

// The question whose value (or its second byte) lies at `offset`, for the error text.
std::string QuestionAt(const FirmwareSaveTarget& target, std::size_t offset) {
    for (const Uqi uqi : QMON_UQIList) {
        const CMOSQuestion& question = target.question(uqi);
        const std::size_t start = question.QuestionValueOffset;
        const std::size_t length = question.QuestionValueLength == 2 ? 2 : 1;
        if (offset >= start && offset < start + length) {
            return "question " + std::to_string(uqi);
        }
    }
    return "offset " + std::to_string(offset);
}

} // namespace

std::vector<std::uint8_t> BuildSetupBlock(const FirmwareSaveTarget& target, int kind) {
    if (target.QuestionValueList == nullptr) {
        throw Error(error_kind::kInternal, "No setup value block to save");
    }
    // Work on a copy: the engine's block changes only once the firmware holds the new one.
    std::vector<std::uint32_t> block = *target.QuestionValueList;
    CopyChangedValues(target, block);
    const bool clear_resume_bit = kind == STANDARD_SAVE && ApplyCompanionRules(target, block);
    if (block.size() < target.QuestionValueSize) {
        throw Error(error_kind::kInternal, "The setup value block is shorter than its size");
    }
    std::vector<std::uint8_t> bytes(target.QuestionValueSize);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (block[i] > 255) {
            throw Error(error_kind::kInternal, "The value " + std::to_string(block[i]) + " of " +
                                                   QuestionAt(target, i) +
                                                   " does not fit the setup value block");
        }
        bytes[i] = static_cast<std::uint8_t>(block[i]);
    }
    // The clock chip changes only once the block is known to be valid.
    if (clear_resume_bit) {
        if (target.burn_in == nullptr) {
            throw Error(error_kind::kInternal,
                        "No burn-in model to clear the clock's resume-mode bit");
        }
        target.burn_in->ClearResModeBit();
    }
    return bytes;
}

bool QuestionDiffersFromBlock(const CMOSQuestion& question,
                              const std::vector<std::uint32_t>& block) {
    const std::size_t offset = question.QuestionValueOffset;
    const bool wide = question.QuestionValueLength == 2;
    if (offset + (wide ? 1 : 0) >= block.size()) {
        return false;
    }
    std::uint32_t held = block[offset];
    if (wide) {
        held |= block[offset + 1] << 8;
    }
    return held != question.QuestionGUIValue.load();
}

void SaveSettingsToFirmware(const FirmwareSaveTarget& target, int kind) {
    if (target.SetupAccess == nullptr || target.Quilm.SetVariable == nullptr) {
        throw Error(error_kind::kInternal, "The firmware variable service is not available");
    }
    const SetupVariableAccess& access = *target.SetupAccess;
    // A size of 0 would delete the variable.
    if (access.size == 0 || access.size != target.QuestionValueSize) {
        throw Error(error_kind::kInternal, "The setup value block's size does not match its read");
    }
    // What the fan controller will write is read first: a controller that cannot give it
    // stops the save before any variable changes.
    if (target.cooling != nullptr) {
        target.cooling->PrepareSave();
    }
    const std::vector<std::uint8_t> bytes = BuildSetupBlock(target, kind);
    std::vector<std::uint32_t>& list = *target.QuestionValueList;
    // What the firmware holds now, to put back should the fan controller's write fail.
    std::optional<std::vector<std::uint8_t>> held(std::in_place, bytes.size());
    for (std::size_t i = 0; i < bytes.size() && held; ++i) {
        if (list[i] > 255) {
            held.reset();
        } else {
            (*held)[i] = static_cast<std::uint8_t>(list[i]);
        }
    }
    const auto write = [&](const std::vector<std::uint8_t>& block) {
        return target.Quilm.SetVariable(access.name.data(), access.guid.data(), access.attributes,
                                        access.size, block.data()) == 0;
    };
    // From the first write to the last, a signal waits: the two variables change together.
    const platform::UninterruptedWrite writing;
    if (!write(bytes)) {
        throw Error(error_kind::kInternal, kSetupWriteError);
    }
    std::copy(bytes.begin(), bytes.end(), list.begin());
    if (target.cooling == nullptr) {
        return;
    }
    try {
        target.cooling->SaveAndReboot();
    } catch (const Error& error) {
        if (held && write(*held)) {
            std::copy(held->begin(), held->end(), list.begin());
            throw;
        }
        throw Error(error_kind::kInternal,
                    error.Text() + ". The setup values were written but could not be put back: " +
                        "the firmware holds the new setup values with the fan controller's old "
                        "settings");
    }
}

SaveOutcome SaveSettingsAndReboot(const std::function<int()>& allow_save,
                                  const std::function<void()>& save,
                                  const std::function<void()>& reboot,
                                  const std::function<void(int)>& exit_process,
                                  const std::function<bool()>& confirm) {
    if (allow_save() == 0) {
        return SaveOutcome::kNothingToSave;
    }
    if (confirm && !confirm()) {
        return SaveOutcome::kDeclined;
    }
    // A signal waits until the program ends here, or until the save failed.
    const platform::UninterruptedWrite writing;
    save();
    reboot();
    exit_process(0);
    return SaveOutcome::kSaved;
}

} // namespace qmon::engine
