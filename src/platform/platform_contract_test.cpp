// The contract of Platform's file calls, against the system platform of the build.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace swf {
namespace {

TEST(PlatformContract, Placeholder) { EXPECT_NE(MakeSystemPlatform(0, nullptr), nullptr); }

}  // namespace
}  // namespace swf
