// The file system's own share of a batch: ROWS row folders made in one work folder, each with
// five work files of one record, each written under a hidden name and renamed into place, on
// one thread and on THREADS. No program runs; this is the least a batch of ROWS rows costs
// on the disk holding FOLDER, whatever the program does. Prints; passes or fails on nothing.
// Usage: folder_bench FOLDER [ROWS] [THREADS]   (FOLDER must not exist; it is removed after)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// Seconds to make `rows` row folders under `folder` on `threads` threads.
double MakeRows(const std::string& folder, int rows, int threads) {
    if (::mkdir(folder.c_str(), 0777) != 0) {
        std::perror(folder.c_str());
        std::exit(1);
    }
    const std::string record(128, 'x');
    std::atomic<int> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int row = next++; row < rows; row = next++) {
                const std::string path = folder + "/" + std::to_string(row) + "-d.img";
                if (::mkdir(path.c_str(), 0777) != 0) continue;
                const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                for (const char* name : {"DISKLTR.ZQW", "TEMPSTAT.ZQW", "TEMPLIB.ZQW",
                                         "TEMPFILE.ZQW", "NAMEDISK.ZQW"}) {
                    const std::string hidden = std::string(".") + name + ".1.0";
                    const int fd = ::openat(dir, hidden.c_str(),
                                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                    if (fd < 0) continue;
                    [[maybe_unused]] const ssize_t n = ::write(fd, record.data(), record.size());
                    ::close(fd);
                    ::renameat(dir, hidden.c_str(), dir, name);
                }
                ::close(dir);
            }
        });
    }
    for (std::thread& worker : workers) worker.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove_all(folder);
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::puts("usage: folder_bench FOLDER [ROWS] [THREADS]");
        return 0;
    }
    const std::string folder = argv[1];
    const int rows = argc > 2 ? std::atoi(argv[2]) : 5000;
    const int threads =
        argc > 3 ? std::atoi(argv[3]) : static_cast<int>(std::thread::hardware_concurrency());
    const double one = MakeRows(folder, rows, 1);
    const double all = MakeRows(folder, rows, threads);
    std::printf(
        "folder_bench: %d row folders of five work files in one folder: %.3f s on 1 thread, "
        "%.3f s on %d\n",
        rows, one, all, threads);
    return 0;
}
