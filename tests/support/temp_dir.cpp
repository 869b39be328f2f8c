#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace brimlo::test {

TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "brimlo-test-XXXXXX").string();
    char* made = ::mkdtemp(tmpl.data());
    m_path = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void TempDir::write(const std::string& relative, const std::string& content) const {
    auto p = m_path / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string TempDir::read(const std::string& relative) const {
    std::ifstream in(m_path / relative, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace brimlo::test
