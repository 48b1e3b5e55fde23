#include "kernel/Kernel.h"

#include <gtest/gtest.h>

using namespace kernel;

TEST(Entity, Placeholder) {
    EXPECT_EQ(errorText(0), "no error");
}
