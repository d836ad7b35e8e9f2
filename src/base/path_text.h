// How paths appear in texts for people (log lines, console lines) and how a
// name is joined to a directory. The whole rule lives here.
//
// A path the sysop wrote has one of three forms, seen from its text alone:
//   DOS form    "X:" at its start (a drive letter) or any "\" in it;
//   POSIX form  neither of those, and at least one "/" in it;
//   bare        no separator and no drive at all ("Areas.Bbs", ".", "netmail").
// The node's form (Log::pathForm) is POSIX when the paths of its main
// configuration include one in POSIX form and none in DOS form; otherwise it
// is DOS form (every configuration written with drive letters or "\", or
// with bare names only). While the configuration is being read the node's
// form is that of the paths read so far.
//
// A path is shown as written when it is in POSIX form, or bare on a POSIX
// node; every other path keeps the DOS text the configuration reader always
// gave it: capitalised (CapitalisePath: C:\fido\netmail -> C:\Fido\Netmail),
// or in lower case for the file words of routing_config_file,
// dupe_history_file, cpd and log_paths. A name is joined
// to a directory with "/" when the directory is shown as written, else with
// "\". So a DOS-form node keeps its texts exactly, and on a POSIX node every
// path text names the file on disk and can be pasted into a shell; the
// current directory "." joins to "./NAME" there and to ".\NAME" on DOS.
//
// How to use it:
//   - a path from the configuration: keep it as written (WrittenPath) and
//     show it with ShownPath(log.pathForm, path) -- the configuration reader
//     has done this for every directory and file of Config already;
//   - a file in a configured directory, for a text or a host call:
//     JoinPath(log.pathForm, directory, name), never directory + "\\" + name;
//   - a name the system makes up (%u.Msg, BAD_BNDL.nnn, outbound names) is
//     joined as it is, never capitalised.
//   - a file made under a name the sysop wrote (status log, echo toss log,
//     duplicate file, CPD log, path trace file) is opened under the spelling
//     written, cfg.spelling.<name>.value_or(<text>), so that it is created
//     with that spelling; its texts show the Config field itself.
// Paths written into files that other programs open (flow files, attach
// subjects) are host paths (Host::hostPath), not these texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ek {

enum class PathForm : uint8_t { kDos, kPosix };

enum class WrittenForm : uint8_t { kBare, kDos, kPosix };

// The form of a path text by itself.
WrittenForm FormOfPath(std::string_view path);

// The node's form from the forms of its paths, one path at a time.
class PathFormVote {
 public:
  void add(std::string_view path);
  PathForm form() const { return posix_ && !dos_ ? PathForm::kPosix : PathForm::kDos; }

 private:
  bool dos_ = false;
  bool posix_ = false;
};

// Whether texts show this path as it is written (see above).
bool ShownAsWritten(PathForm node, std::string_view path);

// The path as texts show it: as written, or capitalised.
std::string ShownPath(PathForm node, std::string_view path);

// `directory`, the separator its form calls for, and `name`; just `name`
// when the directory is empty. On a POSIX-shown directory that already ends
// in "/" no second one is added.
std::string JoinPath(PathForm node, std::string_view directory, std::string_view name);
// The same into `out`, whose room is reused (the texts must not view `out`).
void JoinPathTo(std::string& out, PathForm node, std::string_view directory, std::string_view name);

// A directory or file argument as the sysop wrote it: the first word of the
// text, trailing blanks and one trailing "\" removed, and, for a path in
// POSIX form, one trailing "/" (but "/" alone stays). Letter case untouched.
std::string WrittenPath(std::string_view text);

}  // namespace ek
