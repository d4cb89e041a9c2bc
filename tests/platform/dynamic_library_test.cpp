/*
 * Checks that a library that fails to load, or was never named, gives a null handle that can still
 * be queried.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

namespace qmon::platform {
namespace {

TEST(DynamicLibraryTest, MissingFileGivesNullHandleWithReason) {
    const auto lib = DynamicLibrary::Load("/nonexistent/dir/libsomething");
    EXPECT_TRUE(lib.IsNull());
    // The suffix is added to the name passed in, and the path outlives the failure.
    EXPECT_EQ(lib.Path(), "/nonexistent/dir/libsomething.so");
    EXPECT_NE(lib.Error().find("libsomething.so"), std::string::npos);
    EXPECT_EQ(lib.Symbol("anything"), nullptr);
}

TEST(DynamicLibraryTest, DefaultHandleIsNull) {
    const DynamicLibrary lib;
    EXPECT_TRUE(lib.IsNull());
    EXPECT_FALSE(static_cast<bool>(lib));
}

} // namespace
} // namespace qmon::platform
