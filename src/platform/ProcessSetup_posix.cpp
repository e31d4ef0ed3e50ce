#include "platform/ProcessSetup.h"

#include <cstdlib>

#include <unistd.h>

namespace quillore {

void prepareProcess()
{
    // libzip converts every entry's time through localtime(); with TZ unset glibc reads
    // /etc/localtime again at each call (and holds its time zone lock meanwhile). Naming the
    // same file once lets it keep what it read.
    if (!std::getenv("TZ") && ::access("/etc/localtime", R_OK) == 0)
        ::setenv("TZ", ":/etc/localtime", 0);
}

} // namespace quillore
