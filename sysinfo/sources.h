#pragma once
// The two sources the system-information collector asks: the system-information server (a
// tree of categories with instances) and WMI (items of the cimv2 classes). Small interfaces,
// so that tests can give the collector an in-memory tree and canned query results.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qmon::sysinfo {

class ServerObject;

// A child's value: text, integer, fraction, or a category object (owned by the server).
using ServerValue = std::variant<std::string, std::int64_t, double, ServerObject*>;

// An object of the server: the root or a category.
class ServerObject {
public:
    virtual ~ServerObject() = default;
    // Names of the children in the server's order.
    virtual std::vector<std::string> ChildNames() = 0;
    // The child's value; throws qmon::Error for a name the object does not know or a failed
    // call. On a category it reads the current instance.
    virtual ServerValue ChildValue(const std::string& name) = 0;
    virtual std::int32_t InstancesCount() = 0;
    virtual std::int32_t NextInstance() = 0;
    virtual void SetCurrentInstance(std::int32_t instance) = 0;
};

// A WMI property value; null properties are left out of the item.
using WmiValue = std::variant<std::string, std::int64_t>;
using WmiItem = std::map<std::string, WmiValue>;

class WmiSource {
public:
    virtual ~WmiSource() = default;
    // Connects to the local machine's root\cimv2 (done once, before the first query);
    // throws qmon::Error when that fails.
    virtual void Connect() = 0;
    // Runs the query and returns its items in order; throws qmon::Error on failure.
    virtual std::vector<WmiItem> ExecQuery(const std::string& wql) = 0;
};

} // namespace qmon::sysinfo
