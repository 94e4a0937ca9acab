// The Checksums of the tvl executable: the sums come from tvl-sums.so, loaded with its libraries
// when the first image is summed. Every other program links checksums.cpp itself.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "image/checksums.hpp"
#include "image/sums_module.hpp"
#include "shared/suite_module.hpp"

namespace tvl::image {

namespace {

Result<const SumsModuleEntry*> SumsModule() {
    return SuiteModule<SumsModuleEntry>(kSumsModuleFile, kSumsModuleSymbol);
}

// The summer of a Checksums, made only once ChecksumsReady has said the module is there: a
// Checksums without it is a fault of tvl itself, as a libcsv call without its module is.
std::unique_ptr<ImageSummer> StartSummer(Digests digests) {
    const Result<const SumsModuleEntry*> module = SumsModule();
    if (!module) {
        std::fprintf(stderr, "tvl: checksums taken without their module: %s\n",
                     module.message().c_str());
        std::abort();
    }
    return (*module)->start(digests);
}

}  // namespace

Status ChecksumsReady() {
    const Result<const SumsModuleEntry*> module = SumsModule();
    if (!module) return Failure{module.kind(), "cannot take checksums: " + module.message()};
    return Done();
}

struct Checksums::State {
    std::unique_ptr<ImageSummer> summer;
};

Checksums::Checksums(Digests digests)
    : state_(std::make_unique<State>(State{StartSummer(digests)})) {}

Checksums::~Checksums() = default;

void Checksums::Add(std::span<const std::uint8_t> bytes) { state_->summer->Add(bytes); }

ImageSums Checksums::Finish() const { return state_->summer->Finish(); }

}  // namespace tvl::image
