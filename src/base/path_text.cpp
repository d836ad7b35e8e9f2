/*
 * Classifies paths by their separators, and shows and joins them to match. PathFormVote gathers
 * the verdicts of FormOfPath into the node's form, and ShownAsWritten weighs that against the
 * single path for ShownPath and JoinPathTo. A path's own separators outweigh the node's form,
 * which settles bare names alone.
 */
#include "base/path_text.h"

#include "base/text_edit.h"

namespace ek {

namespace {

bool HasDrive(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  char c = path[0];
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

WrittenForm FormOfPath(std::string_view path) {
  // Tested first, so a mixed path such as "C:/fido" counts as DOS despite its slash.
  if (HasDrive(path) || path.find('\\') != std::string_view::npos) return WrittenForm::kDos;
  if (path.find('/') != std::string_view::npos) return WrittenForm::kPosix;
  return WrittenForm::kBare;
}

void PathFormVote::add(std::string_view path) {
  switch (FormOfPath(path)) {
    case WrittenForm::kDos: dos_ = true; break;
    case WrittenForm::kPosix: posix_ = true; break;
    case WrittenForm::kBare: break;
  }
}

bool ShownAsWritten(PathForm node, std::string_view path) {
  switch (FormOfPath(path)) {
    case WrittenForm::kPosix: return true;
    case WrittenForm::kBare: return node == PathForm::kPosix;
    case WrittenForm::kDos: break;
  }
  return false;
}

std::string ShownPath(PathForm node, std::string_view path) {
  std::string text(path);
  if (!ShownAsWritten(node, path)) CapitalisePath(text);
  return text;
}

std::string JoinPath(PathForm node, std::string_view directory, std::string_view name) {
  std::string path;
  JoinPathTo(path, node, directory, name);
  return path;
}

void JoinPathTo(std::string& out, PathForm node, std::string_view directory, std::string_view name) {
  out.reserve(directory.size() + 1 + name.size());
  out.assign(directory);
  if (!out.empty()) {
    // The bare directory "netmail" with "2.Msg" gives "netmail/2.Msg" on a POSIX node and
    // "netmail\2.Msg" on a DOS one. The backslash is added without a look at the last character,
    // so a DOS directory has to come in without one.
    if (!ShownAsWritten(node, directory)) {
      out += '\\';
    } else if (out.back() != '/') {
      out += '/';
    }
  }
  out += name;
}

std::string WrittenPath(std::string_view text) {
  std::string word = FirstPathWord(text);
  if (word.size() > 1 && word.back() == '/' && FormOfPath(word) == WrittenForm::kPosix) word.pop_back();
  return word;
}

}  // namespace ek
