// Arbitrary bytes as a detail's attachment block: header, chunks and end
// marks. Only the three picture names may ever appear, and only in the folder.
#include "fuzz_support.h"
#include "market/detail.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace brimlo;

namespace {

const std::filesystem::path& root() {
    static const std::filesystem::path path = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "brimlo-attach-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        return std::filesystem::path(tmpl);
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto folder = root() / "Images";
    market::removeDetailPictures(folder);
    fuzz::NullErrorSink errors;
    market::MemorySource source(std::string_view(reinterpret_cast<const char*>(data), size));
    market::DetailPictures pictures;
    (void)market::RecvAttach(source, folder, errors, pictures);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root())) {
        const auto rel = std::filesystem::relative(entry.path(), root()).string();
        if (rel == "Images")
            continue;
        if (rel.rfind("Images/DetailSearchFile0", 0) != 0 || entry.is_directory())
            __builtin_trap();
        if (std::filesystem::file_size(entry.path()) > market::kMaxPicture)
            __builtin_trap();
    }
    for (const auto& file : pictures.files)
        if (!file.empty() && !std::filesystem::exists(file))
            __builtin_trap();
    return 0;
}
