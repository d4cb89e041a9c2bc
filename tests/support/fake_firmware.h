/*
 * Answers setup-question and firmware-variable calls from memory, so that the engine can run
 * without real firmware. The FakeFirmware constructor fills question records in two languages
 * together with a matching "Setup" block, and tests then alter those members. FakeProvider passes
 * its call tables to the engine, or withholds them to play a missing component. The static
 * functions find their data through Current(), so a FakeFirmware has to be alive whenever a table
 * is used.
 */
#pragma once
// Fake setup-question store and firmware variable service behind the components' call
// tables, and a component provider that hands them to the engine. The C call tables take
// plain function pointers, so the fakes reach their state through one current instance.

#include "engine/component_provider.h"
#include "engine/firmware_variables.h"
#include "engine/uqi.h"
#include "sysinfo/sys_info.h"
#include "tests/support/fake_sources.h"
#include "tests/support/question_records.h"

#include <cstring>
#include <map>
#include <optional>
#include <vector>

namespace qmon::engine::test {

struct FakeFirmware {
    // Question records by UQI, per language (English 0, German 4).
    std::map<std::int32_t, std::map<Uqi, std::vector<std::uint8_t>>> records;
    // Makes this one question fail with status 1, while a question without a record gives 2.
    std::optional<Uqi> failing_uqi;
    std::vector<std::int32_t> languages_seen;
    std::vector<Uqi> uqis_seen;
    int reboots = 0;

    std::vector<std::uint8_t> data_var;  // "QmonDataVar"
    std::vector<std::uint8_t> setup_var; // "Setup"
    std::int32_t data_var_status = 0;
    std::int32_t setup_var_status = 0;
    // Changes only the size that is reported; the bytes copied still come from the whole vector.
    std::optional<std::uint32_t> reported_size_override;
    std::uint32_t setup_attributes = 7;

    // Set by the constructor and nulled by the destructor, so keep only one instance alive at a
    // time: a second would take over the calls, and destroying either would leave none current.
    static FakeFirmware*& Current() {
        static FakeFirmware* current = nullptr;
        return current;
    }

    static std::int32_t GetQuestion(std::int32_t mode, std::uint8_t* uqi_buffer,
                                    std::uint8_t* record, std::int32_t language, std::int32_t) {
        FakeFirmware& f = *Current();
        // The UQI arrives low byte first: 0x34, 0x12 is read as 0x1234. The upper two bytes must
        // be zero, or the query is refused below.
        const Uqi uqi = static_cast<Uqi>(uqi_buffer[0] | (uqi_buffer[1] << 8));
        // Noted before any check, so refused and unknown questions are listed too.
        f.languages_seen.push_back(language);
        f.uqis_seen.push_back(uqi);
        if (mode != GET_SPECIFIED_UQI || uqi_buffer[2] != 0 || uqi_buffer[3] != 0 ||
            (f.failing_uqi && *f.failing_uqi == uqi)) {
            return 1;
        }
        // A language without records falls back to language 0, the English set.
        auto& by_language = f.records.count(language) ? f.records[language] : f.records[0];
        const auto it = by_language.find(uqi);
        if (it == by_language.end()) {
            return 2;
        }
        // The record's length is not passed back, so the caller's buffer must be large enough for
        // the longest record.
        std::memcpy(record, it->second.data(), it->second.size());
        return 0;
    }
    static std::int32_t Reboot() {
        ++Current()->reboots;
        return 0;
    }
    static std::int32_t GetVariable(const std::uint16_t* name, const std::uint8_t* guid,
                                    std::uint32_t* attributes, std::uint32_t* size,
                                    std::uint8_t* data) {
        FakeFirmware& f = *Current();
        // Sizes are in bytes and include the terminating zero: "QmonDataVar" is 12 units of two
        // bytes, or 24, and "Setup" is 6 units, or 12. Counting the zero keeps a longer name with
        // the same beginning from matching.
        const bool is_data = std::memcmp(name, kQmonDataVarName.data(), 24) == 0 &&
                             std::memcmp(guid, kQmonDataVarGuid.data(), 16) == 0;
        const bool is_setup = std::memcmp(name, kSetupName.data(), 12) == 0 &&
                              std::memcmp(guid, kSetupGuid.data(), 16) == 0;
        if (!is_data && !is_setup) {
            return 14;
        }
        if (*attributes != 0 || *size != 1024) {
            return 15; // the engine passes 0 and the buffer's capacity
        }
        const auto& bytes = is_data ? f.data_var : f.setup_var;
        // A non-zero status returns before the data, size and attributes are touched.
        if (const std::int32_t status = is_data ? f.data_var_status : f.setup_var_status) {
            return status;
        }
        // An empty vector may hold a null pointer, which memcpy must not be given.
        if (!bytes.empty()) {
            std::memcpy(data, bytes.data(), bytes.size());
        }
        *size = f.reported_size_override.value_or(static_cast<std::uint32_t>(bytes.size()));
        *attributes = is_setup ? f.setup_attributes : 3;
        return 0;
    }
    static std::int32_t SetVariable(const std::uint16_t*, const std::uint8_t*, std::uint32_t,
                                    std::uint32_t, const std::uint8_t*) {
        // Accepts every write and drops it, so a later GetVariable still returns the old bytes.
        return 0;
    }

    components::TorvelApi Torvel() const { return {&GetQuestion, &Reboot}; }
    components::QuilmApi Quilm() const { return {&GetVariable, &SetVariable}; }

    // Every question of the program: one-byte values at their own offsets in a 160-byte
    // "Setup" block (FSB MHz is two bytes), choices that look like the board's.
    FakeFirmware() {
        Current() = this;
        setup_var.assign(160, 0);
        std::uint16_t offset = 0;
        for (const Uqi uqi : ONE_OF_UQIList) {
            OneOfLayout layout;
            layout.value_offset = offset;
            layout.default_value = 1;
            if (uqi == SDRAM_tCL_UQI) {
                // The value for "4.5" is 6, so values follow neither the labels nor their
                // positions. The current value 5 also differs from the default 4, which shows
                // whether code reads the block or the default.
                layout.options = {{u"3", 3}, {u"4", 4}, {u"4.5", 6}, {u"5", 5}};
                layout.default_value = 4;
                setup_var[offset] = 5;
            } else if (uqi == SDRAM_tRCD_UQI || uqi == SDRAM_tRP_UQI) {
                layout.options = {{u"3", 3}, {u"4", 4}, {u"5", 5}};
                layout.default_value = 4;
                setup_var[offset] = uqi == SDRAM_tRP_UQI ? 3 : 4;
            } else if (uqi == Memory_Frequency_UQI) {
                layout.options = {{u"533 MHz", 0}, {u"667 MHz", 1}, {u"800 MHz", 2}};
                setup_var[offset] = 1;
            } else {
                layout.options = {{u"Disabled", 0}, {u"Enabled", 1}, {u"Auto", 2}};
            }
            // Offsets grow by two, so the letters run A, C, E and start again at A after 13
            // questions.
            layout.question = u"Question " + std::u16string(1, u'A' + (offset % 26));
            records[EPCS_ENGLISH][uqi] = OneOfRecord(layout);
            layout.question = u"Frage";
            records[EPCS_GERMAN][uqi] = OneOfRecord(layout);
            // Two bytes per question leave room for the two-byte FSB value; the numeric questions
            // continue from the same offset.
            offset += 2;
        }
        for (const Uqi uqi : NUMERIC_UQIList) {
            NumericLayout layout;
            layout.value_offset = offset;
            if (uqi == FSB_Frequency_MHz_UQI) {
                layout.value_length = 2;
                layout.minimum = 200;
                layout.maximum = 400;
                layout.default_value = 266;
                // Low byte first: 0x0A + 0x01 * 256 = 10 + 256.
                setup_var[offset] = 0x0A; // 266
                setup_var[offset + 1] = 0x01;
            } else if (uqi == SDRAM_tRASmin_UQI) {
                layout.minimum = 4;
                layout.maximum = 18;
                layout.default_value = 15;
                setup_var[offset] = 15;
            } else {
                layout.minimum = 0;
                layout.maximum = 30;
            }
            records[EPCS_ENGLISH][uqi] = NumericRecord(layout);
            layout.question = u"Zahl";
            records[EPCS_GERMAN][uqi] = NumericRecord(layout);
            offset += 2;
        }
    }
    ~FakeFirmware() { Current() = nullptr; }
    // A copy would not be the instance that Current() points to, and its destructor would clear
    // that pointer.
    FakeFirmware(const FakeFirmware&) = delete;
    FakeFirmware& operator=(const FakeFirmware&) = delete;
};

// Hands the fakes to the engine; the system information comes from a fake machine.
class FakeProvider : public ComponentProvider {
public:
    // Keeps references only, so both objects must outlive the provider.
    FakeProvider(FakeFirmware& firmware, sysinfo::test::FakeMachine& machine)
        : firmware_(firmware), machine_(machine) {}

    bool torvel_missing = false;
    bool quilm_missing = false;
    int sysinfo_created = 0;

    std::optional<components::TorvelApi> LoadTorvel() override {
        if (torvel_missing) {
            return std::nullopt;
        }
        return firmware_.Torvel();
    }
    std::optional<components::QuilmApi> LoadQuilm() override {
        if (quilm_missing) {
            return std::nullopt;
        }
        return firmware_.Quilm();
    }
    std::unique_ptr<sysinfo::SysInfo> CreateSysInfo() override {
        ++sysinfo_created;
        // Each SysInfo shares the one fake machine, so positions left by an earlier one would
        // otherwise carry over.
        for (auto& category : machine_.root.owned) {
            category->current = 0; // a fresh server starts at the first instance
        }
        return std::make_unique<sysinfo::SysInfo>(machine_.root, machine_.wmi);
    }

private:
    FakeFirmware& firmware_;
    sysinfo::test::FakeMachine& machine_;
};

} // namespace qmon::engine::test
