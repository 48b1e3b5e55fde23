#include "kernel/Kernel.h"

#include <gtest/gtest.h>

using namespace kernel;

TEST(Sat, Placeholder) {
    EXPECT_EQ(formatDouble(0.5), "0.5");
}
