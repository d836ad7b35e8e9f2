/*
 * Checks how file and program names in DOS style are resolved to host paths. LocateFile returns a
 * word of flag bits, or a lone error code, and fills in the full path. LocateProgram builds on the
 * same path rules, adds the extension and PATH search, and rewrites its argument only when it
 * finds something. Both fixtures work on one scratch tree whose current directory is "work".
 */
#include "exec/locate.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "run/run_state.h"
#include "support/fault_host.h"
#include "support/scratch_dir.h"

namespace ek {
namespace {

class LocateTest : public ::testing::Test {
 protected:
  // D: maps to the same directory that is current, so names with and without a drive must give the
  // same full path. E: maps to a directory that does not exist. PATH is unset, so a program search
  // finds nothing until a test sets it.
  LocateTest() : run(host) {
    scratch.writeFile("work/file.txt", "x");
    scratch.writeFile("work/sub/inner.pkt", "x");
    scratch.writeFile("work/locked.txt", "x");
    ::chmod(scratch.path("work/locked.txt").c_str(), 0444);
    scratch.makeDir("work/empty");
    host.changeDirectory(scratch.path("work"));
    host.mapDrive('D', scratch.path("work"));
    host.mapDrive('E', scratch.path("nowhere"));
    host.setEnv("PATH", std::nullopt);
  }

  // An empty argument gives the work directory with its closing slash, the form in which
  // directories are expected back.
  std::string work(const std::string& rel = "") { return scratch.path("work") + "/" + rel; }

  ScratchDir scratch;
  // run is built from host, so host must be declared before it.
  FaultHost host;
  RunState run;
};

TEST_F(LocateTest, FileWordsAndCanonicalPaths) {
  const uint16_t file = kLocFileName | kLocExtension;
  struct Case {
    std::string spec;
    int16_t word;
    std::string full;  // relative to the work directory; "-" for empty
  };
  const std::vector<Case> cases = {
      {"file.txt", file | kLocExists, "file.txt"},
      {"  FILE.TXT", file | kLocExists, "file.txt"},  // blanks skipped, case ignored
      {"missing.txt", file, "missing.txt"},
      {"sub", kLocFileName | kLocIsDirectory, "sub/"},
      {"sub\\inner.pkt", file | kLocDirectory | kLocExists, "sub/inner.pkt"},
      {"sub/*.pkt", file | kLocDirectory | kLocWildcard, "sub/*.pkt"},
      {"fil?", kLocFileName | kLocWildcard, "fil?"},
      {"locked.txt", file | kLocExists | kLocReadOnly, "locked.txt"},
      {".", kLocDirectory | kLocIsDirectory, ""},
      {"sub\\..", kLocDirectory | kLocIsDirectory, ""},
      {"D:\\", kLocDrive | kLocDirectory | kLocIsDirectory, ""},
      {"d:sub\\inner.pkt", file | kLocDrive | kLocDirectory | kLocExists, "sub/inner.pkt"},
      {"nodir\\file.txt", kLocPathNotFound, "-"},
      {"1:file.txt", kLocBadDrive, "-"},
      {"E:file.txt", kLocNoCurrentDir, "-"},  // the drive's directory is gone
      {std::string(kMaxDirectoryPart, 'a') + "\\x", kLocPathTooLong, "-"},
  };
  for (const Case& c : cases) {
    // A failed lookup has to empty the path, not leave the old text in it.
    std::string full = "stale";
    EXPECT_EQ(LocateFile(run.host, c.spec, full), c.word) << c.spec;
    EXPECT_EQ(full, c.full == "-" ? std::string() : work(c.full)) << c.spec;
  }
}

TEST_F(LocateTest, RootOfAnUnmappedDriveIsTheHostRoot) {
  std::string full;
  EXPECT_EQ(LocateFile(run.host, "/", full), kLocDirectory | kLocIsDirectory);
  EXPECT_EQ(full, "/");
}

class LocateProgramTest : public LocateTest {
 protected:
  LocateProgramTest() {
    // Names are doubled on purpose: tool.com beside tool.exe shows the order of extensions, and
    // tool.exe in both directories shows the order of PATH.
    for (const char* name : {"bin/tool.com", "bin/tool.exe", "bin/script.bat", "bin/prog",
                             "bin/prog.sh", "other/tool.exe", "other/only", "work/local"}) {
      scratch.writeFile(name, "#!/bin/sh\n");
    }
    // A directory on PATH with the wanted name must not pass for a program.
    scratch.makeDir("bin/adir");
  }
  std::string bin(const std::string& rel) { return scratch.path("bin/" + rel); }
};

TEST_F(LocateProgramTest, ExtensionsPathAndPlaces) {
  // The leading blank, the closing slash and the empty entry between the colons must all do no
  // harm. The empty entry does not stand for the current directory either, or "local" would be
  // found.
  host.setEnv("PATH", " " + scratch.path("bin") + "/::" + scratch.path("other"));
  struct Case {
    std::string spec;
    int16_t kind;
    std::string found;  // empty: the path stays as given
  };
  // The empty name yields kLocNoInterpreter here because the runner holds no interpreter yet.
  const std::vector<Case> cases = {
      {"tool", kProgramBinary, bin("tool.com")},  // .COM before .EXE
      {"tool.exe", kProgramBinary, bin("tool.exe")},
      {"script", kProgramBatch, bin("script.bat")},
      {"SCRIPT.BAT", kProgramBatch, bin("script.bat")},
      {"prog", kProgramBinary, bin("prog")},  // host programs have no extension
      {"prog.sh", kProgramBinary, bin("prog.sh")},
      {"only", kProgramBinary, scratch.path("other/only")},  // later PATH entry
      {scratch.path("other") + "/tool", kProgramBinary, scratch.path("other/tool.exe")},
      {"empty/tool", kProgramNotFound, ""},  // a directory part: never along PATH
      {"local", kProgramNotFound, ""},       // the current directory is not searched
      {"./local", kProgramBinary, work("local")},
      {"adir", kProgramNotFound, ""},
      {"missing", kProgramNotFound, ""},
      {"*.exe", kLocWildcardName, ""},
      {"sub\\", kLocWildcardName, ""},
      {"nodir\\tool", kLocPathNotFound, ""},
      {"", kLocNoInterpreter, ""},
  };
  for (const Case& c : cases) {
    std::string path = c.spec;
    EXPECT_EQ(LocateProgram(run.host, run.runner, path), c.kind) << c.spec;
    EXPECT_EQ(path, c.found.empty() ? c.spec : c.found) << c.spec;
  }
}

// The tool files exist in bin, but with PATH unset a bare name leads nowhere. Once an interpreter
// is known, an empty name is reported as kProgramEmptyName, which lets the caller run the
// interpreter alone.
TEST_F(LocateProgramTest, EmptyNameWithAnInterpreterAndNoPath) {
  std::string path = "tool";
  EXPECT_EQ(LocateProgram(run.host, run.runner, path), kProgramNotFound);  // PATH unset
  run.runner.interpreterPath = "/bin/sh";
  path.clear();
  EXPECT_EQ(LocateProgram(run.host, run.runner, path), kProgramEmptyName);
}

}  // namespace
}  // namespace ek
