/*
 * Passes the platform's file calls on to the protocol functions, which all work through the one
 * system_ member. ReadFile alone calls the primitives directly, so it takes no lock of its own
 * here.
 */
#include "platform/system_platform.h"

#include "platform/protocol.h"

namespace swf {

bool SystemPlatform::FileExists(const std::string& path) {
  return protocol::TargetExists(system_, path);
}

std::string SystemPlatform::ReadFile(const std::string& path) { return system_.ReadFile(path); }

void SystemPlatform::ReplaceFile(const std::string& path, const std::string& content) {
  protocol::ReplaceTarget(system_, path, content);
}

std::unique_ptr<Platform::Lock> SystemPlatform::LockFile(const std::string& path) {
  return protocol::LockTarget(system_, path);
}

std::unique_ptr<Platform> MakeSystemPlatform(int argc, char** argv) {
  return std::make_unique<SystemPlatform>(argc, argv);
}

}  // namespace swf
