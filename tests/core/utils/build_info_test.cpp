/*
 * Pins the linked DuckDB library's version and requires an application version.
 */
#include <gtest/gtest.h>

#include "core/utils/build_info.h"

TEST(BuildInfo, LinksThePinnedDuckDbRelease) {
    EXPECT_EQ(fernhollow::duckDbLibraryVersion(), "v1.4.4");
    EXPECT_FALSE(fernhollow::applicationVersion().empty());
}
