#include "cooling/reading_sensor.h"

#include "components/reading_kinds.h"

namespace qmon::cooling {
namespace {

// "Voltage " for the voltage kind: the kind's name with a capital and a space.
std::string KindPrefix(std::int32_t type) {
    const components::ReadingKindInfo* kind = components::KindOfType(type);
    std::string name = kind == nullptr ? std::string("Sensor") : std::string(kind->name);
    if (!name.empty() && name[0] >= 'a' && name[0] <= 'z') {
        name[0] = static_cast<char>(name[0] - 'a' + 'A');
    }
    return name + " ";
}

} // namespace

ReadingSensor::ReadingSensor(std::int32_t type, std::int32_t index, const Sensors& sensors,
                             const components::VornixApi& vornix)
    : Sensor(type, index, KindPrefix(type), sensors, vornix, false) {}

} // namespace qmon::cooling
