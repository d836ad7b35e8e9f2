// A PosixHost with drive C mapped to a fresh scratch directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/posix_host.h"
#include "support/scratch_dir.h"

namespace ek {

class PlatformHostTest : public ::testing::Test {
 protected:
  PlatformHostTest() { host.mapDrive('C', dir.path()); }

  std::string readAll(std::string_view path) {
    auto f = host.open(path, OpenMode::Read);
    // A marker instead of an empty text, so that a missing file differs from an empty one.
    if (!f) return "<missing>";
    std::string out;
    char buf[256];
    long n;
    while ((n = f->read(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  bool writeNew(std::string_view path, std::string_view bytes, OpenMode mode = OpenMode::Create) {
    auto f = host.open(path, mode);
    // Closing is part of the result, since an error may show only there; a failed open or write
    // stops the chain before it.
    return f && f->writeAll(bytes) && f->close();
  }

  ScratchDir dir;
  PosixHost host;
};

}  // namespace ek
