#include "harness.h"
#include <gtest/gtest.h>
TEST(Stub, Nothing) {}
