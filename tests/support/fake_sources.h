/*
 * Feeds prepared values to code that reads through the ServerObject and WmiSource interfaces. A
 * FakeRoot lists named children in order, and a category is a child whose value points to a
 * FakeCategory that the root also owns. FakeMachine fills a root and a FakeWmi in its constructor;
 * a test may then change their public fields before it hands both to the reader. Reading has
 * state: a category answers for its current instance, and queries work only once Connect has
 * succeeded. Failures reach the reader as Error.
 */
#pragma once
// In-memory stand-ins for the system-information server and WMI.

#include "platform/error.h"
#include "sysinfo/sources.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qmon::sysinfo::test {

// A category: its keys in enumeration order and one value map per instance.
class FakeCategory : public ServerObject {
public:
    // Filled during the first Add only. A name that first appears in a later instance can be read
    // with ChildValue there, but ChildNames does not list it.
    std::vector<std::string> keys;
    std::vector<std::map<std::string, ServerValue>> instances;
    std::set<std::string> extra_names; // answer with an empty text, not enumerated
    // Zero-based index into instances. It may point outside them, and ordinary lookups in
    // ChildValue then throw.
    std::int32_t current = 0;
    std::vector<std::int32_t> selected; // every SetCurrentInstance argument

    std::vector<std::string> ChildNames() override { return keys; }
    ServerValue ChildValue(const std::string& name) override {
        // Checked before the instance range and the value map, so such a name is answered even
        // when there are no instances, and it hides a stored value of the same name.
        if (extra_names.count(name)) {
            return std::string();
        }
        // SetCurrentInstance takes any index, so the range is enforced here: with two instances 0
        // and 1 pass, while 2 throws.
        if (current < 0 || current >= static_cast<std::int32_t>(instances.size())) {
            throw Error("INTERNAL_ERROR", "no current instance");
        }
        const auto& values = instances[current];
        const auto it = values.find(name);
        if (it == values.end()) {
            throw Error("INTERNAL_ERROR", "unknown name " + name);
        }
        return it->second;
    }
    std::int32_t InstancesCount() override { return static_cast<std::int32_t>(instances.size()); }
    // Computes the successor without moving; the caller has to pass it to SetCurrentInstance. On
    // the last instance the result equals InstancesCount, which is no longer a readable index.
    std::int32_t NextInstance() override { return current + 1; }
    void SetCurrentInstance(std::int32_t instance) override {
        selected.push_back(instance);
        current = instance;
    }

    // Adds an instance with the given pairs; the first instance fixes the keys.
    FakeCategory& Add(const std::vector<std::pair<std::string, ServerValue>>& pairs) {
        std::map<std::string, ServerValue> values;
        for (const auto& [key, value] : pairs) {
            // The new map is appended after the loop, so this holds for each pair of the first
            // call and keys keep the order given there.
            if (instances.empty()) {
                keys.push_back(key);
            }
            values[key] = value;
        }
        instances.push_back(std::move(values));
        // Returning the category lets calls be chained, one Add per instance.
        return *this;
    }
};

class FakeRoot : public ServerObject {
public:
    // A vector keeps insertion order for ChildNames. If a name is added twice, both entries are
    // listed but ChildValue returns the first.
    std::vector<std::pair<std::string, ServerValue>> children;
    // Keeps alive the categories that children points to. Each one has its own allocation, so
    // those pointers and the references from AddCategory stay valid while the vector grows.
    std::vector<std::unique_ptr<FakeCategory>> owned;
    std::string failing_name; // ChildValue of this name fails

    FakeCategory& AddCategory(const std::string& name) {
        owned.push_back(std::make_unique<FakeCategory>());
        children.emplace_back(name, owned.back().get());
        return *owned.back();
    }
    void AddValue(const std::string& name, ServerValue value) {
        children.emplace_back(name, std::move(value));
    }

    std::vector<std::string> ChildNames() override {
        std::vector<std::string> names;
        for (const auto& child : children) {
            names.push_back(child.first);
        }
        return names;
    }
    ServerValue ChildValue(const std::string& name) override {
        // Tested before the search, so a child that exists and is still listed by ChildNames can
        // be made to fail when read.
        if (name == failing_name) {
            throw Error("INTERNAL_ERROR", "server failure for " + name);
        }
        for (const auto& child : children) {
            if (child.first == name) {
                return child.second;
            }
        }
        throw Error("INTERNAL_ERROR", "unknown name " + name);
    }
    // The root acts as a single object: there is one instance, and a request to move is ignored.
    std::int32_t InstancesCount() override { return 1; }
    std::int32_t NextInstance() override { return 1; }
    void SetCurrentInstance(std::int32_t) override {}
};

class FakeWmi : public WmiSource {
public:
    // Keyed by the complete query text, so a query that differs by even one space finds nothing.
    std::map<std::string, std::vector<WmiItem>> results;
    bool fail_connect = false;
    std::string failing_query;
    bool connected = false;
    std::vector<std::string> queries;

    void Connect() override {
        if (fail_connect) {
            throw Error("INTERNAL_ERROR", "WMI connection failed");
        }
        connected = true;
    }
    std::vector<WmiItem> ExecQuery(const std::string& wql) override {
        // Recorded before the failure check, so queries also holds the texts of calls that throw.
        queries.push_back(wql);
        if (!connected || wql == failing_query) {
            throw Error("INTERNAL_ERROR", "WMI query failed: " + wql);
        }
        const auto it = results.find(wql);
        // A query without an entry gives an empty list rather than an error.
        return it == results.end() ? std::vector<WmiItem>{} : it->second;
    }
};

// A machine with the four categories the collector needs, one processor, two server memory
// modules without sizes and two WMI modules of 1024 and 512 MB.
struct FakeMachine {
    FakeRoot root;
    FakeWmi wmi;

    // The version text goes to both the server's BIOS category and the WMI result, so the two
    // sources agree whichever version a test passes.
    explicit FakeMachine(const std::string& bios_version = "KR77220W.73K.0123.2006.0815.1200") {
        root.AddValue("Operating System", std::string("Debian GNU/Linux 12"));
        root.AddValue("Build Number", std::int64_t{6});
        root.AddCategory("Baseboard")
            .Add({{"Manufacturer", std::string("Orvane")},
                  {"Product", std::string("KR77220W")},
                  {"Version", std::string("AAD12345-301")}});
        root.AddCategory("BIOS").Add({{"Vendor", std::string("Orvane")},
                                      {"Version", bios_version},
                                      {"ROM Size", std::string("1024 KB")}});
        root.AddCategory("Processor")
            .Add({{"Processor Family", std::string("Orvane(R) Corvella(R) 4 CPU 3.20GHz")},
                  {"Bus Speed", std::int64_t{200}},
                  {"Stepping", 6.0}});
        root.AddCategory("Memory")
            .Add({{"Device Location", std::string("DIMM0")}})
            .Add({{"Device Location", std::string("DIMM1")}});
        wmi.results["SELECT * FROM Win32_BaseBoard"] = {{{"Manufacturer", std::string("Orvane")},
                                                         {"Product", std::string("KR77220W")},
                                                         {"Version", std::string("AAD12345-301")}}};
        wmi.results["SELECT * FROM Win32_BIOS"] = {
            {{"SMBIOSBIOSVersion", bios_version},
             {"ReleaseDate", std::string("20070315000000.000000+000")}}};
        // Stepping is text here but the fraction 6.0 on the server, which exercises two
        // conversions that should both end as "6".
        wmi.results["SELECT * FROM Win32_Processor"] = {
            {{"Name", std::string("Orvane(R) Corvella(R) 4 CPU 3.20GHz")},
             {"ExtClock", std::int64_t{200}},
             {"Stepping", std::string("6")},
             {"L2CacheSize", std::int64_t{2048}}}};
        // Capacity is a byte count held as text: 1073741824 / 1048576 = 1024 MB and 536870912 /
        // 1048576 = 512 MB.
        wmi.results["SELECT * FROM Win32_PhysicalMemory"] = {
            {{"DeviceLocator", std::string("DIMM0")},
             {"BankLabel", std::string("BANK0")},
             {"Capacity", std::string("1073741824")},
             {"Speed", std::int64_t{667}},
             {"MemoryType", std::int64_t{0}}},
            {{"DeviceLocator", std::string("DIMM1")},
             {"BankLabel", std::string("BANK1")},
             {"Capacity", std::string("536870912")},
             {"Speed", std::int64_t{667}},
             {"MemoryType", std::int64_t{21}}}};
    }
};

} // namespace qmon::sysinfo::test
