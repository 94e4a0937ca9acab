// Figures of the directory stage: `tvl dir` on a 2.88M image whose root directory is full
// and whose FAT is fragmented, beside `mdir -a -i IMAGE ::` on the same image (median of
// interleaved runs, and the peak memory of each), `tvl --version` for the start-up alone, and
// the stage's own time in-process.
// Usage: dir_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "directory/dir_stage.hpp"
#include "spawned_run.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr const char* kBench = "dir_bench";

bench::Run Spawn(const std::vector<std::string>& argv) { return bench::Spawn(kBench, argv); }
void Shell(const std::string& command) { bench::Shell(kBench, command); }
using bench::Median;
using bench::Run;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (std::system("command -v mformat >/dev/null") != 0) {
        std::puts("dir_bench: mtools not installed; skipped");
        return 0;
    }
    char pattern[] = "/tmp/tvl-dir-bench-XXXXXX";
    const std::string scratch = mkdtemp(pattern);
    const std::string image = scratch + "/full.img";
    const std::string work = scratch + "/work";
    fs::create_directories(work);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);

    // 240 files of one unit, every other one deleted, then 120 files of 20 units each spread
    // over the holes: every chain hops across the FAT, and all 240 root entries are used.
    Shell("cd " + scratch +
          " && mformat -C -f 2880 -i full.img :: && mkdir small large && "
          "for i in $(seq -w 0 239); do head -c 1000 /dev/zero >small/S$i.DAT; done && "
          "for i in $(seq -w 0 119); do head -c 20000 /dev/zero >large/L$i.DAT; done && "
          "(cd small && mcopy -i ../full.img ./* ::) && "
          "for i in $(seq -w 1 2 239); do echo ::S$i.DAT; done | xargs mdel -i full.img && "
          "(cd large && mcopy -i ../full.img ./* ::)");

    const std::vector<std::string> tvl = {TVL_EXECUTABLE, "dir", image, "-C", work};
    const std::vector<std::string> mdir = {"mdir", "-a", "-i", image, "::"};
    // The same with the work folder in memory, where syncing a file costs nothing: the
    // difference is the time the disk takes to make the three files safe.
    std::string memory_work;
    if (fs::is_directory("/dev/shm")) {
        char memory_pattern[] = "/dev/shm/tvl-dir-bench-XXXXXX";
        if (mkdtemp(memory_pattern) != nullptr) memory_work = memory_pattern;
    }
    std::vector<std::string> tvl_memory = tvl;
    tvl_memory.back() = memory_work;
    const std::vector<std::string> version = {TVL_EXECUTABLE, "--version"};
    std::vector<double> tvl_us, tvl_memory_us, mdir_us, version_us;
    long tvl_kb = 0, mdir_kb = 0;
    for (int i = 0; i < runs; ++i) {
        const Run a = Spawn(tvl);
        const Run b = Spawn(mdir);
        tvl_us.push_back(a.microseconds);
        mdir_us.push_back(b.microseconds);
        tvl_kb = std::max(tvl_kb, a.peak_kb);
        mdir_kb = std::max(mdir_kb, b.peak_kb);
        if (!memory_work.empty()) tvl_memory_us.push_back(Spawn(tvl_memory).microseconds);
        version_us.push_back(Spawn(version).microseconds);
    }

    // The stage alone, as the runner and the batch call it.
    std::vector<double> read_us, stage_us;
    std::size_t names = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const tvl::Result<tvl::image::DirListing> read =
            tvl::directory::ReadDiskette({image, false});
        const auto read_end = Clock::now();
        if (!read) {
            std::fprintf(stderr, "dir_bench: %s\n", read.message().c_str());
            return 1;
        }
        const tvl::Status written = tvl::directory::WriteWorkFilesToFolder(work, "A:", *read);
        const auto end = Clock::now();
        if (!written) {
            std::fprintf(stderr, "dir_bench: %s\n", written.message().c_str());
            return 1;
        }
        names = read->names.size();
        read_us.push_back(std::chrono::duration<double, std::micro>(read_end - start).count());
        stage_us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }

    std::printf("dir_bench: 2.88M image, %zu root entries, fragmented FAT; median of %d runs\n",
                names, runs);
    std::printf("  tvl dir IMAGE (whole command):   %8.0f us, peak memory %ld KB\n", Median(tvl_us),
                tvl_kb);
    if (!tvl_memory_us.empty())
        std::printf("  tvl dir IMAGE -C /dev/shm/...    %8.0f us (work files in memory)\n",
                    Median(tvl_memory_us));
    std::printf("  tvl --version (start-up alone)   %8.0f us\n", Median(version_us));
    std::printf("  mdir -a -i IMAGE ::              %8.0f us, peak memory %ld KB\n",
                Median(mdir_us), mdir_kb);
    std::printf("  in-process: reading the image    %8.1f us\n", Median(read_us));
    std::printf("  in-process: reading and writing  %8.1f us (the three work files)\n",
                Median(stage_us));
    fs::remove_all(scratch);
    if (!memory_work.empty()) fs::remove_all(memory_work);
    return 0;
}
