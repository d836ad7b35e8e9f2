/*
 * Decides whether a host path lies in one of the directories that belong to the node. The roots
 * are collected anew on each call from the environment, the start directory and the configuration,
 * and the path is compared with them as text, without asking the file system.
 */
#include "outbound/node_places.h"

#include <string>
#include <vector>

#include "run/run_state.h"

namespace ek {

namespace {

// The character after the root must be a slash: "/out" holds "/out/a" but not "/outer/a". A root
// that is not absolute holds nothing.
bool IsUnder(std::string_view path, std::string root) {
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (root.empty() || root[0] != '/') return false;
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.starts_with(root) && path[root.size()] == '/');
}

std::vector<std::string> NodeRoots(RunState& run) {
  std::vector<std::string> roots;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    std::optional<std::string> dir = run.host.getEnv(std::string("EK_DRIVE_") + letter);
    if (dir && !dir->empty()) roots.push_back(run.host.hostPath(*dir));
  }
  if (!run.opt.startDirectory.empty()) roots.push_back(run.opt.startDirectory);
  for (const InboundDir& inbound : run.cfg.inbound) roots.push_back(run.host.hostPath(inbound.directory));
  for (const OutboundArea& outbound : run.cfg.outbound) roots.push_back(run.host.hostPath(outbound.directory));
  return roots;
}

}  // namespace

bool NamesParentDirectory(std::string_view path) {
  size_t start = 0;
  // The end position is included, so an empty last component is looked at too; after it, start
  // passes the size and the loop ends.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

bool IsInsideNode(RunState& run, std::string_view hostPath) {
  // Must come first: "/out/../etc/x" begins with "/out/" and would pass the text comparison.
  if (NamesParentDirectory(hostPath)) return false;
  for (const std::string& root : NodeRoots(run)) {
    if (IsUnder(hostPath, root)) return true;
  }
  return false;
}

}  // namespace ek
