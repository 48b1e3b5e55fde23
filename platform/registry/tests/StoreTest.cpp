#include "registry/Store.h"

#include <gtest/gtest.h>
