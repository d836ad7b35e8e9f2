/*
 * Maps relative names onto one directory made by mkdtemp. The file methods reach it through
 * path(rel), where an empty name means the directory itself. Failed writes throw, while reading,
 * listing and exists() answer with an empty or false result.
 */
#include "support/scratch_dir.h"

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace ek {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string tmpl = "/tmp/ek-test-XXXXXX";
  // mkdtemp replaces the X's in place, so tmpl must be writable and afterwards holds the real
  // name.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, ec);
}

std::string ScratchDir::path(std::string_view rel) const {
  if (rel.empty()) return path_;
  return path_ + "/" + std::string(rel);
}

void ScratchDir::writeFile(std::string_view rel, std::string_view bytes) const {
  fs::path p = path(rel);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

std::string ScratchDir::readFile(std::string_view rel) const {
  std::ifstream in(path(rel), std::ios::binary);
  if (!in) return std::string();
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ScratchDir::exists(std::string_view rel) const {
  std::error_code ec;
  // symlink_status does not follow links, so a link with an absent target still exists.
  return fs::exists(fs::symlink_status(path(rel), ec));
}

void ScratchDir::makeDir(std::string_view rel) const { fs::create_directories(path(rel)); }

std::vector<std::string> ScratchDir::listNames(std::string_view rel) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(path(rel), ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ek
