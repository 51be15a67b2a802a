#include "platform/platform.h"
#include "shell/form.h"

int main(int argc, char** argv) {
  const std::unique_ptr<swf::Platform> platform = swf::MakeSystemPlatform(argc, argv);
  swf::TForm1 form(*platform);
  return form.FormCreate();
}
