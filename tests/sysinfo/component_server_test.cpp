// The server adapter over the component's C calls, with a fake call table: long names and
// texts (the buffer-too-small retry), every value kind, instances, and failing calls.

#include "platform/error.h"
#include "sysinfo/component_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace qmon::sysinfo {
namespace {

// The fake tree: node 0 is the root, node 1 a category. Nodes are identified by address.
struct FakeNode {
    // Gives the index order for SysInfoChildName; SysInfoChildValue looks in values by name and
    // does not consult this list.
    std::vector<std::string> names;
    std::map<std::string, QmonSysInfoValue> values;
    // Holds the text for values of the text kind. SysInfoChildValue appends "#" and the current
    // instance, so a result shows which instance was read.
    std::map<std::string, std::string> texts;
    std::int32_t instances = 1;
    std::int32_t current = 0;
};

struct FakeTree {
    // Handles are the addresses of these elements, so the tree must stay in place while a server
    // uses it.
    FakeNode nodes[2];
    int created = 0;
    int released = 0;
    std::int32_t failing_status = 0; // returned by SysInfoInstancesCount when set
};
// The call table is made of lambdas without captures, which cannot carry a pointer to the tree.
// They reach it here, so it must be set before the first call.
FakeTree* g_tree = nullptr;

FakeNode& Node(QmonSysInfoNode* handle) {
    return *reinterpret_cast<FakeNode*>(handle);
}
QmonSysInfoNode* Handle(FakeNode& node) {
    return reinterpret_cast<QmonSysInfoNode*>(&node);
}

// The size includes the terminating zero. When the buffer is too small, nothing is copied and
// *size becomes the size needed: 1000 letters plus "#0" ask for 1003. On success *size is left
// unchanged.
std::int32_t CopyText(const std::string& text, char* out, std::uint32_t* size) {
    if (text.size() + 1 > *size) {
        *size = static_cast<std::uint32_t>(text.size() + 1);
        return QMON_SYSINFO_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return QMON_SYSINFO_OK;
}

components::SysInfoApi FakeApi() {
    components::SysInfoApi api;
    api.SysInfoCreate = []() -> QmonSysInfoNode* {
        ++g_tree->created;
        return Handle(g_tree->nodes[0]);
    };
    api.SysInfoRelease = [](QmonSysInfoNode*) { ++g_tree->released; };
    api.SysInfoChildCount = [](QmonSysInfoNode* n, std::int32_t* count) -> std::int32_t {
        *count = static_cast<std::int32_t>(Node(n).names.size());
        return 0;
    };
    api.SysInfoChildName = [](QmonSysInfoNode* n, std::int32_t i, char* name,
                              std::uint32_t* size) -> std::int32_t {
        return CopyText(Node(n).names.at(i), name, size);
    };
    api.SysInfoChildValue = [](QmonSysInfoNode* n, const char* name, QmonSysInfoValue* value,
                               char* text, std::uint32_t* size) -> std::int32_t {
        FakeNode& node = Node(n);
        const auto it = node.values.find(name);
        // An unknown name is reported before any buffer is looked at, so it cannot be mistaken for
        // a text that is too long.
        if (it == node.values.end()) {
            return QMON_SYSINFO_UNKNOWN_NAME;
        }
        if (it->second.kind == QMON_SYSINFO_TEXT) {
            const std::string t = node.texts[name] + "#" + std::to_string(node.current);
            // Returns before *value is written, so a caller with a short buffer has to repeat the
            // whole call to get the value.
            if (const std::int32_t status = CopyText(t, text, size)) {
                return status;
            }
        }
        *value = it->second;
        return 0;
    };
    api.SysInfoInstancesCount = [](QmonSysInfoNode* n, std::int32_t* count) -> std::int32_t {
        // Only this call obeys failing_status; the others go on working while it is set.
        if (g_tree->failing_status) {
            return g_tree->failing_status;
        }
        *count = Node(n).instances;
        return 0;
    };
    api.SysInfoGetCurrentInstance = [](QmonSysInfoNode* n, std::int32_t* i) -> std::int32_t {
        *i = Node(n).current;
        return 0;
    };
    api.SysInfoSetCurrentInstance = [](QmonSysInfoNode* n, std::int32_t i) -> std::int32_t {
        // A refused index leaves the current instance as it was. With three instances, 0 to 2 are
        // accepted.
        if (i < 0 || i >= Node(n).instances) {
            return QMON_SYSINFO_BAD_ARGUMENT;
        }
        Node(n).current = i;
        return 0;
    };
    api.SysInfoGetNextInstance = [](QmonSysInfoNode* n, std::int32_t* i) -> std::int32_t {
        *i = Node(n).current + 1;
        return 0;
    };
    return api;
}

// googletest creates a new fixture object for each test, so the tree and its created and released
// counts start afresh.
class ComponentServerTest : public ::testing::Test {
protected:
    ComponentServerTest() {
        g_tree = &tree_;
        FakeNode& root = tree_.nodes[0];
        FakeNode& category = tree_.nodes[1];
        root.names = {std::string(300, 'N'), "Build Number", "Ratio", "Memory"};
        // The initializers give kind, integer, fraction and object in that order, and only the
        // member that belongs to the kind matters.
        root.values[root.names[0]] = {QMON_SYSINFO_TEXT, 0, 0, nullptr};
        root.texts[root.names[0]] = std::string(1000, 't');
        root.values["Build Number"] = {QMON_SYSINFO_INTEGER, -7, 0, nullptr};
        root.values["Ratio"] = {QMON_SYSINFO_FRACTION, 0, 2.5, nullptr};
        root.values["Memory"] = {QMON_SYSINFO_OBJECT, 0, 0, Handle(category)};
        category.names = {"Device Location"};
        category.values["Device Location"] = {QMON_SYSINFO_TEXT, 0, 0, nullptr};
        category.texts["Device Location"] = "DIMM";
        category.instances = 3;
    }
    // Servers are locals of the test bodies, so they are gone, and have made their release call,
    // before the pointer is cleared.
    ~ComponentServerTest() override { g_tree = nullptr; }

    FakeTree tree_;
};

TEST_F(ComponentServerTest, ReadsNamesValuesAndInstances) {
    {
        // The inner block ends the server's life before the final counts are checked. The memory
        // pointer belongs to the server and must not be used after the block.
        ComponentServer server(FakeApi());
        ServerObject& root = server.Root();
        const std::vector<std::string> names = root.ChildNames();
        ASSERT_EQ(names.size(), 4u);
        EXPECT_EQ(names[0], std::string(300, 'N')); // longer than the first buffer
        EXPECT_EQ(std::get<std::string>(root.ChildValue(names[0])), std::string(1000, 't') + "#0");
        EXPECT_EQ(std::get<std::int64_t>(root.ChildValue("Build Number")), -7);
        EXPECT_EQ(std::get<double>(root.ChildValue("Ratio")), 2.5);

        ServerObject* memory = std::get<ServerObject*>(root.ChildValue("Memory"));
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(std::get<ServerObject*>(root.ChildValue("Memory")), memory); // one wrapper
        EXPECT_EQ(memory->InstancesCount(), 3);
        EXPECT_EQ(std::get<std::string>(memory->ChildValue("Device Location")), "DIMM#0");
        // NextInstance alone does not move: it gives 1 here, and setting that turns the text from
        // "#0" into "#1".
        memory->SetCurrentInstance(memory->NextInstance());
        EXPECT_EQ(std::get<std::string>(memory->ChildValue("Device Location")), "DIMM#1");
        // Instance 7 lies outside 0 to 2, so the fake returns a bad-argument status that the
        // adapter has to turn into an Error.
        EXPECT_THROW(memory->SetCurrentInstance(7), Error);
        EXPECT_EQ(tree_.released, 0);
    }
    // One creation and one release, however many values were read in between.
    EXPECT_EQ(tree_.created, 1);
    EXPECT_EQ(tree_.released, 1);
}

TEST_F(ComponentServerTest, FailedCallsThrowNamingTheCall) {
    ComponentServer server(FakeApi());
    try {
        server.Root().ChildValue("Processor L3 Cache");
        ADD_FAILURE() << "an unknown name gave a value";
    } catch (const Error& e) {
        EXPECT_NE(e.Text().find("SysInfoChildValue failed for \"Processor L3 Cache\""),
                  std::string::npos)
            << e.Text();
    }
    // Set after the server exists, so the failure comes from InstancesCount and not from
    // construction.
    tree_.failing_status = QMON_SYSINFO_FAILED;
    EXPECT_THROW(server.Root().InstancesCount(), Error);
}

TEST_F(ComponentServerTest, NoRootIsAnError) {
    components::SysInfoApi api = FakeApi();
    api.SysInfoCreate = []() -> QmonSysInfoNode* { return nullptr; };
    EXPECT_THROW(ComponentServer server(api), Error);
    // A null root was never acquired, so the failed constructor must not pass it to the release
    // call.
    EXPECT_EQ(tree_.released, 0);
}

} // namespace
} // namespace qmon::sysinfo
