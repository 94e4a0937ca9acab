#include "fat/volume_tree.hpp"

#include <span>
#include <string_view>

#include "dos/cp437.hpp"
#include "fat/fat_structures.hpp"

namespace tvl::fat {

namespace {

constexpr std::uint32_t kNoOwner = 0;
// A long name holds at most 255 units, in at most 20 parts.
constexpr std::size_t kMaxLongNameParts = 20;

// The long-name parts met since the last short entry, checked as they come: each must carry
// the order after the one before and the same checksum.
class LongNameCollector {
  public:
    void Take(const LongNamePart& part) {
        if (part.last) {
            units_.assign(kLongNamePartUnits * kMaxLongNameParts, 0);
            valid_ = part.order >= 1 && part.order <= kMaxLongNameParts;
            next_ = part.order;
            checksum_ = part.checksum;
            length_ = std::size_t{part.order} * kLongNamePartUnits;
        } else if (!valid_ || part.checksum != checksum_ || part.order == 0 ||
                   part.order != next_ - 1) {
            valid_ = false;
            return;
        }
        if (!valid_) return;
        next_ = part.order;
        std::copy(
            part.units.begin(), part.units.end(),
            units_.begin() + static_cast<std::ptrdiff_t>((part.order - 1) * kLongNamePartUnits));
    }
    void Drop() { valid_ = false; }

    // The long name of `entry`, when the parts before it are whole and belong to it; then
    // forgotten either way.
    std::optional<std::string> NameOf(const DirectoryEntry& entry) {
        const bool whole = valid_ && next_ == 1 && checksum_ == ShortNameChecksum(entry);
        valid_ = false;
        if (!whole) return std::nullopt;
        std::string name;
        for (std::size_t i = 0; i < length_ && units_[i] != 0; ++i) {
            char32_t code = units_[i];
            const bool high = code >= 0xD800 && code < 0xDC00;
            const bool low_next =
                i + 1 < length_ && units_[i + 1] >= 0xDC00 && units_[i + 1] < 0xE000;
            if (high && low_next) {
                code = 0x10000 + ((code - 0xD800) << 10) + (units_[++i] - 0xDC00);
            } else if (code >= 0xD800 && code < 0xE000) {
                code = 0xFFFD;  // half of a pair: no character
            }
            dos::AppendUtf8(name, code);
        }
        if (name.empty()) return std::nullopt;
        return name;
    }

  private:
    std::vector<char16_t> units_;
    bool valid_ = false;
    std::uint8_t next_ = 0;
    std::uint8_t checksum_ = 0;
    std::size_t length_ = 0;
};

std::string ShortShownName(const DirectoryEntry& e) {
    std::string base(e.name.data(), e.name.size());
    std::string ext(e.extension.data(), e.extension.size());
    const auto lower = [](std::string& part) {
        for (char& c : part)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    };
    if ((e.case_flags & kLowerCaseBase) != 0) lower(base);
    if ((e.case_flags & kLowerCaseExtension) != 0) lower(ext);
    DirectoryEntry shown = e;
    std::copy(base.begin(), base.end(), shown.name.begin());
    std::copy(ext.begin(), ext.end(), shown.extension.begin());
    return dos::Cp437TextToUtf8(ListedName(shown));
}

// The folders still being listed, innermost last: each one's entries, read whole, and the next
// to list.
struct OpenFolder {
    std::vector<TreeEntry> entries;
    std::size_t next = 0;
};

class TreeWalk {
  public:
    TreeWalk(ImageReader& image, const FatVolume& volume, const FatTable& fat)
        : image_(image), layout_(volume.layout), fat_(fat), owner_(std::size_t{fat.units()} + 2) {}

    Result<VolumeTree> Walk() {
        OpenFolder root;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout_.root_bytes));
        const Result<std::size_t> got = image_.ReadAt(layout_.root_offset, bytes);
        if (!got || *got != bytes.size())
            return Failure{
                FailureKind::kUnreadable,
                "cannot read the root directory" + (got ? std::string() : ": " + got.message())};
        ListEntries(bytes, TreeEntry::kInRoot, root.entries);
        std::vector<OpenFolder> open;
        open.push_back(std::move(root));
        while (!open.empty()) {
            OpenFolder& folder = open.back();
            if (folder.next == folder.entries.size()) {
                open.pop_back();
                continue;
            }
            const std::size_t index = tree_.entries.size();
            tree_.entries.push_back(std::move(folder.entries[folder.next++]));
            const TreeEntry& entry = tree_.entries.back();
            if (!entry.folder) {
                ClaimFile(entry, index);
                continue;
            }
            OpenFolder inner;
            ReadFolder(index, inner.entries);
            // Each folder takes units no other folder has, so the stack is never deeper than
            // the volume's units.
            open.push_back(std::move(inner));
        }
        return std::move(tree_);
    }

  private:
    // A file's units are claimed so that a folder sharing one is found; a unit two files
    // share is not the walk's to judge.
    void ClaimFile(const TreeEntry& entry, std::size_t index) {
        if (entry.first_cluster == 0) return;
        for (const std::uint32_t unit : FollowChain(fat_, entry.first_cluster).clusters)
            if (owner_[unit] == kNoOwner) owner_[unit] = static_cast<std::uint32_t>(index + 1);
    }

    void Cut(std::size_t index, std::string reason) {
        tree_.cuts.push_back({tree_.entries[index].path, std::move(reason)});
    }

    // The entries of the folder at `index`, read from its units up to where its chain stops or
    // goes wrong.
    void ReadFolder(std::size_t index, std::vector<TreeEntry>& out) {
        const TreeEntry& folder = tree_.entries[index];
        if (folder.first_cluster == 0) {
            Cut(index, "it has no cluster of its own");
            return;
        }
        const Chain chain = FollowChain(fat_, folder.first_cluster);
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(layout_.unit_bytes));
        LongNameCollector long_names;
        for (const std::uint32_t unit : chain.clusters) {
            if (owner_[unit] != kNoOwner) {
                Cut(index, "its cluster " + std::to_string(unit) + " belongs to " +
                               tree_.entries[owner_[unit] - 1].path + " too");
                return;
            }
            owner_[unit] = static_cast<std::uint32_t>(index + 1);
            const Result<std::size_t> got = image_.ReadAt(UnitOffset(layout_, unit), bytes);
            if (!got) {
                Cut(index,
                    "cannot read its cluster " + std::to_string(unit) + ": " + got.message());
                return;
            }
            if (*got != bytes.size()) {
                Cut(index, "the image ends in its cluster " + std::to_string(unit));
                return;
            }
            if (!ListEntries(bytes, index, out, &long_names)) return;
        }
        if (chain.stop != ChainStop::kEnd)
            Cut(index, "its chain " + DescribeChainStop(fat_, chain));
    }

    // Appends the entries of a run of directory bytes; false at the directory's end mark.
    bool ListEntries(std::span<const std::uint8_t> bytes, std::size_t parent,
                     std::vector<TreeEntry>& out, LongNameCollector* carried = nullptr) {
        LongNameCollector own;
        LongNameCollector& long_names = carried != nullptr ? *carried : own;
        for (std::size_t at = 0; at + kDirectoryEntrySize <= bytes.size();
             at += kDirectoryEntrySize) {
            const auto raw = std::span<const std::uint8_t, kDirectoryEntrySize>(
                bytes.data() + at, kDirectoryEntrySize);
            const DirectoryEntry e = DecodeDirectoryEntry(raw);
            if (EndsDirectory(e)) return false;
            if (IsDeleted(e)) {
                long_names.Drop();
                continue;
            }
            if (IsLongNamePart(e)) {
                long_names.Take(DecodeLongNamePart(raw));
                continue;
            }
            if (IsVolumeLabel(e) || IsDotEntry(e)) {
                long_names.Drop();
                continue;
            }
            TreeEntry entry;
            entry.name = ListedName(e);
            entry.long_name = long_names.NameOf(e);
            entry.shown_name = entry.long_name ? *entry.long_name : ShortShownName(e);
            entry.folder = (e.attributes & kAttrDirectory) != 0;
            entry.size = entry.folder ? 0 : e.size;
            entry.date = e.date;
            entry.time = e.time;
            entry.attributes = e.attributes;
            entry.first_cluster = e.first_cluster;
            entry.parent = parent;
            entry.path =
                (parent == TreeEntry::kInRoot ? std::string() : tree_.entries[parent].path) +
                entry.shown_name + (entry.folder ? "/" : "");
            out.push_back(std::move(entry));
        }
        return true;
    }

    ImageReader& image_;
    const FatLayout& layout_;
    const FatTable& fat_;
    // Which entry (its index + 1) holds each unit, kNoOwner for none yet.
    std::vector<std::uint32_t> owner_;
    VolumeTree tree_;
};

}  // namespace

Result<VolumeTree> ReadVolumeTree(ImageReader& image, const FatVolume& volume,
                                  const FatTable& fat) {
    return TreeWalk(image, volume, fat).Walk();
}

std::string DescribeCut(const TreeCut& cut) {
    return cut.path + ": " + cut.reason + "; read up to there";
}

}  // namespace tvl::fat
