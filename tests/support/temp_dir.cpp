/*
 * Makes a unique folder with mkdtemp under the system temp directory and removes it with all its
 * content when the object goes. Its read and write helpers work on paths relative to that folder.
 */
#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace brimlo::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brimlo-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    // If mkdtemp fails, the path is the system temp directory itself.
    m_path = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ec);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    // trunc replaces any earlier content, and binary writes the bytes unchanged.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void TempDir::write(const std::string& relative, const std::string& content) const {
    auto p = m_path / relative;
    std::filesystem::create_directories(p.parent_path());
    writeFile(p, content);
}

std::string TempDir::read(const std::string& relative) const {
    return readFile(m_path / relative);
}

} // namespace brimlo::test
