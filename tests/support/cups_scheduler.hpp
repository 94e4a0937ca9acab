// A real CUPS scheduler of the test's own: cupsd started in a scratch folder with its own
// configuration, listening on a local socket there (CUPS_SERVER points lp at it), with
// queues whose device is a file in that folder, and stopped at the end. A queue's filter
// passes the document through untouched and notes the job's title and options beside it, so
// that a test sees the bytes and the options exactly as the scheduler took them. Works as
// root (CI) and as an ordinary user. All waits are bounded.
#pragma once

#include <sys/types.h>

#include <string>

#include "disk_images.hpp"

namespace tavello::testing {

class CupsScheduler {
  public:
    CupsScheduler();  // starts cupsd; error() says why when it could not
    ~CupsScheduler();
    CupsScheduler(const CupsScheduler&) = delete;
    CupsScheduler& operator=(const CupsScheduler&) = delete;

    const std::string& error() const { return error_; }
    const std::string& folder() const { return scratch_.path(); }

    // A queue that takes jobs (or, with `accepting` false, refuses them); "" or why not.
    std::string AddQueue(const std::string& name, bool accepting = true);
    std::string SetDefault(const std::string& name);

    // What the queue's device received for its latest job, once the job is done; "" when
    // nothing came within `seconds`.
    std::string WaitForDocument(const std::string& queue, double seconds = 30) const;
    // The job's options as the filter got them ("media=... print-scaling=none ...").
    std::string Options(const std::string& queue) const;
    std::string Title(const std::string& queue) const;

  private:
    std::string Admin(const std::vector<std::string>& args);

    ScratchFolder scratch_;
    pid_t pid_ = -1;
    std::string error_;
};

}  // namespace tavello::testing
