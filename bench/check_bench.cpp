// Figures of `tvl check`: on a 2.88M image of 500 files in 50 folders, whole and with damage
// (a cross-linked chain, lost clusters, FAT copies that differ), beside `fsck.fat -n` on the same
// image (median of interleaved runs, and the peak memory of each), and on an ImageDisk dump of
// it, which fsck.fat cannot read. Usage: check_bench [RUNS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "spawned_run.hpp"

namespace {

namespace fs = std::filesystem;
constexpr const char* kBench = "check_bench";

// tvl check and fsck.fat answer 0 for a whole volume and 1 for damage found; both are runs.
bench::Run Spawn(const std::vector<std::string>& argv) {
    return bench::Spawn(kBench, argv, 1, true);
}
void Shell(const std::string& command) { bench::Shell(kBench, command); }
using bench::Median;
using bench::Run;

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    if (std::system("command -v mformat >/dev/null && command -v fsck.fat >/dev/null && "
                    "command -v dsktrans >/dev/null") != 0) {
        std::puts("check_bench: mtools, dosfstools or libdsk-utils not installed; skipped");
        return 0;
    }
    char pattern[] = "/tmp/tvl-check-bench-XXXXXX";
    const std::string scratch = mkdtemp(pattern);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    // 50 folders of 10 files of 1 to 4 KB each.
    Shell("cd " + scratch +
          " && mformat -C -f 2880 -i whole.img :: && mkdir tree && cd tree && "
          "for d in $(seq -w 0 49); do mkdir D$d; for f in $(seq 0 9); do "
          "head -c $(( (f % 4 + 1) * 1000 )) /dev/urandom > D$d/F$f.DAT; done; done && "
          "mcopy -s -i ../whole.img ./* :: && cd .. && "
          "dsktrans -otype imd whole.img whole.imd >/dev/null 2>&1");
    // The damage, in both FAT copies but one entry: a chain run into another file's, two lost
    // clusters, and the second copy's last entry apart. 2.88M: FATs of 9 sectors from sector 1.
    Shell("cd " + scratch +
          " && cp whole.img damaged.img && python3 -c \"\n"
          "import sys\n"
          "b = bytearray(open('damaged.img', 'rb').read())\n"
          "def put(fat, n, v):\n"
          "    o = fat + n * 3 // 2\n"
          "    if n & 1: b[o] = (b[o] & 15) | ((v << 4) & 240); b[o+1] = (v >> 4) & 255\n"
          "    else: b[o] = v & 255; b[o+1] = (b[o+1] & 240) | ((v >> 8) & 15)\n"
          "for fat in (512, 512 + 9 * 512):\n"
          "    put(fat, 20, 40); put(fat, 2000, 2001); put(fat, 2001, 0xFFF)\n"
          "put(512 + 9 * 512, 2500, 0xFFF)\n"
          "open('damaged.img', 'wb').write(b)\n\"");
    const struct {
        const char* what;
        std::string image;
        bool fsck;
    } images[] = {
        {"whole 2.88M image", scratch + "/whole.img", true},
        {"damaged 2.88M image", scratch + "/damaged.img", true},
        {"ImageDisk dump of it", scratch + "/whole.imd", false},
    };
    std::printf("check_bench: 500 files in 50 folders on a 2.88M diskette; median of %d runs\n",
                runs);
    for (const auto& image : images) {
        std::vector<double> tvl_us, fsck_us;
        long tvl_kb = 0, fsck_kb = 0;
        for (int i = 0; i < runs; ++i) {
            const Run a = Spawn({TVL_EXECUTABLE, "check", image.image});
            tvl_us.push_back(a.microseconds);
            tvl_kb = std::max(tvl_kb, a.peak_kb);
            if (!image.fsck) continue;
            const Run b = Spawn({"fsck.fat", "-n", image.image});
            fsck_us.push_back(b.microseconds);
            fsck_kb = std::max(fsck_kb, b.peak_kb);
        }
        std::printf("  %-22s tvl check   %8.0f us, peak memory %ld KB\n", image.what,
                    Median(tvl_us), tvl_kb);
        if (image.fsck)
            std::printf("  %-22s fsck.fat -n %8.0f us, peak memory %ld KB  (tvl check %.2fx)\n", "",
                        Median(fsck_us), fsck_kb, Median(tvl_us) / Median(fsck_us));
    }
    fs::remove_all(scratch);
    return 0;
}
