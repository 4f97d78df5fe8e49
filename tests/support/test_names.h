// Names for the cases of parameterised tests, so that ctest lists
// "KeyNames.TypeTheirDosCodes/ALT_A" and not a number or a dump of bytes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace kvtest {

// The letters and digits of text, each run of anything else one '_' (gtest
// takes nothing else); a text with none is named by its place in the table.
inline std::string testName(std::string_view text, std::size_t index) {
  std::string name;
  bool gap = false;
  for (unsigned char c : text) {
    if (!std::isalnum(c)) {
      gap = true;
      continue;
    }
    if (gap && !name.empty()) name += '_';
    name += static_cast<char>(c);
    gap = false;
  }
  return name.empty() ? "Case" + std::to_string(index) : name;
}

// The case named as the test prints it (its PrintTo).
struct PrintedName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return testName(::testing::PrintToString(info.param), info.index);
  }
};

// The case named by its name or title field.
struct FieldName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    if constexpr (requires { info.param.name; }) {
      return testName(info.param.name, info.index);
    } else {
      return testName(info.param.title, info.index);
    }
  }
};

}  // namespace kvtest
