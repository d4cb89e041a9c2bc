/*
 * Defines the 16-bit identifiers of the setup questions and groups them into compile-time arrays.
 * ONE_OF_UQIList and NUMERIC_UQIList split the 34 questions by kind without overlap, 29 + 5, and
 * QMON_UQIList holds the same 34 in another order. The Tune, burn-in and restore lists are subsets
 * of it. A new question therefore needs a constant, an entry in one kind list and one in
 * QMON_UQIList. The array sizes have to grow with it: too many entries do not compile, too few
 * leave trailing zeros that read as question 0.
 */
#pragma once
// The firmware setup questions the program works with (their UQIs) and the fixed question
// lists. The order of each list decides the order of fetching, of the setup pages, of the
// terminal's rows and of the dirty tests.

#include <array>
#include <cstdint>
#include <span>

namespace qmon::engine {

using Uqi = std::uint16_t;

// The numbers are identifiers, not positions: they have gaps and follow no order, so loops go over
// the lists. No two constants share a value, as a Uqi could not tell such questions apart.
inline constexpr Uqi PCI_Latency_Timer_UQI = 154;
inline constexpr Uqi KLOV_UQI = 165;
inline constexpr Uqi Memory_Frequency_UQI = 138;
inline constexpr Uqi SDRAM_Control_UQI = 137;
inline constexpr Uqi Perf_Memory_Profile_UQI = 518;
// The memory page does not follow the numbers: it lists the timings as 139, 142, 140, 141. Of
// these 139 is numeric, the other three are choices.
inline constexpr Uqi SDRAM_tCL_UQI = 142;
inline constexpr Uqi SDRAM_tRCD_UQI = 140;
inline constexpr Uqi SDRAM_tRP_UQI = 141;
inline constexpr Uqi DDR2_Voltage_UQI = 181;
// The fan questions 155, 3 and 156 count in AllowSave through QMON_UQIList, but they are in no
// Tune or burn-in list and not in RestoreDefaultsUQIList.
inline constexpr Uqi CPU_Fan_Control_UQI = 155;
inline constexpr Uqi System_Fan_Control_UQI = 3;
inline constexpr Uqi Lowest_Fan_Speed_UQI = 156;
inline constexpr Uqi Do_you_wish_to_continue_BurnIn_UQI = 169;
// QMON_BURNIN_UQIList leaves this question out and holds only its neighbour 169.
inline constexpr Uqi Do_you_wish_to_continue_CPU_BurnIn_UQI = 205;
inline constexpr Uqi Host_Burn_in_Mode_Type_UQI = 170;
inline constexpr Uqi Extended_Burn_in_Mode_UQI = 173;
inline constexpr Uqi PCI_Burn_in_Mode_UQI = 174;
inline constexpr Uqi PCI_Express_Burn_in_Mode_UQI = 175;
inline constexpr Uqi VID_Override_Mode_UQI = 195;
inline constexpr Uqi CPU_VID_Value_UQI = 180;
inline constexpr Uqi CPU_Power_UQI = 179;
inline constexpr Uqi FSB_Frequency_Override_UQI = 172;
// A KR2 constant is a question of its own beside the plain one: 172 and 488, 176 and 516, 300 and
// 517. Lists that name one of a pair name the other too.
inline constexpr Uqi FSB_Frequency_Override_KR2_UQI = 488;
inline constexpr Uqi MCH_Voltage_Override_UQI = 176;
inline constexpr Uqi MCH_Voltage_Override_KR2_UQI = 516;
inline constexpr Uqi FSB_Voltage_Override_UQI = 300;
inline constexpr Uqi FSB_Voltage_Override_KR2_UQI = 517;
inline constexpr Uqi FSB_Frequency_Override_Auto_Manual_UQI = 515;
// Not interchangeable with Set_Processor_Multiplier_UQI: 177 is a choice question on no Tune page,
// 74 is numeric and on the first one.
inline constexpr Uqi Processor_Ratio_Multiplier_UQI = 177;
inline constexpr Uqi Host_Burn_in_Mode_Percentage_UQI = 171;
inline constexpr Uqi Host_Extended_Burn_in_Mode_Percentage_UQI = 202;
inline constexpr Uqi SDRAM_tRASmin_UQI = 139;
inline constexpr Uqi Set_Processor_Multiplier_UQI = 74;
inline constexpr Uqi FSB_Frequency_MHz_UQI = 420;

// Questions with a list of named choices, in fetch order.
inline constexpr std::array<Uqi, 29> ONE_OF_UQIList = {
    PCI_Latency_Timer_UQI,
    KLOV_UQI,
    Memory_Frequency_UQI,
    SDRAM_Control_UQI,
    Perf_Memory_Profile_UQI,
    SDRAM_tCL_UQI,
    SDRAM_tRCD_UQI,
    SDRAM_tRP_UQI,
    DDR2_Voltage_UQI,
    CPU_Fan_Control_UQI,
    System_Fan_Control_UQI,
    Lowest_Fan_Speed_UQI,
    Do_you_wish_to_continue_BurnIn_UQI,
    Do_you_wish_to_continue_CPU_BurnIn_UQI,
    Host_Burn_in_Mode_Type_UQI,
    Extended_Burn_in_Mode_UQI,
    PCI_Burn_in_Mode_UQI,
    PCI_Express_Burn_in_Mode_UQI,
    VID_Override_Mode_UQI,
    CPU_VID_Value_UQI,
    CPU_Power_UQI,
    FSB_Frequency_Override_UQI,
    FSB_Frequency_Override_KR2_UQI,
    MCH_Voltage_Override_UQI,
    MCH_Voltage_Override_KR2_UQI,
    FSB_Voltage_Override_UQI,
    FSB_Voltage_Override_KR2_UQI,
    FSB_Frequency_Override_Auto_Manual_UQI,
    Processor_Ratio_Multiplier_UQI,
};

// Questions with a numeric range, in fetch order.
inline constexpr std::array<Uqi, 5> NUMERIC_UQIList = {
    Host_Burn_in_Mode_Percentage_UQI,
    Host_Extended_Burn_in_Mode_Percentage_UQI,
    SDRAM_tRASmin_UQI,
    Set_Processor_Multiplier_UQI,
    FSB_Frequency_MHz_UQI,
};

// Initial order of the three shared lists that CMOS holds (the terminal rearranges them).
inline constexpr std::array<Uqi, 3> QMON_CPU_UQIList = {
    CPU_VID_Value_UQI,
    Set_Processor_Multiplier_UQI,
    CPU_Power_UQI,
};

// Mixes both kinds: SDRAM_tRASmin_UQI is numeric and the other seven are choices, so code walking
// a page cannot assume one kind.
inline constexpr std::array<Uqi, 8> QMON_MEMORY_UQIList = {
    Memory_Frequency_UQI,
    SDRAM_tRASmin_UQI,
    SDRAM_tCL_UQI,
    SDRAM_tRCD_UQI,
    SDRAM_tRP_UQI,
    DDR2_Voltage_UQI,
    MCH_Voltage_Override_UQI,
    MCH_Voltage_Override_KR2_UQI,
};

// kTunePageQuestions holds a span over this array, not a copy, so the third Tune page follows any
// change made here.
inline constexpr std::array<Uqi, 5> QMON_BUS_UQIList = {
    PCI_Latency_Timer_UQI,          FSB_Frequency_Override_UQI,   FSB_Voltage_Override_UQI,
    FSB_Frequency_Override_KR2_UQI, FSB_Voltage_Override_KR2_UQI,
};

// The question list of each Tune page, in the order of the terminal's page table
// (screens/tune_pages.h).
inline constexpr std::array<std::span<const Uqi>, 3> kTunePageQuestions = {
    QMON_CPU_UQIList,
    QMON_MEMORY_UQIList,
    QMON_BUS_UQIList,
};

// Shares no question with the three Tune lists. Three of the eight are numeric, 171, 202 and 420;
// the rest are choices.
inline constexpr std::array<Uqi, 8> QMON_BURNIN_UQIList = {
    Do_you_wish_to_continue_BurnIn_UQI,
    Host_Burn_in_Mode_Type_UQI,
    Extended_Burn_in_Mode_UQI,
    Host_Burn_in_Mode_Percentage_UQI,
    Host_Extended_Burn_in_Mode_Percentage_UQI,
    PCI_Burn_in_Mode_UQI,
    PCI_Express_Burn_in_Mode_UQI,
    FSB_Frequency_MHz_UQI,
};

// Every question of the program, in the order of the save and of AllowSave.
inline constexpr std::array<Uqi, 34> QMON_UQIList = {
    PCI_Latency_Timer_UQI,
    KLOV_UQI,
    Memory_Frequency_UQI,
    SDRAM_Control_UQI,
    Perf_Memory_Profile_UQI,
    SDRAM_tRASmin_UQI,
    SDRAM_tCL_UQI,
    SDRAM_tRCD_UQI,
    SDRAM_tRP_UQI,
    DDR2_Voltage_UQI,
    CPU_Fan_Control_UQI,
    System_Fan_Control_UQI,
    Lowest_Fan_Speed_UQI,
    Do_you_wish_to_continue_BurnIn_UQI,
    Do_you_wish_to_continue_CPU_BurnIn_UQI,
    Host_Burn_in_Mode_Type_UQI,
    Extended_Burn_in_Mode_UQI,
    Host_Burn_in_Mode_Percentage_UQI,
    Host_Extended_Burn_in_Mode_Percentage_UQI,
    PCI_Burn_in_Mode_UQI,
    PCI_Express_Burn_in_Mode_UQI,
    MCH_Voltage_Override_UQI,
    MCH_Voltage_Override_KR2_UQI,
    Processor_Ratio_Multiplier_UQI,
    Set_Processor_Multiplier_UQI,
    VID_Override_Mode_UQI,
    CPU_VID_Value_UQI,
    CPU_Power_UQI,
    FSB_Frequency_Override_UQI,
    FSB_Frequency_Override_KR2_UQI,
    FSB_Voltage_Override_UQI,
    FSB_Voltage_Override_KR2_UQI,
    FSB_Frequency_Override_Auto_Manual_UQI,
    FSB_Frequency_MHz_UQI,
};

// The questions whose change needs a reboot to take effect.
inline constexpr std::array<Uqi, 22> RestoreDefaultsUQIList = {
    PCI_Latency_Timer_UQI,
    KLOV_UQI,
    Memory_Frequency_UQI,
    SDRAM_Control_UQI,
    Perf_Memory_Profile_UQI,
    SDRAM_tRASmin_UQI,
    SDRAM_tCL_UQI,
    SDRAM_tRCD_UQI,
    SDRAM_tRP_UQI,
    DDR2_Voltage_UQI,
    MCH_Voltage_Override_UQI,
    MCH_Voltage_Override_KR2_UQI,
    Processor_Ratio_Multiplier_UQI,
    Set_Processor_Multiplier_UQI,
    VID_Override_Mode_UQI,
    CPU_VID_Value_UQI,
    CPU_Power_UQI,
    FSB_Frequency_Override_UQI,
    FSB_Frequency_Override_KR2_UQI,
    FSB_Voltage_Override_UQI,
    FSB_Frequency_Override_Auto_Manual_UQI,
    FSB_Voltage_Override_KR2_UQI,
};

// Store request constants.
inline constexpr std::int32_t GET_SPECIFIED_UQI = 0;
// Has the same type and value as GET_SPECIFIED_UQI, so the compiler cannot notice the two being
// exchanged in a call.
inline constexpr std::int32_t EPCS_ENGLISH = 0;
// The language numbers are not consecutive, so they cannot index a table with one entry per
// language.
inline constexpr std::int32_t EPCS_GERMAN = 4;

} // namespace qmon::engine
