// The checksum module: the Checksums of checksums.cpp behind the ImageSummer tvl calls.
#include "image/sums_module.hpp"

namespace tvl::image {

namespace {

class ModuleSummer : public ImageSummer {
  public:
    explicit ModuleSummer(Digests digests) : sums_(digests) {}
    void Add(std::span<const std::uint8_t> bytes) override { sums_.Add(bytes); }
    ImageSums Finish() const override { return sums_.Finish(); }

  private:
    Checksums sums_;
};

std::unique_ptr<ImageSummer> Start(Digests digests) {
    return std::make_unique<ModuleSummer>(digests);
}

}  // namespace

}  // namespace tvl::image

extern "C" {
// The loader looks the entry point up by this name (kSumsModuleSymbol).
// NOLINTNEXTLINE(readability-identifier-naming)
__attribute__((visibility("default"))) extern const tvl::image::SumsModuleEntry tvl_sums_module;
const tvl::image::SumsModuleEntry tvl_sums_module = {TAVELLO_VERSION, &tvl::image::Start};
}
