#include "registry/RegFile.h"
#include "registry/Registry.h"

#include <gtest/gtest.h>

using namespace registry;
