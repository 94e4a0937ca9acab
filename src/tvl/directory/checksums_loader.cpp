// The Checksums of the tvl executable: the sums come from tvl-sums.so, loaded with its libraries
// when the first image is summed. Every other program links checksums.cpp itself.
#include <memory>
#include <mutex>
#include <stdexcept>

#include "directory/checksums.hpp"
#include "directory/sums_module.hpp"
#include "shared/suite_module.hpp"

namespace tvl {

namespace {

// The module, loaded once per process.
const SuiteModuleLoad& SumsModuleLoad() {
    static std::once_flag once;
    static SuiteModuleLoad load;
    std::call_once(once, [] {
        const std::vector<std::string> places = OwnSuiteModulePlaces(kSumsModuleFile, load.error);
        if (!places.empty()) load = LoadSuiteModule(places, kSumsModuleFile, kSumsModuleSymbol);
    });
    return load;
}

// Its entry; a caller that did not ask ChecksumsReady first gets the same reason thrown.
const SumsModuleEntry& SumsModule() {
    const SuiteModuleLoad& load = SumsModuleLoad();
    if (load.entry == nullptr) throw std::runtime_error("cannot take checksums: " + load.error);
    return *static_cast<const SumsModuleEntry*>(load.entry);
}

}  // namespace

Status ChecksumsReady() {
    const SuiteModuleLoad& load = SumsModuleLoad();
    if (load.entry == nullptr)
        return Failure{FailureKind::kUnreadable, "cannot take checksums: " + load.error};
    return Done();
}

struct Checksums::State {
    std::unique_ptr<ImageSummer> summer = SumsModule().start();
};

Checksums::Checksums() : state_(std::make_unique<State>()) {}

Checksums::~Checksums() = default;

void Checksums::Add(std::span<const std::uint8_t> bytes) { state_->summer->Add(bytes); }

ImageSums Checksums::Finish() const { return state_->summer->Finish(); }

}  // namespace tvl
