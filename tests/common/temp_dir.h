// A private temporary directory for a test, removed with its contents.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace testsupport {

// Made under the system's temporary directory (TMPDIR, or TMP/TEMP on
// Windows) as prefix-XXXXXX with random letters; creating it fails when
// the name exists, so two tests never share one. path() is empty when no
// directory could be made.
class TempDir {
  public:
    explicit TempDir(const std::string& prefix = "hopmeter-test") {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::random_device seed;
        std::mt19937 pick(seed());
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            std::string name = prefix + "-";
            for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
            const std::filesystem::path dir = base / name;
            if (std::filesystem::create_directory(dir, ec)) path_ = dir.generic_string();
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace testsupport
