// The configuration reference (docs/configuration.md) describes every
// keyword the main configuration reader knows and every routing verb.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/keyword_table.h"

namespace ek {
namespace {

TEST(ConfigurationReference, NamesEveryKeywordAndRoutingVerb) {
  std::ifstream in(std::string(EK_SOURCE_DIR) + "/docs/configuration.md");
  std::ostringstream text;
  text << in.rdbuf();
  const std::string doc = text.str();
  ASSERT_FALSE(doc.empty());
  // Each keyword is named in the first column of a table row.
  auto described = [&](const std::string& cell) {
    for (size_t at = doc.find(cell); at != std::string::npos; at = doc.find(cell, at + 1)) {
      size_t lineStart = doc.rfind('\n', at) + 1;
      size_t firstBar = doc.find('|', lineStart + 1);
      if (doc.compare(lineStart, 2, "| ") == 0 && at < firstBar) return true;
    }
    return false;
  };
  for (const std::string_view word : kConfigKeywords) {
    EXPECT_TRUE(described("`" + std::string(word) + "`")) << word << " is not described";
  }
}

}  // namespace
}  // namespace ek
