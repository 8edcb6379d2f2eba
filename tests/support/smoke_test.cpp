/*
 * Confirms the test build links by checking one page geometry value.
 */
#include <gtest/gtest.h>

#include "ods/page_geometry.h"

TEST(Smoke, Builds) { EXPECT_EQ(lithodex::DpPerPp(4096), 956); }
