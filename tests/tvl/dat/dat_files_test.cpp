// The digests an image is summed for before it is held against DATs.
#include "dat/dat_files.hpp"

#include <gtest/gtest.h>

#include "support/dat_roms.hpp"

namespace tvl::dat {
namespace {

using testing::MakeRom;
using testing::MakeSums;

// The digests asked of an image are those its length's roms match by, with the sha1 always;
// an image summed for those alone still finds every rom it found summed for all three.
TEST(DigestsNeeded, AsksForTheDigestsTheRomsOfEachLengthMatchBy) {
    const Sums a = MakeSums('a');           // 360K
    const Sums b = MakeSums('b', 737280);   // 720K
    const Sums c = MakeSums('c', 1474560);  // 1.44M
    Rom md5_no_size = MakeRom("m", c, true, true, false);
    md5_no_size.size.reset();
    Rom crc_no_size = MakeRom("n", c, true, false, false);
    crc_no_size.size.reset();
    Rom nodump = MakeRom("z", a, false, false, false);
    nodump.status = RomStatus::kNoDump;
    const image::Digests sha1{false, false, true};
    const image::Digests md5{false, true, true};
    const image::Digests crc{true, false, true};
    const image::Digests crc_md5{true, true, true};
    const struct {
        const char* description;
        std::vector<Rom> roms;
        image::Digests for_a, for_b, unknown_length;
    } cases[] = {
        {"every rom with a sha1", {MakeRom("a", a), MakeRom("b", b)}, sha1, sha1, sha1},
        {"no rom at all", {}, sha1, sha1, sha1},
        {"a rom of 720K without a sha1",
         {MakeRom("a", a), MakeRom("b", b, true, true, false)},
         sha1,
         md5,
         md5},
        {"a rom of 360K with a crc alone",
         {MakeRom("a", a, true, false, false), MakeRom("b", b)},
         crc,
         sha1,
         crc},
        {"sha1-only and crc-only roms of one length",
         {MakeRom("a", a, false, false, true), MakeRom("a2", MakeSums('d'), true, false, false)},
         crc,
         sha1,
         crc},
        {"an md5 and a crc rom of one length",
         {MakeRom("a", a, true, true, false), MakeRom("a2", MakeSums('d'), true, false, false)},
         crc_md5,
         sha1,
         crc_md5},
        {"an md5 rom of no size, for every length", {md5_no_size}, md5, md5, md5},
        // A crc is matched with its size: without one it matches nothing, and asks nothing.
        {"a crc rom of no size", {crc_no_size}, sha1, sha1, sha1},
        {"a nodump", {nodump}, sha1, sha1, sha1},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.description);
        const std::vector<Dat> dats{
            Dat{"x.dat", "x", "x", "", {Game{"g", "g", each.roms}}, "x.dat"}};
        const image::DigestPlan plan = DigestsNeeded(dats);
        EXPECT_EQ(plan.For(a.size), each.for_a);
        EXPECT_EQ(plan.For(b.size), each.for_b);
        EXPECT_EQ(plan.For(std::nullopt), each.unknown_length);
        const RomIndex index(dats);
        for (const Rom& rom : each.roms) {
            const Sums whole{rom.size.value_or(c.size),
                             rom.crc32.empty() ? std::string(8, 'e') : rom.crc32,
                             rom.md5.empty() ? std::string(32, 'e') : rom.md5,
                             rom.sha1.empty() ? std::string(40, 'e') : rom.sha1};
            const image::Digests asked = plan.For(whole.size);
            const Sums summed{whole.size, asked.crc32 ? whole.crc32 : "",
                              asked.md5 ? whole.md5 : "", asked.sha1 ? whole.sha1 : ""};
            SCOPED_TRACE(rom.name);
            EXPECT_EQ(index.Find(summed), index.Find(whole));
        }
    }
}

}  // namespace
}  // namespace tvl::dat
