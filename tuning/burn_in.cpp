/*
 * Turns burn-in choices given as texts into setup-question values and, where the clock's mode
 * allows it, into frequencies set at once. Construction reads the clock and throws when its state
 * matches no offered choice. After that the setters record question values, the FSB step position
 * and a requested mode; ApplyNow builds a frequency triple from them and calls the clock only if
 * the requested mode is the one found at construction. Clock readings pass through caches, and
 * ApplyNow drops the current one after setting. The mutex covers the requested mode and the
 * processor frequency, while the enable flag and the FSB position are atomics.
 */
#include "tuning/burn_in.h"

#include "components/dll_loader.h"
#include "engine/cmos.h"
#include "engine/engine_constants.h"
#include "engine/qmon_engine.h"
#include "platform/error.h"

#include <cmath>
#include <cstdio>

namespace qmon::tuning {

using engine::CMOSQuestion;
using engine::FAIL;
using engine::SUCCESS;
namespace uqi = engine; // the UQI constants live in qmon::engine

namespace {

// Whole MHz: the fraction dropped toward zero.
long long WholeMHz(double frequency) {
    // Two frequencies count as the same when these whole parts agree: 133.33 and 133.9 both give
    // 133, but 99.99 and 100.0 give 99 and 100 and do not match.
    return static_cast<long long>(std::trunc(frequency));
}

std::string MHzText(double frequency) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f MHz", frequency);
    return buffer;
}

// The step lists are copied into the board, while the questions stay in CMOS and are reached by
// reference, so `cmos` must outlive the model built from this board.
BurnInBoard BoardFromEngine(engine::QMONEngine& engine, engine::CMOS& cmos) {
    BurnInBoard board;
    board.fsbFrequencySSDList = engine.platform().fsbFrequencySSDList;
    board.pciFrequencySSDList = engine.platform().pciFrequencySSDList;
    board.pcieFrequencySSDList = engine.platform().pcieFrequencySSDList;
    board.FsbUsesPercentage = engine.platform().FsbUsesPercentage;
    board.CPU_Multiplier = engine.platform().CPU_Multiplier;
    board.product = engine.traits().product;
    // The return type has to be spelled out: a plain lambda would return a copy of the question,
    // and writes would miss the real one.
    board.question = [&cmos](engine::Uqi id) -> CMOSQuestion& { return cmos.Question(id); };
    return board;
}

// Reads the leading whole number of a text the way the firmware's option texts give it
// ("667 MHz" -> 667): the first `width` characters, trimmed, must be a decimal number.
std::optional<long long> LeadingNumber(const std::string& text, std::size_t width) {
    // With width 4, "667 MHz" is cut to "667 " and gives 667, and "1066 MHz" gives 1066. "80 MHz"
    // is cut to "80 M", which has a non-digit left after trimming and gives no number.
    std::string head = text.substr(0, width);
    while (!head.empty() && (head.back() == ' ' || head.back() == '\t')) {
        head.pop_back();
    }
    std::size_t start = 0;
    while (start < head.size() && (head[start] == ' ' || head[start] == '\t')) {
        ++start;
    }
    head = head.substr(start);
    if (head.empty()) {
        return std::nullopt;
    }
    long long value = 0;
    std::size_t i = 0;
    bool negative = false;
    if (head[0] == '-' || head[0] == '+') {
        negative = head[0] == '-';
        i = 1;
    }
    // A sign with nothing after it is no number.
    if (i == head.size()) {
        return std::nullopt;
    }
    for (; i < head.size(); ++i) {
        if (head[i] < '0' || head[i] > '9') {
            return std::nullopt;
        }
        // Has no overflow check; the callers pass a width of 4, so the value stays at 9999 or
        // below.
        value = value * 10 + (head[i] - '0');
    }
    return negative ? -value : value;
}

} // namespace

BurnIn::BurnIn(engine::QMONEngine& engine, sysinfo::SysInfo* /*collector*/, engine::CMOS& cmos)
    : board_(BoardFromEngine(engine, cmos)) {
    // Sampled once. Later changes to this question do not alter which percentage question the FSB
    // getter and setter use.
    burnInExtendedMode_ = Question(uqi::Extended_Burn_in_Mode_UQI).QuestionGUIValue.load() != 0;
    library_ = components::DllLoader(engine.registry(), engine.board()).Load(CLOCK_DLL);
    if (library_.IsNull()) {
        throw Error(error_kind::kDllLoad, "Clock module not loaded");
    }
    // The call table is bound to the library held in library_, which therefore has to be loaded
    // and checked first and kept as long as clock_ is used.
    clock_ = components::ClockApi::Bind(library_);
    Construct();
}

// library_ stays empty on this path, so whatever stands behind the call table must outlive the
// model. The board's `question` function must be set, as it is called right away.
BurnIn::BurnIn(BurnInBoard board, components::ClockApi clock)
    : board_(std::move(board)), clock_(clock) {
    burnInExtendedMode_ = Question(uqi::Extended_Burn_in_Mode_UQI).QuestionGUIValue.load() != 0;
    Construct();
}

// Runs inside the constructors, so an exception from a step means that no model comes into being
// with a half-read clock.
void BurnIn::Construct() {
    ReadClockMode();
    ReadAllowedFrequencies();
    DecideWhetherBurnInIsOn();
    ReadBurnInStyle();
    BuildChoiceLists();
    MatchTheRunningClock();
}

void BurnIn::ReadClockMode() {
    std::int32_t mode = 0;
    if (clock_.GetClockMode(&mode) != 0) {
        throw Error("Not able to get the current mode from the clock");
    }
    // Kept as the mode found at the start and not read again; IsRebootRequired and ApplyNow
    // compare the requested mode with it.
    initializedClockMode_ = mode;
}

void BurnIn::ReadAllowedFrequencies() {
    std::int32_t count = 0;
    if (clock_.GetNumOfFreqSets(&count) != 0) {
        throw Error(error_kind::kInternal,
                    "Not able to get the number of frequency sets from clock.dll");
    }
    // The clock's index order is kept, because GetMemoryFrequency takes the entry at DEFAULT_VALUE
    // as the default set. A count of 0 is accepted here and leaves the list empty.
    for (std::int32_t i = 0; i < count; ++i) {
        FrequencyTriple set{};
        if (clock_.GetIndexedFreq(i, &set[0], &set[1], &set[2]) != 0) {
            throw Error(error_kind::kGetFrequencies,
                        "Not able to obtain all available frequencies");
        }
        allowableFrequencies_.push_back(set);
    }
}

// Burn-in is on when the clock runs off its defaults, else as the question says.
void BurnIn::DecideWhetherBurnInIsOn() {
    FrequencyTriple defaults{};
    if (clock_.GetIndexedFreq(DEFAULT_VALUE, &defaults[0], &defaults[1], &defaults[2]) != 0) {
        throw Error(error_kind::kGetFrequencies, "Not able to obtain all available frequencies");
    }
    const FrequencyTriple current = CurrentFrequencies();
    // An exact comparison of the three values, without the whole-MHz rounding used for matching
    // steps: 200.0 against 200.1 already counts as burn-in, and the question is then not
    // consulted.
    if (current != defaults) {
        burnInFlag = true;
    } else {
        const std::uint32_t cont =
            Question(uqi::Do_you_wish_to_continue_BurnIn_UQI).QuestionGUIValue.load();
        // The answer is off, so the direction and both percentages are cleared with it, leaving no
        // offset behind in the questions. Answers other than 0 and 1 throw.
        if (cont == 0) {
            burnInFlag = false;
            Question(uqi::Host_Burn_in_Mode_Type_UQI).QuestionGUIValue = 0;
            Question(uqi::Host_Burn_in_Mode_Percentage_UQI).QuestionGUIValue = 0;
            Question(uqi::Host_Extended_Burn_in_Mode_Percentage_UQI).QuestionGUIValue = 0;
        } else if (cont == 1) {
            burnInFlag = true;
        } else {
            throw Error(error_kind::kInternal, "Unexpected BurnIn State returned");
        }
    }
}

void BurnIn::ReadBurnInStyle() {
    std::int32_t type = 0;
    if (clock_.GetClockType(&type) != 0) {
        throw Error("Not able to get the current type from the clock");
    }
    burnInStyle = type;
    // Just one style is handled; a clock reporting type 0 (BURNIN_1_STYLE) makes construction
    // fail.
    if (burnInStyle != BURNIN_2_STYLE) {
        throw Error("Unknown Burn-In style requested.");
    }
}

// The option lists and the configuration the terminal offers.
void BurnIn::BuildChoiceLists() {
    // Labels are added in step order, so a position in this list is also the position in
    // fsbFrequencySSDList and a valid value for fsbChoice_.
    for (const engine::FsbStep& step : board_.fsbFrequencySSDList) {
        fsbOptionList_.push_back(step.label);
    }
    for (const engine::Choice& choice : Question(uqi::PCI_Express_Burn_in_Mode_UQI).ChoiceList) {
        pcieOptionList_.push_back(choice.text);
    }
    for (const engine::Choice& choice : Question(uqi::PCI_Burn_in_Mode_UQI).ChoiceList) {
        pciOptionList_.push_back(choice.text);
    }
    // The option lists are copied into the configuration, so they have to be filled before this
    // point. The positions 0, 1 and 2 agree with FSB_FREQUENCY, PCIE_FREQUENCY and PCI_FREQUENCY.
    clockConfiguration.emplace_back(MODE_FREE, std::vector<ClockQuestion>{
                                                   {0, "fsb", fsbOptionList_},
                                                   {1, "pcie", pcieOptionList_},
                                                   {2, "pci", pciOptionList_},
                                               });
}

// The choice texts that match the clock as it runs now, in whole MHz.
void BurnIn::MatchTheRunningClock() {
    const FrequencyTriple running = CurrentFrequencies();
    std::optional<std::string> fsb_label;
    std::optional<std::size_t> fsb_position;
    for (std::size_t i = 0; i < board_.fsbFrequencySSDList.size(); ++i) {
        const engine::FsbStep& step = board_.fsbFrequencySSDList[i];
        if (WholeMHz(step.frequency) == WholeMHz(running[FSB_FREQUENCY])) {
            // The loop does not stop at a match, so the last one wins: with steps at 200.2 and
            // 200.8 and the clock at 200.5, the second is kept.
            fsb_label = step.label;
            fsb_position = i;
        }
    }
    if (!fsb_label) {
        throw Error(error_kind::kInternal, "The front-side bus frequency " +
                                               MHzText(running[FSB_FREQUENCY]) +
                                               " matches no burn-in step");
    }
    // The text of the last choice of `question` whose value is the option value of the last
    // step matching `frequency`.
    auto bus_text = [&](const std::vector<engine::BusStep>& steps, engine::Uqi question,
                        double frequency, const char* bus) {
        // Goes in two stages, from frequency to option value and from option value to text. With
        // the bus at 100.4, a step of 100.0 with option value 2 leads to the text of the choice
        // whose value is 2. A gap in either stage ends in the same exception.
        std::optional<std::int8_t> option;
        for (const engine::BusStep& step : steps) {
            if (WholeMHz(step.frequency) == WholeMHz(frequency)) {
                option = step.option_value;
            }
        }
        std::optional<std::string> text;
        if (option) {
            for (const engine::Choice& choice : Question(question).ChoiceList) {
                if (static_cast<long long>(choice.value) == *option) {
                    text = choice.text;
                }
            }
        }
        if (!text) {
            throw Error(error_kind::kInternal, std::string("The ") + bus + " frequency " +
                                                   MHzText(frequency) +
                                                   " matches no burn-in choice");
        }
        return *text;
    };
    cmosClockSettings_[FSB_FREQUENCY] = *fsb_label;
    // The choice starts at the step the clock runs at, not at the first step.
    fsbChoice_ = *fsb_position;
    cmosClockSettings_[PCIE_FREQUENCY] =
        bus_text(board_.pcieFrequencySSDList, uqi::PCI_Express_Burn_in_Mode_UQI,
                 running[PCIE_FREQUENCY], "PCI Express");
    if (board_.product == engine::BoardProduct::kKR77220W) {
        // The PCI clock is no choice of its own on this product; ApplyNow derives it from the PCI
        // Express step, so there is no text to show.
        cmosClockSettings_[PCI_FREQUENCY] = "";
    } else {
        cmosClockSettings_[PCI_FREQUENCY] = bus_text(
            board_.pciFrequencySSDList, uqi::PCI_Burn_in_Mode_UQI, running[PCI_FREQUENCY], "PCI");
    }
}

// The library is asked only when the cache needs a value. A failed call throws out of the lambda,
// so the zero-filled triple is not returned as a reading.
FrequencyTriple BurnIn::CurrentFrequencies() const {
    return currentReading_.Get([this] {
        FrequencyTriple current{};
        if (clock_.GetCurrentFreq(&current[0], &current[1], &current[2]) != 0) {
            throw Error(error_kind::kGetFrequency,
                        "Not able to obtain the current frequency values");
        }
        return current;
    });
}

// Burn-in starts from zero offsets whether it is switched on or off. The FSB MHz question and the
// two PCI questions are not touched.
void BurnIn::SetBurnInQuestions(std::uint32_t continue_value) {
    Question(uqi::Do_you_wish_to_continue_BurnIn_UQI).QuestionGUIValue = continue_value;
    Question(uqi::Host_Burn_in_Mode_Type_UQI).QuestionGUIValue = 0;
    Question(uqi::Host_Burn_in_Mode_Percentage_UQI).QuestionGUIValue = 0;
    Question(uqi::Host_Extended_Burn_in_Mode_Percentage_UQI).QuestionGUIValue = 0;
}

// Does not ask for a clock mode; that happens when a frequency is chosen, through RequestFreeMode.
int BurnIn::EnableBurnIn() {
    SetBurnInQuestions(1);
    burnInFlag = true;
    return SUCCESS;
}

int BurnIn::DisableBurnIn() {
    SetBurnInQuestions(0);
    burnInFlag = false;
    std::lock_guard lock(mutex_);
    requestedClockMode_ = MODE_DEFAULT;
    return SUCCESS;
}

BurnInChoices BurnIn::SaveChoices() const {
    BurnInChoices choices;
    choices.enabled = burnInFlag.load();
    // Goes through the accessor, which takes the mutex itself. The mutex is not recursive, so this
    // method must not already hold it.
    choices.requestedClockMode = requestedClockMode();
    choices.fsbChoice = fsbChoice_.load();
    for (const engine::Uqi id : engine::QMON_BURNIN_UQIList) {
        choices.questions.emplace_back(id, Question(id).QuestionGUIValue.load());
    }
    return choices;
}

// Writes the values directly instead of calling the setters, which would request the free mode;
// this way a saved "no request" comes back as such. The clock itself is not set back.
void BurnIn::RestoreChoices(const BurnInChoices& choices) {
    for (const auto& [id, value] : choices.questions) {
        Question(id).QuestionGUIValue = value;
    }
    burnInFlag = choices.enabled;
    fsbChoice_ = choices.fsbChoice;
    std::lock_guard lock(mutex_);
    requestedClockMode_ = choices.requestedClockMode;
}

// Looks at the questions alone; a changed fsbChoice_ or requested mode does not make the model
// dirty by itself.
bool BurnIn::IsDirty() const {
    for (engine::Uqi id : engine::QMON_BURNIN_UQIList) {
        if (Question(id).IsDirty()) {
            return true;
        }
    }
    return false;
}

std::optional<int> BurnIn::requestedClockMode() const {
    std::lock_guard lock(mutex_);
    return requestedClockMode_;
}

std::optional<double> BurnIn::processorFrequency() const {
    std::lock_guard lock(mutex_);
    return processorFrequency_;
}

bool BurnIn::IsRebootRequired() const {
    const std::optional<int> requested = requestedClockMode();
    // Without a request there is nothing to reboot for. A clock that started in mode 3 needs one
    // for a request of 0, and none for a request of 3.
    return requested.has_value() && *requested != initializedClockMode_;
}

// Resets the questions only. fsbChoice_ keeps its old step until GetfsbQuestionValue maps the new
// values back to a position, and a requested mode stays in place.
void BurnIn::RestoreDefaults() {
    for (engine::Uqi id : engine::QMON_BURNIN_UQIList) {
        Question(id).SetQuestionDefault();
    }
}

// Withdraws the mode request, after which IsRebootRequired is false; the question values stay as
// they are.
int BurnIn::CancelChanges() {
    std::lock_guard lock(mutex_);
    requestedClockMode_.reset();
    return SUCCESS;
}

void BurnIn::ClearResModeBit() {
    if (clock_.ClearResumeModeBit() != 0) {
        throw Error("Not able to clear resume mode bit in clock chip.");
    }
}

void BurnIn::RequestFreeMode() {
    std::lock_guard lock(mutex_);
    requestedClockMode_ = MODE_FREE;
}

// Finds the step that the questions describe and stores its position in fsbChoice_, which is why
// this getter is not const. If no step fits, the earlier choice stands and its label is returned.
std::string BurnIn::GetfsbQuestionValue() {
    const auto& steps = board_.fsbFrequencySSDList;
    std::optional<std::size_t> match;
    if (board_.FsbUsesPercentage) {
        const std::uint32_t direction = Question(uqi::Host_Burn_in_Mode_Type_UQI).QuestionGUIValue;
        const engine::Uqi percent_question = burnInExtendedMode_
                                                 ? uqi::Host_Extended_Burn_in_Mode_Percentage_UQI
                                                 : uqi::Host_Burn_in_Mode_Percentage_UQI;
        const std::uint32_t percent = Question(percent_question).QuestionGUIValue;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            // Both direction and amount must agree: direction 1 with 5 percent is another step
            // than direction 2 with 5 percent. The casts mirror those in SetfsbQuestionValue, so a
            // value written there is found again here.
            if (static_cast<std::uint32_t>(steps[i].direction) == direction &&
                static_cast<std::uint32_t>(steps[i].value) == percent) {
                match = i;
            }
        }
    } else {
        const std::uint32_t mhz = Question(uqi::FSB_Frequency_MHz_UQI).QuestionGUIValue;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (static_cast<std::uint32_t>(steps[i].value) == mhz) {
                match = i;
            }
        }
    }
    if (match) {
        fsbChoice_ = *match;
    }
    const std::size_t choice = fsbChoice_;
    // Also covers an empty step list, where the initial choice of 0 is already out of range.
    if (choice >= steps.size()) {
        throw Error(error_kind::kInternal, "The board lists no front-side bus burn-in step");
    }
    return steps[choice].label;
}

int BurnIn::SetfsbQuestionValue(const std::string& label) {
    const auto& steps = board_.fsbFrequencySSDList;
    std::optional<std::size_t> position;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (steps[i].label == label) {
            position = i;
        }
    }
    if (!position) {
        throw Error(error_kind::kInternal,
                    "The front-side bus choice \"" + label + "\" is not offered on this board");
    }
    const engine::FsbStep& step = steps[*position];
    // Stored besides the question values because ApplyNow picks the FSB frequency by this
    // position, not from the questions.
    fsbChoice_ = *position;
    if (board_.FsbUsesPercentage) {
        Question(uqi::Host_Burn_in_Mode_Type_UQI).QuestionGUIValue =
            static_cast<std::uint32_t>(step.direction);
        const engine::Uqi percent_question = burnInExtendedMode_
                                                 ? uqi::Host_Extended_Burn_in_Mode_Percentage_UQI
                                                 : uqi::Host_Burn_in_Mode_Percentage_UQI;
        // Only the percentage question of the active mode is written; the other keeps its value,
        // and GetfsbQuestionValue reads the same one.
        Question(percent_question).QuestionGUIValue = static_cast<std::uint32_t>(step.value);
    } else {
        Question(uqi::FSB_Frequency_MHz_UQI).QuestionGUIValue =
            static_cast<std::uint32_t>(step.value);
    }
    RequestFreeMode();
    return SUCCESS;
}

std::string BurnIn::GetpcieQuestionValue() const {
    return Question(uqi::PCI_Express_Burn_in_Mode_UQI).GetCurrentOptionString();
}

std::string BurnIn::GetpciQuestionValue() const {
    return Question(uqi::PCI_Burn_in_Mode_UQI).GetCurrentOptionString();
}

int BurnIn::SetpcieQuestionValue(const std::string& text) {
    // The option is set before the mode is requested, so an exception from SetOption would leave
    // the requested mode as it was.
    Question(uqi::PCI_Express_Burn_in_Mode_UQI).SetOption(text);
    RequestFreeMode();
    return SUCCESS;
}

int BurnIn::SetpciQuestionValue(const std::string& text) {
    Question(uqi::PCI_Burn_in_Mode_UQI).SetOption(text);
    RequestFreeMode();
    return SUCCESS;
}

int BurnIn::ApplyNow() {
    // An empty optional is unequal to any mode, so a call without a request passes this test, has
    // its steps checked and ends in the FAIL at the bottom.
    if (requestedClockMode() == MODE_DEFAULT) {
        // Burn-in was switched off: the chosen steps are not for the clock. It runs its
        // defaults after the next start (a reboot when it runs free now); nothing is set.
        return IsRebootRequired() ? FAIL : SUCCESS;
    }
    const auto& fsb_steps = board_.fsbFrequencySSDList;
    const auto& pcie_steps = board_.pcieFrequencySSDList;
    const auto& pci_steps = board_.pciFrequencySSDList;

    // The atomic is read once into a local, so the position that is checked is the one used, even
    // if another thread changes the choice meanwhile.
    const std::size_t fsb_index = fsbChoice_;
    if (fsb_index >= fsb_steps.size()) {
        throw Error(error_kind::kInternal, "The chosen front-side bus step does not exist");
    }
    // The question's value serves directly as a position in the step list, so the list must be
    // ordered such that the step for value n stands at position n.
    const std::uint32_t pcie_index = Question(uqi::PCI_Express_Burn_in_Mode_UQI).QuestionGUIValue;
    if (pcie_index >= pcie_steps.size()) {
        throw Error(error_kind::kInternal, "The chosen PCI Express option " +
                                               std::to_string(pcie_index) +
                                               " has no frequency step");
    }
    FrequencyTriple chosen{};
    chosen[FSB_FREQUENCY] = fsb_steps[fsb_index].frequency;
    chosen[PCIE_FREQUENCY] = pcie_steps[pcie_index].frequency;
    if (board_.product == engine::BoardProduct::kKR77220W) {
        // The PCI clock follows the PCI Express choice.
        std::optional<std::size_t> position;
        // The two lists run in parallel here: with PCI Express steps of 100, 101 and 102 MHz,
        // choosing 101 gives position 1 and so the second PCI step. A PCI list that is too short
        // throws below.
        for (std::size_t i = 0; i < pcie_steps.size(); ++i) {
            if (WholeMHz(pcie_steps[i].frequency) == WholeMHz(chosen[PCIE_FREQUENCY])) {
                position = i;
            }
        }
        if (!position || *position >= pci_steps.size()) {
            throw Error(error_kind::kInternal,
                        "No PCI frequency step follows the chosen PCI Express frequency");
        }
        chosen[PCI_FREQUENCY] = pci_steps[*position].frequency;
    } else {
        const std::uint32_t pci_index = Question(uqi::PCI_Burn_in_Mode_UQI).QuestionGUIValue;
        if (pci_index >= pci_steps.size()) {
            throw Error(error_kind::kInternal, "The chosen PCI option " +
                                                   std::to_string(pci_index) +
                                                   " has no frequency step");
        }
        chosen[PCI_FREQUENCY] = pci_steps[pci_index].frequency;
    }

    // Snap to the clock's own values of an allowed set that agrees in whole MHz.
    for (const FrequencyTriple& set : allowableFrequencies_) {
        if (WholeMHz(set[0]) == WholeMHz(chosen[0]) && WholeMHz(set[1]) == WholeMHz(chosen[1]) &&
            WholeMHz(set[2]) == WholeMHz(chosen[2])) {
            chosen = set;
        }
    }

    const std::optional<int> requested = requestedClockMode();
    if (requested.has_value() && *requested == initializedClockMode_) {
        const std::int32_t status = clock_.SetRealTimeFreq(chosen[0], chosen[1], chosen[2]);
        // Comes before the status check, so that after a failed call, too, the next reading asks
        // the clock instead of showing the old values.
        currentReading_.Forget(); // the clock may run at new frequencies now
        if (status != 0) {
            throw Error("Set frequency error.  Not able to set frequencies");
        }
        return SUCCESS;
    }
    return FAIL;
}

double BurnIn::GetBusFrequency(int index) const {
    if (index < FSB_FREQUENCY || index > PCI_FREQUENCY) {
        throw Error(error_kind::kInternal, "No bus frequency at position " + std::to_string(index));
    }
    const FrequencyTriple current = CurrentFrequencies();
    // A bus clock of 200 MHz is reported as 800. GetMemoryFrequency divides by 4 to get the bus
    // clock back, so the two factors must change together.
    return index == FSB_FREQUENCY ? current[FSB_FREQUENCY] * 4 : current[index];
}

double BurnIn::GetCpuFrequency() {
    // The clock is read before the lock is taken, so the GUI thread does not wait on the mutex
    // during a library call. A 200 MHz bus clock with multiplier 16 gives 3200 MHz.
    const double frequency = CurrentFrequencies()[FSB_FREQUENCY] * board_.CPU_Multiplier;
    std::lock_guard lock(mutex_);
    processorFrequency_ = frequency;
    return frequency;
}

FrequencyTriple BurnIn::GetBaseFrequency() const {
    return baseReading_.Get([this] {
        FrequencyTriple base{};
        if (clock_.GetBaseFreq(&base[0], &base[1], &base[2]) != 0) {
            throw Error(error_kind::kGetFrequency, "Not able to obtain the base frequency values");
        }
        return base;
    });
}

// Scales the nominal memory frequency by how far the bus clock is off its base: 667 nominal with
// the bus at 220 over a base of 200 gives 667 * 1.1 = 733.7 MHz.
double BurnIn::GetMemoryFrequency() const {
    const std::string memory_text = Question(uqi::Memory_Frequency_UQI).GetCMOSOptionString();
    const std::optional<long long> nominal = LeadingNumber(memory_text, 4);
    if (!nominal) {
        throw Error(error_kind::kInternal,
                    "The memory frequency \"" + memory_text + "\" does not start with a number");
    }
    const double current_fsb = GetBusFrequency(FSB_FREQUENCY) / 4;
    double base_fsb = 0;
    if (board_.product == engine::BoardProduct::kKR77220W) {
        const std::string fsb_text =
            Question(uqi::FSB_Frequency_Override_KR2_UQI).GetCMOSOptionString();
        // "Default" holds no number to parse, so the base comes from the clock; a text such as
        // "200 MHz" gives the base itself.
        if (fsb_text == "Default") {
            base_fsb = GetBaseFrequency()[FSB_FREQUENCY];
        } else {
            const std::optional<long long> mhz = LeadingNumber(fsb_text, 4);
            if (!mhz) {
                throw Error(error_kind::kInternal, "The front-side bus frequency \"" + fsb_text +
                                                       "\" does not start with a number");
            }
            base_fsb = static_cast<double>(*mhz);
        }
    } else {
        // Construction accepts a clock that lists no sets, so the list has to be checked before
        // its first entry is read.
        if (allowableFrequencies_.empty()) {
            throw Error(error_kind::kInternal, "The clock lists no default frequencies");
        }
        base_fsb = allowableFrequencies_[DEFAULT_VALUE][FSB_FREQUENCY];
    }
    // A floating-point division by zero would not fail but give infinity or NaN, which would then
    // reach the gauges as a reading.
    if (base_fsb == 0) {
        throw Error(error_kind::kInternal, "The base front-side bus frequency is 0 MHz");
    }
    return static_cast<double>(*nominal) * (current_fsb / base_fsb);
}

} // namespace qmon::tuning
