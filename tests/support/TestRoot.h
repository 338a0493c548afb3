// A platform root in a fresh temporary folder: bin/, Data/ and the app package
// (a copy of the one the build ships), removed again when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TestRoot {
 public:
  TestRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvo-root-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
    std::filesystem::create_directories(path_ / "bin");
    std::filesystem::create_directories(path_ / "Data");
    std::filesystem::create_directories(AppFolder());
    WritePackage();
  }
  ~TestRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestRoot(const TestRoot&) = delete;
  TestRoot& operator=(const TestRoot&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Bin() const { return path_ / "bin"; }
  std::filesystem::path AppFolder() const { return path_ / "SysApps" / "messagecenter"; }
  std::filesystem::path PackageFile() const { return AppFolder() / "app.tpc"; }

  // The shipped package, or an app.tpc of this text beside the shipped Bundle.
  void WritePackage(const std::string& text = {}) {
    const std::filesystem::path shipped = std::filesystem::path(ZELVO_SOURCE_DIR) / "package" / "messagecenter";
    std::filesystem::copy(shipped, AppFolder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    if (!text.empty()) std::ofstream(PackageFile()) << text;
  }
  void RemovePackage() { std::filesystem::remove(PackageFile()); }

  // Links every library and program of the build's platform into bin/, so the
  // app finds the real platform here.
  void InstallPlatform() const {
    for (const auto& entry : std::filesystem::directory_iterator(ZELVO_TEST_BIN)) {
      std::filesystem::create_symlink(entry.path(), Bin() / entry.path().filename());
    }
  }

  // Points the app's environment at this root.
  void UseAsBinPath() const { setenv("ZelvoBinPath", Bin().c_str(), 1); }

 private:
  std::filesystem::path path_;
};
