/*
 * Checks a FAT volume held in an image and words what disagrees as a list of findings. One entry
 * point reads the layout, the table and the folder tree, hands the tree's entries to the other,
 * then adds the names held twice and the folders whose listing was cut short. The inner check
 * passes over the image once, gathering blank sectors and comparing the FAT copies, and only then
 * follows the chains. Following them gives each claimed cluster one owner, and lost clusters and
 * unreadable sectors are judged by that map, so the chains must come before both. A failed read
 * ends the check with a failure, while an image that merely ends early becomes a finding.
 */
#include "fat/volume_check.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace tvl::fat {

namespace {

// Bytes read at a time as the image passes: the volume is read once, in rising order, so that
// a source read as a stream serves it as well as a file.
constexpr std::size_t kScanChunk = 64 * 1024;
// Zero cannot stand for "none" here: owners are plain indexes, and 0 is the first entry.
constexpr std::uint32_t kNoOwner = UINT32_MAX;

// Why a sector holds no data.
enum class Blank : std::uint8_t { kFiller, kDataError, kUnavailable, kPastEnd };

// A run of sectors that hold nothing, for one reason.
struct BlankSector {
    std::uint64_t sector = 0;
    // Above 1 only in runs past the image's end, and such a run never leaves its cluster.
    std::uint64_t count = 1;
    Blank why = Blank::kFiller;
};

std::string Plural(std::uint64_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The width follows the entry size: FAT12 shifts by 8, 4 and 0 for three digits, other types start
// at 12 for four. Bits above that width are not shown.
std::string Hex(std::uint32_t value, FatType type) {
    static const char* digits = "0123456789ABCDEF";
    const int width = type == FatType::kFat12 ? 3 : 4;
    std::string text = "0x";
    for (int shift = (width - 1) * 4; shift >= 0; shift -= 4) text += digits[(value >> shift) & 15];
    return text;
}

bool IsFiller(std::span<const std::uint8_t> sector) {
    // The pattern must fit the sector a whole number of times, or the last compare would run past
    // its end. An empty sector is refused because the loop would pass it without comparing
    // anything.
    if (sector.size() % kBadSectorFiller.size() != 0 || sector.empty()) return false;
    for (std::size_t at = 0; at < sector.size(); at += kBadSectorFiller.size())
        if (std::memcmp(sector.data() + at, kBadSectorFiller.data(), kBadSectorFiller.size()) != 0)
            return false;
    return true;
}

// The first entry in which a copy of the FAT differs from the first copy, and how many do.
struct CopyDifference {
    std::uint32_t copy = 0;  // 1 for the second copy
    // Below 2 this is a reserved entry and not a cluster, which the wording of the finding depends
    // on.
    std::uint32_t first = 0;
    std::uint32_t entries = 0;
    std::uint32_t first_entry = 0;  // in the first copy
    std::uint32_t copy_entry = 0;
};

std::optional<CopyDifference> CompareCopies(const FatLayout& l, std::uint32_t copy,
                                            std::span<const std::uint8_t> first,
                                            std::span<const std::uint8_t> other) {
    // Equal bytes can only decode to equal entries, so a matching copy is spared the decoding.
    if (std::equal(first.begin(), first.end(), other.begin(), other.end())) return std::nullopt;
    CopyDifference d;
    d.copy = copy;
    bool found = false;
    // Units 0 and 1 hold the media byte and the end mark, and differ as entries too.
    for (std::uint64_t unit = 0; unit < std::uint64_t{l.units} + 2; ++unit) {
        const std::uint32_t a = FatEntry(first, unit, l.type);
        const std::uint32_t b = FatEntry(other, unit, l.type);
        if (a == b) continue;
        if (!found) {
            d.first = static_cast<std::uint32_t>(unit);
            d.first_entry = a;
            d.copy_entry = b;
            found = true;
        }
        ++d.entries;
    }
    return d;
}

// What one pass over the image finds: the sectors that hold no data, where the image ends
// and how the FAT copies compare.
struct Scan {
    // Left in rising sector order with no sector twice: single sectors the image holds, then the
    // runs past its end. The tallies made from it rely on that order.
    std::vector<BlankSector> blank;
    std::uint64_t bytes = 0;  // of the volume, held by the image
    std::vector<CopyDifference> copies;
};

// A read that fails ends the scan, but a read that comes back short is taken as the image's end
// and the scan still succeeds. The caller learns of it by comparing `bytes` with the volume's
// size.
Result<Scan> ScanImage(ImageReader& image, const FatVolume& volume, const FatTable& fat,
                       std::span<const SectorMark> marks) {
    const FatLayout& l = volume.layout;
    const std::uint64_t sector_bytes = l.bytes_per_sector;
    const std::uint64_t volume_bytes = VolumeBytes(volume);
    Scan scan;
    // One byte more than the entries: the last FAT12 entry is read as a pair of bytes.
    const std::size_t entry_bytes = static_cast<std::size_t>(l.fat_entry_bytes);
    std::vector<std::uint8_t> first(entry_bytes + 1, 0);
    std::vector<std::uint8_t> other(entry_bytes + 1, 0);
    // A whole number of sectors, and at least one even where a sector is larger than the chunk
    // size. With 512-byte sectors it is 128 of them. No sector then straddles two chunks, which
    // the filler test needs.
    std::vector<std::uint8_t> chunk(static_cast<std::size_t>(
        std::max<std::uint64_t>(kScanChunk / sector_bytes, 1) * sector_bytes));
    // The bytes of FAT copy `copy` that lie in the chunk at `offset`.
    const auto take_copy = [&](std::uint32_t copy, std::uint64_t offset, std::size_t got) {
        const std::uint64_t start = l.fat_offset + copy * l.fat_copy_bytes;
        // The overlap of the copy and the chunk. For a copy at byte 512 and the chunk at 0, the
        // bytes from 512 on go to the start of the buffer; a later chunk carries on where that one
        // stopped.
        const std::uint64_t from = std::max(start, offset);
        // Only the bytes that hold entries are taken, so what follows the last entry in the copy's
        // final sector is never compared.
        const std::uint64_t to = std::min(start + l.fat_entry_bytes, offset + got);
        if (from >= to) return;
        // The first copy keeps its buffer for the whole pass, as each later copy is compared with
        // it. The later ones take turns in the second buffer.
        std::vector<std::uint8_t>& into = copy == 0 ? first : other;
        std::memcpy(into.data() + (from - start), chunk.data() + (from - offset),
                    static_cast<std::size_t>(to - from));
    };
    std::uint32_t copy = 0;  // the copy being gathered
    for (std::uint64_t offset = 0; offset < volume_bytes;) {
        // Cut to the volume's end, so bytes an image carries after the volume are neither read nor
        // counted.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), volume_bytes - offset));
        const Result<std::size_t> got = image.ReadAt(offset, std::span(chunk.data(), want));
        if (!got)
            return Failure{FailureKind::kUnreadable, "cannot read the image: " + got.message()};
        // Several copies may lie in one chunk, and one copy may span several. A copy the chunk
        // cuts stays the current one, and its remaining bytes come with the next chunk. One the
        // image ends in is never compared.
        for (std::uint32_t c = copy; c < l.fat_count; ++c) {
            take_copy(c, offset, *got);
            // A copy gathered whole is compared before the next takes its place.
            if (c > 0 && l.fat_offset + c * l.fat_copy_bytes + l.fat_entry_bytes <= offset + *got) {
                if (auto d = CompareCopies(l, c, std::span(first).first(entry_bytes),
                                           std::span(other).first(entry_bytes)))
                    scan.copies.push_back(*d);
                copy = c + 1;
            }
        }
        // A sector cut by the image's end fails the bound and is not tested as filler; it counts
        // as missing instead.
        for (std::size_t at = 0; at + sector_bytes <= *got; at += sector_bytes)
            if (IsFiller(std::span(chunk.data() + at, sector_bytes)))
                scan.blank.push_back({(offset + at) / sector_bytes, 1, Blank::kFiller});
        offset += *got;
        scan.bytes = offset;
        // This also ends the loop when nothing was read, where the offset would otherwise stand
        // still.
        if (*got < want) break;
    }
    // With 512-byte sectors, an image of 1000 bytes holds 1.
    const std::uint64_t held = scan.bytes / sector_bytes;  // a sector cut in two is missing
    for (const SectorMark& mark : marks) {
        const Blank why =
            mark.damage == SectorDamage::kDataError ? Blank::kDataError : Blank::kUnavailable;
        // A mark covers each sector it touches. With 512-byte sectors, offset 700 and length 400
        // give sectors 1 and 2, since 1024 is below 1100 and 1536 is not. Sectors the image lacks
        // are left to the runs past its end.
        for (std::uint64_t s = mark.offset / sector_bytes;
             s * sector_bytes < mark.offset + mark.length && s < held; ++s)
            scan.blank.push_back({s, 1, why});
    }
    // A sector both filled and marked counts once, by the mark, which says more.
    std::stable_sort(
        scan.blank.begin(), scan.blank.end(),
        [](const BlankSector& a, const BlankSector& b) { return a.sector < b.sector; });
    std::vector<BlankSector> once;
    for (const BlankSector& b : scan.blank) {
        if (!once.empty() && once.back().sector == b.sector) {
            // The larger value wins, so the order of the enumerators in Blank is a ranking: filler
            // gives way to a data error, and that to a sector not available. Reordering them would
            // change the reason reported.
            once.back().why = std::max(once.back().why, b.why);
            continue;
        }
        once.push_back(b);
    }
    // The sectors a cut image lacks matter where a cluster in use lies: one run for each, so
    // that a volume claiming far more than its image holds costs no more than its clusters.
    const std::uint64_t data_start = l.data_offset / sector_bytes;
    const std::uint64_t per_unit = l.unit_bytes / sector_bytes;
    // The first cluster the image does not hold whole. With data from sector 33, one sector to a
    // cluster and 100 sectors held, it is 2 + 67 = 69, whose only sector is 100. An image that
    // ends before the data area lacks all clusters, from 2 on.
    const std::uint64_t first_cut = held <= data_start ? 2 : 2 + (held - data_start) / per_unit;
    for (std::uint64_t unit = first_cut; unit < std::uint64_t{fat.units()} + 2; ++unit) {
        const std::uint32_t entry = fat.Entry(static_cast<std::uint32_t>(unit));
        // A free or bad cluster loses nothing by being missing, so it gets no run.
        if (entry == 0 || fat.IsBadMark(entry)) continue;
        // The cluster the cut falls in gives only its missing part. With two sectors to a cluster,
        // data from 33 and 100 held, cluster 35 covers sectors 99 and 100, and its run is sector
        // 100 alone.
        const std::uint64_t start = std::max(held, data_start + (unit - 2) * per_unit);
        const std::uint64_t end = data_start + (unit - 1) * per_unit;
        if (start < end) once.push_back({start, end - start, Blank::kPastEnd});
    }
    scan.blank = std::move(once);
    return scan;
}

// The three special meanings are tried first, so a number is shown only for an entry that is none
// of them.
std::string FatEntryWords(std::uint32_t entry, const FatTable& fat) {
    if (entry == 0) return "free";
    if (fat.IsEndMark(entry)) return "end of chain";
    if (fat.IsBadMark(entry)) return "marked bad";
    return Hex(entry, fat.type());
}

void CopyFindings(const Scan& scan, const FatTable& fat, std::vector<Finding>& findings) {
    for (const CopyDifference& d : scan.copies) {
        const std::string copy = "copy " + std::to_string(d.copy + 1);
        // Reserved entries are no clusters, so a difference that starts there is worded without a
        // cluster number or the two values.
        const std::string where =
            d.first < 2 ? "starting with its reserved entries (the media byte)"
                        : "starting at cluster " + std::to_string(d.first) + " (" +
                              FatEntryWords(d.first_entry, fat) + " in the first copy, " +
                              FatEntryWords(d.copy_entry, fat) + " in " + copy + ")";
        std::string message = "FAT " + copy;
        message += " differs from the first in " + Plural(d.entries, "entry", "entries") + ", ";
        message += where;
        findings.push_back({FindingKind::kFatCopies, std::move(message), {}});
    }
}

// Each cluster's owner (an index into the entries), and the findings of the chains.
struct Owners {
    // Two slots longer than the number of clusters, so that cluster numbers, which start at 2,
    // index it directly.
    std::vector<std::uint32_t> of;              // by cluster; kNoOwner for none
    // The length of the chain as far as it could be followed, clusters owned by an earlier entry
    // included; 0 for an entry without a first cluster.
    std::vector<std::uint32_t> chain_clusters;  // by entry
};

// Rounds up: 1025 bytes in clusters of 512 give 1536 / 512 = 3, and an empty file takes none.
std::uint64_t ClustersFor(std::uint64_t size, std::uint64_t unit_bytes) {
    return unit_bytes == 0 ? 0 : (size + unit_bytes - 1) / unit_bytes;
}

// The order of the entries decides ownership: the first whose chain reaches a cluster keeps it,
// and later ones are noted as sharing it. The indexes in the result are positions in `entries`, so
// later steps must be given the same list.
Owners ChainFindings(const FatVolume& volume, const FatTable& fat,
                     std::span<const CheckedEntry> entries, std::vector<Finding>& findings) {
    Owners owners;
    owners.of.assign(std::size_t{fat.units()} + 2, kNoOwner);
    owners.chain_clusters.assign(entries.size(), 0);
    // Two owners of the same clusters are named once: how many they share, from which.
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::pair<std::uint32_t, std::uint32_t>>
        shared;
    const std::uint64_t unit_bytes = volume.layout.unit_bytes;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const CheckedEntry& e = entries[i];
        // A folder's size is not judged, so nothing is computed for it, and only files can get a
        // size finding.
        const std::uint64_t needed = e.folder ? 0 : ClustersFor(e.size, unit_bytes);
        // Usual for an empty file, and a finding only when the entry claims bytes.
        if (e.first_cluster == 0) {
            if (needed > 0)
                findings.push_back(
                    {FindingKind::kSize,
                     e.path + ": " + Plural(e.size, "byte", "bytes") + " but no clusters",
                     {e.path}});
            continue;
        }
        const Chain chain = FollowChain(fat, e.first_cluster);
        owners.chain_clusters[i] = static_cast<std::uint32_t>(chain.clusters.size());
        for (const std::uint32_t c : chain.clusters) {
            // The owner is never replaced. If entries 0, 1 and 2 all run through cluster 5, the
            // pairs 0-1 and 0-2 are noted and 1-2 is not.
            std::uint32_t& owner = owners.of[c];
            if (owner == kNoOwner) {
                owner = i;
                continue;
            }
            // Only the first meeting of a pair stores the cluster, and each one raises the count.
            // A chain that meets the other's clusters at 8 and then 5 is reported as sharing 2,
            // from cluster 8: the first in chain order, not the lowest.
            auto [it, fresh] = shared.try_emplace({owner, i}, c, 0);
            ++it->second.second;
        }
        // A chain that breaks off is reported for that alone. Its length is compared with the size
        // only when it reaches a proper end, so one fault does not yield two findings here.
        if (chain.stop != ChainStop::kEnd) {
            std::string after;
            if (!chain.clusters.empty())
                after = e.folder ? ", after " + Plural(chain.clusters.size(), "cluster", "clusters")
                                 : ", after " + std::to_string(chain.clusters.size()) + " of the " +
                                       Plural(needed, "cluster", "clusters") + " its " +
                                       Plural(e.size, "byte", "bytes") + " take";
            findings.push_back({FindingKind::kChain,
                                e.path + ": its chain " + DescribeChainStop(fat, chain) + after,
                                {e.path}});
        } else if (!e.folder && chain.clusters.size() != needed) {
            findings.push_back({FindingKind::kSize,
                                e.path + ": a chain of " +
                                    Plural(chain.clusters.size(), "cluster", "clusters") + " for " +
                                    Plural(e.size, "byte", "bytes") + ", which take " +
                                    std::to_string(needed),
                                {e.path}});
        }
    }
    for (const auto& [pair, share] : shared) {
        const std::string& a = entries[pair.first].path;
        const std::string& b = entries[pair.second].path;
        std::string message = a;
        message += " and " + b + " share " + Plural(share.second, "cluster", "clusters") +
                   ", from cluster " + std::to_string(share.first);
        findings.push_back({FindingKind::kSharedClusters, std::move(message), {a, b}});
    }
    return owners;
}

// A cluster is lost when its entry is neither free nor a bad mark and no chain claimed it. Chains
// are counted by their heads, the lost clusters no other lost cluster points to: with 10 leading
// to 11 and 20 standing alone, 3 clusters are lost in 2 chains.
void LostFindings(const FatTable& fat, const Owners& owners, std::vector<Finding>& findings) {
    std::uint64_t lost = 0;
    std::uint64_t chains = 0;
    std::vector<bool> pointed(std::size_t{fat.units()} + 2, false);
    for (std::uint32_t c = 2; c < fat.units() + 2; ++c) {
        const std::uint32_t next = fat.Entry(c);
        if (next == 0 || fat.IsBadMark(next) || owners.of[c] != kNoOwner) continue;
        ++lost;
        // The range test comes first because an end mark or a stray value would index outside the
        // owner map.
        if (fat.InRange(next) && owners.of[next] == kNoOwner) pointed[next] = true;
    }
    // Must come before the count of chains is raised to one, or a volume with nothing lost would
    // report a chain.
    if (lost == 0) return;
    for (std::uint32_t c = 2; c < fat.units() + 2; ++c) {
        const std::uint32_t next = fat.Entry(c);
        if (next != 0 && !fat.IsBadMark(next) && owners.of[c] == kNoOwner && !pointed[c]) ++chains;
    }
    // A lost chain that loops on itself has no head: it still counts as one.
    if (chains == 0) chains = 1;
    findings.push_back({FindingKind::kLostClusters,
                        Plural(lost, "cluster", "clusters") +
                            " in use that no file or folder owns (lost clusters, in " +
                            Plural(chains, "chain", "chains") + ")",
                        {}});
}

// Where unreadable sectors lie, counted for one message.
struct Tally {
    // Each cluster or sector once, however many of its sectors are blank.
    std::vector<std::uint64_t> units;  // clusters, or sectors outside the data area
    std::map<Blank, std::uint64_t> sectors;
};

std::string Reasons(const Tally& t) {
    // The order here is that of the message, not of the enum. A reason missing from this table
    // would have its sectors left out of the text.
    static const std::pair<Blank, const char*> kWords[] = {
        {Blank::kDataError, "read with a data error"},
        {Blank::kUnavailable, "not in the dump"},
        {Blank::kFiller, "filled with -=[BAD SECTOR]=-"},
        {Blank::kPastEnd, "past the image's end"},
    };
    std::string text;
    for (const auto& [why, words] : kWords) {
        const auto found = t.sectors.find(why);
        if (found == t.sectors.end()) continue;
        if (!text.empty()) text += ", ";
        text += Plural(found->second, "sector", "sectors") + " " + words;
    }
    return " (" + text + ")";
}

void UnreadableFindings(const Scan& scan, const FatVolume& volume, const FatTable& fat,
                        std::span<const CheckedEntry> entries, const Owners& owners,
                        std::vector<Finding>& findings) {
    if (scan.blank.empty()) return;
    const FatLayout& l = volume.layout;
    const std::uint64_t bps = l.bytes_per_sector;
    const std::uint64_t fat_start = l.fat_offset / bps;
    // All copies together: two of 9 sectors each make a region of 18.
    const std::uint64_t fat_sectors = l.fat_count * l.fat_copy_bytes / bps;
    const std::uint64_t root_start = l.root_offset / bps;
    const std::uint64_t data_start = l.data_offset / bps;
    const std::uint64_t per_unit = l.unit_bytes / bps;
    // Keyed by the entry's index, so the findings come out in the order of the entries.
    std::map<std::uint32_t, Tally> by_owner;
    Tally boot, fat_region, root, free_space, lost;
    const auto count = [](Tally& t, std::uint64_t unit, const BlankSector& b) {
        // Comparing with the last unit is enough because the blank sectors come in rising order. A
        // cluster with two blank sectors adds one unit but two sectors.
        if (t.units.empty() || t.units.back() != unit) t.units.push_back(unit);
        t.sectors[b.why] += b.count;
    };
    for (const BlankSector& b : scan.blank) {
        // Placing the first sector places the whole run, as longer runs are cut at cluster bounds
        // by the scan.
        const std::uint64_t s = b.sector;
        if (s < fat_start) {
            count(boot, s, b);
        } else if (s < fat_start + fat_sectors) {
            count(fat_region, s, b);
        } else if (s < data_start) {
            if (s >= root_start) count(root, s, b);
        } else {
            // With data from sector 33 and two sectors to a cluster, sector 35 falls in cluster 2
            // + 2 / 2 = 3.
            const std::uint64_t unit = 2 + (s - data_start) / per_unit;
            if (unit >= std::uint64_t{fat.units()} + 2) continue;  // after the last cluster
            const auto cluster = static_cast<std::uint32_t>(unit);
            const std::uint32_t entry = fat.Entry(cluster);
            // A cluster DOS marked bad holds nothing of anyone's.
            if (fat.IsBadMark(entry)) continue;
            // The owner is asked before the entry's value, so a claimed cluster goes to its file
            // or folder whatever the table says of it. A shared one is counted for its first owner
            // only.
            if (owners.of[cluster] != kNoOwner)
                count(by_owner[owners.of[cluster]], unit, b);
            else if (entry == 0)
                count(free_space, unit, b);
            else
                count(lost, unit, b);
        }
    }
    const auto region = [&](const Tally& t, const std::string& name, std::uint64_t of,
                            const char* one, const char* many) {
        if (t.units.empty()) return;
        findings.push_back({FindingKind::kUnreadable,
                            name + ": " + std::to_string(t.units.size()) + " of " +
                                Plural(of, one, many) + " unreadable" + Reasons(t),
                            {}});
    };
    region(boot, "the boot sector", fat_start, "sector", "sectors");
    region(fat_region, "the FAT", fat_sectors, "sector", "sectors");
    region(root, "the root directory", data_start - root_start, "sector", "sectors");
    // The total is the part of the chain that was followed, so for a broken chain it can be less
    // than the file's size calls for.
    for (const auto& [owner, t] : by_owner) {
        const CheckedEntry& e = entries[owner];
        findings.push_back({FindingKind::kUnreadable,
                            e.path + ": " + std::to_string(t.units.size()) + " of " +
                                Plural(owners.chain_clusters[owner], "cluster", "clusters") +
                                " unreadable" + Reasons(t),
                            {e.path}});
    }
    for (const auto& [t, name] : {std::pair{&lost, "lost clusters"}, {&free_space, "free space"}}) {
        if (t->units.empty()) continue;
        findings.push_back({FindingKind::kUnreadable,
                            std::string(name) + ": " +
                                Plural(t->units.size(), "cluster", "clusters") + " unreadable" +
                                Reasons(*t),
                            {}});
    }
}

// A DOS name two entries of one folder hold: DOS finds the first alone, so the other cannot be
// reached by its name. Each name once, where it first stands, with the paths its entries show.
void DuplicateNameFindings(const VolumeTree& tree, std::vector<Finding>& findings) {
    // The parent is part of the key, as the same name in two folders is no clash.
    std::map<std::pair<std::size_t, std::string>, std::vector<std::size_t>> holders;
    // Points into the map's values. That holds while the map grows, since std::map never moves its
    // elements; a container that does would leave these dangling.
    std::vector<const std::vector<std::size_t>*> in_order;
    for (std::size_t i = 0; i < tree.entries.size(); ++i) {
        const TreeEntry& e = tree.entries[i];
        std::vector<std::size_t>& same = holders[{e.parent, e.name}];
        // An empty list means the lookup has just created it, so each name is noted once, at its
        // first entry.
        if (same.empty()) in_order.push_back(&same);
        same.push_back(i);
    }
    for (const std::vector<std::size_t>* same : in_order) {
        if (same->size() < 2) continue;
        const TreeEntry& first = tree.entries[same->front()];
        // The root has no entry of its own, so its marker must be told apart before the parent is
        // used as an index.
        const std::string folder = first.parent == TreeEntry::kInRoot
                                       ? std::string("the root folder")
                                       : tree.entries[first.parent].path;
        std::vector<std::string> paths;
        // Entries of one DOS name may show the same path or, through long names, different ones.
        // The message counts entries, so its number can exceed that of the paths.
        for (const std::size_t i : *same)
            if (std::find(paths.begin(), paths.end(), tree.entries[i].path) == paths.end())
                paths.push_back(tree.entries[i].path);
        findings.push_back({FindingKind::kDuplicateName,
                            first.path + ": " + std::to_string(same->size()) + " entries of " +
                                folder + " have its DOS name, and DOS reaches only the first",
                            std::move(paths)});
    }
}

}  // namespace

// There is no default case, so compilers that warn of unhandled enumerators point here when a kind
// is added. A value outside the enum gives an empty string.
const char* FindingKindName(FindingKind kind) {
    switch (kind) {
        case FindingKind::kGeometry: return "geometry";
        case FindingKind::kFatCopies: return "fat_copies";
        case FindingKind::kChain: return "chain";
        case FindingKind::kSharedClusters: return "shared_clusters";
        case FindingKind::kSize: return "size";
        case FindingKind::kLostClusters: return "lost_clusters";
        case FindingKind::kUnreadable: return "unreadable";
        case FindingKind::kTree: return "tree";
        case FindingKind::kDuplicateName: return "duplicate_name";
    }
    return "";
}

Result<std::vector<Finding>> CheckVolume(ImageReader& image, const FatVolume& volume,
                                         const FatTable& fat, std::span<const CheckedEntry> entries,
                                         std::span<const SectorMark> marks) {
    const Result<Scan> scan = ScanImage(image, volume, fat, marks);
    if (!scan) return scan.failure();
    std::vector<Finding> findings;
    const std::uint64_t volume_bytes = VolumeBytes(volume);
    if (scan->bytes < volume_bytes) {
        const std::uint64_t bps = volume.layout.bytes_per_sector;
        // Rounded up, so that a sector cut in two counts as missing: 1000 bytes of a volume of
        // 5120 leave 4120, which is 9 sectors of 512.
        const std::uint64_t missing = (volume_bytes - scan->bytes + bps - 1) / bps;
        findings.push_back({FindingKind::kGeometry,
                            "the image holds " + Plural(scan->bytes, "byte", "bytes") +
                                " of the volume's " + std::to_string(volume_bytes) +
                                " (its boot sector's geometry): " +
                                Plural(missing, "sector is", "sectors are") + " missing at its end",
                            {}});
    }
    CopyFindings(*scan, fat, findings);
    const Owners owners = ChainFindings(volume, fat, entries, findings);
    LostFindings(fat, owners, findings);
    UnreadableFindings(*scan, volume, fat, entries, owners, findings);
    return findings;
}

// Each step needs the result of the one before, and the first failure is returned as it is. Damage
// inside a folder does not stop the check: the tree keeps what it could list and notes the cut.
Result<DisketteCheck> CheckDiskette(ImageReader& image, std::span<const SectorMark> marks) {
    const Result<FatVolume> volume = ReadFatVolume(image);
    if (!volume) return volume.failure();
    const Result<FatTable> fat = FatTable::Read(image, *volume);
    if (!fat) return fat.failure();
    const Result<VolumeTree> tree = ReadVolumeTree(image, *volume, *fat);
    if (!tree) return tree.failure();
    // Kept in the tree's order, where a folder stands before what it holds, so of two entries
    // sharing a cluster the one met earlier in the walk becomes its owner.
    std::vector<CheckedEntry> entries;
    entries.reserve(tree->entries.size());
    for (const TreeEntry& e : tree->entries)
        entries.push_back({e.path, e.first_cluster, e.size, e.folder});
    Result<std::vector<Finding>> findings = CheckVolume(image, *volume, *fat, entries, marks);
    if (!findings) return findings.failure();
    DuplicateNameFindings(*tree, *findings);
    // A cut folder's chain is most often named already: as a loop, a cluster shared, the
    // image's end.
    for (const TreeCut& cut : tree->cuts) {
        // The cut and the findings take their path from the same tree entry, so comparing the
        // strings exactly is enough. This has to run after the other checks, whose findings it
        // searches.
        const bool named = std::any_of(findings->begin(), findings->end(), [&](const Finding& f) {
            return std::find(f.paths.begin(), f.paths.end(), cut.path) != f.paths.end();
        });
        if (!named) findings->push_back({FindingKind::kTree, DescribeCut(cut), {cut.path}});
    }
    return DisketteCheck{DescribeVolume(*volume), std::move(*findings)};
}

}  // namespace tvl::fat
