#include "exec/locate.h"

#include <array>
#include <cctype>

#include "base/ascii.h"
#include "exec/runner_state.h"
#include "platform/host.h"

namespace ek {

namespace {


std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// The host path of a directory without a trailing "/" (the root stays "/").
std::string HostDirectory(Host& host, std::string_view path) {
  std::string dir = host.hostPath(path);
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The entry a full path names (directories and hidden files included),
// preferring the exact spelling over one that differs in case.
std::optional<DirEntry> FindEntry(Host& host, const std::string& hostPath) {
  auto entries = host.list(hostPath, kAttrDirectory | kAttrHidden | kAttrSystem);
  if (entries.empty()) return std::nullopt;
  std::string_view leaf = hostPath;
  leaf.remove_prefix(leaf.find_last_of('/') + 1);
  for (const DirEntry& entry : entries) {
    if (entry.name == leaf) return entry;
  }
  return entries.front();
}

// The DOS attribute bits of an entry, as the high byte of the answer word.
uint16_t AttributeBits(uint8_t attributes) { return static_cast<uint16_t>((attributes & 0x3F) << 8); }

bool IsPlainFile(Host& host, const std::string& path) {
  return host.exists(path) && !host.isDirectory(path);
}

// Tries the program kinds on `base` (a full path whose name has the given
// extension, or none): the kind found, with `found` set; 0 when none exists.
int16_t ProbeProgram(Host& host, const std::string& base, std::string_view extension,
                     std::string& found) {
  if (!extension.empty()) {
    if (!IsPlainFile(host, base)) return kProgramNotFound;
    found = base;
    return EqualsNoCase(extension, ".bat") ? kProgramBatch : kProgramBinary;
  }
  static constexpr std::array<std::pair<std::string_view, int16_t>, 3> kTried{{
      {".COM", kProgramBinary}, {".EXE", kProgramBinary}, {".BAT", kProgramBatch}}};
  for (const auto& [ext, kind] : kTried) {
    std::string candidate = base + std::string(ext);
    if (IsPlainFile(host, candidate)) {
      found = host.hostPath(candidate);  // as spelt on disk
      return kind;
    }
  }
  if (IsPlainFile(host, base)) {
    found = base;
    return kProgramBinary;
  }
  return kProgramNotFound;
}

// The name and extension of a spec without its directory part.
struct NameParts {
  std::string_view name;
  std::string_view extension;  // with its dot
};

NameParts SplitName(std::string_view namePart) {
  size_t dot = namePart.rfind('.');
  if (dot == std::string_view::npos) return {namePart, {}};
  return {namePart.substr(0, dot), namePart.substr(dot)};
}

}  // namespace

int16_t LocateFile(Host& host, std::string_view spec, std::string& fullPath) {
  fullPath.clear();

  size_t start = spec.find_first_not_of(" \t");
  std::string_view rest = start == std::string_view::npos ? std::string_view() : spec.substr(start);

  uint16_t bits = 0;
  char drive = host.currentDrive();
  std::string drivePrefix;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
    if (drive < 'A' || drive > 'Z') return kLocBadDrive;
    bits |= kLocDrive;
    drivePrefix = std::string(1, drive) + ":";
    rest.remove_prefix(2);
  }
  std::string current = host.currentDirectory(drive);
  if (current.empty() || !host.isDirectory(current)) return kLocNoCurrentDir;

  // The directory part runs to the last separator; "." and ".." (and names
  // starting with "..") are directory steps, not file names.
  size_t lastSeparator = rest.find_last_of("/\\");
  std::string_view directory;
  std::string_view namePart = rest;
  if (lastSeparator != std::string_view::npos) {
    directory = rest.substr(0, lastSeparator + 1);
    namePart = rest.substr(lastSeparator + 1);
  }
  if (namePart == "." || namePart.substr(0, 2) == "..") {
    directory = rest;
    namePart = {};
  }
  if (directory.size() > kMaxDirectoryPart) return kLocPathTooLong;

  NameParts parts = SplitName(namePart);
  if (namePart.find_first_of("?*") != std::string_view::npos) bits |= kLocWildcard;
  if (!parts.extension.empty()) bits |= kLocExtension;
  if (!parts.name.empty()) bits |= kLocFileName;
  if (!directory.empty()) bits |= kLocDirectory;

  std::string canonical;
  bool isRoot = false;
  if (!directory.empty()) {
    std::string dirSpec = drivePrefix + std::string(directory);
    if (!host.isDirectory(dirSpec)) return kLocPathNotFound;
    canonical = HostDirectory(host, dirSpec);
    isRoot = directory.find_first_not_of("/\\") == std::string_view::npos;
  } else {
    canonical = HostDirectory(host, current);
  }

  if (!namePart.empty()) {
    std::string path = JoinPath(canonical, namePart);
    if (bits & kLocWildcard) {
      fullPath = path;
      return static_cast<int16_t>(bits);
    }
    auto entry = FindEntry(host, path);
    if (!entry) {
      fullPath = path;
    } else if (entry->attributes & kAttrDirectory) {
      fullPath = JoinPath(canonical, entry->name) + "/";
      bits |= AttributeBits(entry->attributes);
    } else {
      fullPath = JoinPath(canonical, entry->name);
      bits |= kLocExists | AttributeBits(entry->attributes);
    }
    return static_cast<int16_t>(bits);
  }

  // No name: the path itself must be a drive root or an existing entry.
  if (isRoot || canonical == "/") {
    bits |= kLocIsDirectory;
  } else {
    auto entry = FindEntry(host, canonical);
    if (!entry) return kLocPathNotFound;
    bits |= AttributeBits(entry->attributes);
  }
  fullPath = canonical == "/" ? canonical : canonical + "/";
  return static_cast<int16_t>(bits);
}

int16_t LocateProgram(Host& host, const CommandRunnerState& runner, std::string& path) {
  if (path.find_first_not_of(" \t") == std::string::npos) {
    if (runner.interpreterPath.empty()) return kLocNoInterpreter;
    return kProgramEmptyName;
  }

  std::string full;
  int16_t word = LocateFile(host, path, full);
  if (word < 0) return word;
  if ((word & kLocWildcard) || !(word & kLocFileName)) return kLocWildcardName;

  std::string_view spec = path;
  spec.remove_prefix(spec.find_first_not_of(" \t"));
  size_t lastSeparator = spec.find_last_of("/\\");
  std::string_view namePart =
      lastSeparator == std::string_view::npos ? spec : spec.substr(lastSeparator + 1);
  NameParts parts = SplitName(namePart);

  // A name with a drive or directory part is looked up there and nowhere else.
  if (word & (kLocDirectory | kLocDrive)) {
    if (word & kLocIsDirectory) return kProgramNotFound;  // names a directory
    std::string found;
    int16_t kind = ProbeProgram(host, full, parts.extension, found);
    if (kind > 0) path = found;
    return kind;
  }

  // A bare name: along PATH, entries separated by ":" as on the host.
  std::optional<std::string> searchPath = host.getEnv("PATH");
  if (!searchPath) return kProgramNotFound;
  std::string_view entries = *searchPath;
  while (!entries.empty()) {
    size_t colon = entries.find(':');
    std::string_view entry = entries.substr(0, colon);
    entries = colon == std::string_view::npos ? std::string_view() : entries.substr(colon + 1);

    size_t first = entry.find_first_not_of(' ');
    if (first == std::string_view::npos) continue;  // an empty entry would mean the current directory
    entry.remove_prefix(first);

    std::string candidate(entry);
    if (candidate.back() != '/' && candidate.back() != '\\') candidate += '/';
    candidate += namePart;

    std::string candidateFull;
    int16_t candidateWord = LocateFile(host, candidate, candidateFull);
    if (candidateWord < 0 || !(candidateWord & kLocFileName) || (candidateWord & kLocIsDirectory)) {
      continue;
    }
    std::string found;
    int16_t kind = ProbeProgram(host, candidateFull, parts.extension, found);
    if (kind > 0) {
      path = found;
      return kind;
    }
  }
  return kProgramNotFound;
}

}  // namespace ek
