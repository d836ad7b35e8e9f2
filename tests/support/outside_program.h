// Outside programs the interop tests run (archivers, the mailer). A test
// that needs one fails, naming the Debian package, when it is not installed.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ek_test {

// Success when `program` is found along PATH; otherwise a failure that says
// which Debian package to install.
::testing::AssertionResult ProgramInstalled(const std::string& program, const std::string& package);

// The host path of `program` along PATH, or "" when it is not there.
std::string FindOnPath(const std::string& program);

// Runs a program (argv[0] along PATH) in `directory` and returns what it
// wrote to stdout; stderr is discarded. `exitCode` gets its exit status.
std::string ToolOutput(const std::string& directory, const std::vector<std::string>& argv,
                       int* exitCode = nullptr);

// The member names of a zip archive, one per line as `unzip -Z1` lists them.
std::vector<std::string> ZipMembers(const std::string& archive);

}  // namespace ek_test
