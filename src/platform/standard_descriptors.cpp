#include "platform/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool FillClosedStandardDescriptors() {
    bool all = true;
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is taken: this one, as those below it are open by now.
        const int opened = open("/dev/null", O_RDONLY);
        if (opened == fd) continue;
        if (opened < 0 || dup2(opened, fd) != fd) all = false;
        if (opened >= 0) close(opened);
    }
    return all;
}

}  // namespace platform
