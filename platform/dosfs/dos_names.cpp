#include "platform/dosfs/dos_names.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace kv {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::array<char, 11> entryForm(const std::string& name) {
  std::array<char, 11> form;
  form.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), form.begin());
    return form;
  }
  const std::string_view whole = name;
  std::size_t dot = whole.find('.');
  std::string_view base = whole.substr(0, dot);
  std::string_view extension = dot == std::string_view::npos ? "" : whole.substr(dot + 1);
  auto fill = [](std::string_view part, char* out, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out + i, out + width, '?');
        return;
      }
      out[i] = upper(part[i]);
    }
  };
  fill(base, form.data(), kBaseLength);
  fill(extension, form.data() + kBaseLength, kExtensionLength);
  return form;
}

namespace {

// What an alias keeps of a host name's part: name characters upper-cased,
// characters DOS cannot show as _, blanks, dots and non-ASCII bytes dropped.
std::string aliasPart(const std::string& part, std::size_t width) {
  std::string kept;
  for (char c : part) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (kept.size() == width) {
      break;
    }
    if (isDosNameCharacter(c)) {
      kept += upper(c);
    } else if (byte > ' ' && byte < 0x7F && c != '.') {
      kept += '_';
    }
  }
  return kept;
}

}  // namespace

namespace {

// Every path of every DOS call is checked character by character.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int byte = '!'; byte < 0x7F; ++byte) {
    table[byte] = true;
  }
  for (char c : std::string_view("\"*+,./:;<=>?[\\]|")) {
    table[static_cast<unsigned char>(c)] = false;
  }
  return table;
}();

// The name upper-cased, its parts (the base before the first dot, the
// extension after it) cut to their widths when cut is set; nothing when the
// base is empty, a part too long (unless cut) or a character, even one cut
// away, is none DOS takes.
std::optional<std::string> upperCaseName(std::string_view name, bool wildcards, bool cut) {
  // Built in place in one pass: every component of every path of a DOS call
  // comes here.
  char canonical[kBaseLength + 1 + kExtensionLength];
  std::size_t length = 0;
  std::size_t dot = std::string_view::npos;
  std::size_t extensionLength = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '.' && dot == std::string_view::npos) {
      dot = i;
      continue;
    }
    if (!isDosNameCharacter(c) && !(wildcards && (c == '*' || c == '?'))) {
      return std::nullopt;
    }
    if (dot == std::string_view::npos) {
      if (i < kBaseLength) {
        canonical[length++] = upper(c);
      }
    } else if (extensionLength++ < kExtensionLength) {
      if (extensionLength == 1) {
        canonical[length++] = '.';
      }
      canonical[length++] = upper(c);
    }
  }
  const std::size_t baseLength = std::min(dot, name.size());
  if (baseLength == 0 ||
      (!cut && (baseLength > kBaseLength || extensionLength > kExtensionLength))) {
    return std::nullopt;
  }
  return std::string(canonical, length);
}

}  // namespace

bool isDosNameCharacter(char c) { return kNameCharacters[static_cast<unsigned char>(c)]; }

std::optional<std::string> canonicalDosName(const std::string& name, bool wildcards) {
  return upperCaseName(name, wildcards, false);
}

std::optional<std::string> dosNameAsTyped(std::string_view name, bool wildcards) {
  return upperCaseName(name, wildcards, true);
}

namespace {

// The name a host name that is a DOS name already is shown under.
std::optional<std::string> plainDosName(const std::string& hostName) {
  if (hostName.empty() || hostName.back() == '.') {
    return std::nullopt;  // "NAME." is not the host's spelling of NAME
  }
  return canonicalDosName(hostName);
}

}  // namespace

bool isPlainDosName(const std::string& hostName) { return plainDosName(hostName).has_value(); }

WildcardMatcher::WildcardMatcher(const std::string& pattern)
    : pattern_(entryForm(pattern)),
      matchesAll_(std::all_of(pattern_.begin(), pattern_.end(), [](char c) { return c == '?'; })) {
  if (pattern.find_first_of("*?") == std::string::npos) {
    onlyName_ = pattern;
  }
}

bool WildcardMatcher::matches(const std::string& dosName) const {
  return matchesAll_ || matchesForm(entryForm(dosName));
}

bool WildcardMatcher::matchesForm(const std::array<char, 11>& form) const {
  if (matchesAll_) {
    return true;
  }
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (pattern_[i] != '?' && pattern_[i] != form[i]) {
      return false;
    }
  }
  return true;
}

std::vector<std::string> ShortNames::assign(const std::vector<std::string>& hostNames) {
  struct None : NamesHandedOut {
    std::optional<std::string> dosNameOf(const std::string&) const override { return {}; }
    bool taken(const std::string&) const override { return false; }
    bool handOut(const std::string&, const std::string&) override { return true; }
  } none;
  return assign(hostNames, none);
}

std::vector<std::string> ShortNames::assign(const std::vector<std::string>& hostNames,
                                            NamesHandedOut& earlier) {
  std::vector<std::string> dosNames(hostNames.size());
  std::vector<bool> handedOutBefore(hostNames.size());
  std::unordered_set<std::string> taken;
  taken.reserve(hostNames.size());
  auto take = [&](const std::string& name) {
    return !earlier.taken(name) && taken.insert(name).second;
  };
  // The last number given under each leading part and extension.
  std::unordered_map<std::string, unsigned> lastNumber;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (std::optional<std::string> given = earlier.dosNameOf(hostNames[i])) {
      dosNames[i] = std::move(*given);
      handedOutBefore[i] = true;
    }
  }
  // Valid 8.3 names keep their own name next; of names differing only in case
  // the first in byte order (the upper-case one, if present) keeps it.
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!dosNames[i].empty()) {
      continue;
    }
    if (std::optional<std::string> plain = plainDosName(hostNames[i]); plain && take(*plain)) {
      dosNames[i] = std::move(*plain);
    }
  }
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!dosNames[i].empty()) {
      continue;
    }
    const std::string& host = hostNames[i];
    std::size_t first = host.find_first_not_of('.');
    std::string stem = first == std::string::npos ? "" : host.substr(first);
    std::size_t dot = stem.rfind('.');
    std::string base = aliasPart(stem.substr(0, dot), kBaseLength);
    std::string extension = dot == std::string::npos ? "" : aliasPart(stem.substr(dot + 1), 3);
    if (base.empty()) {
      base = "_";
    }
    // The numbers of one width share the part of the name they leave; counting
    // on from the last one given under that part keeps a directory of many
    // names alike in their first characters (IMG_0001.JPEG, ...) linear.
    unsigned widest = 1;
    for (std::size_t digits = 1; dosNames[i].empty() && digits < kBaseLength; ++digits) {
      unsigned narrowest = widest;
      widest *= 10;
      std::string leading = base.substr(0, kBaseLength - 1 - digits);
      unsigned& last = lastNumber[leading + "." + extension];
      for (unsigned number = std::max(last + 1, narrowest); number < widest; ++number) {
        std::string candidate = leading + "~" + std::to_string(number);
        if (!extension.empty()) {
          candidate += "." + extension;
        }
        if (take(candidate)) {
          dosNames[i] = candidate;
          last = number;
          break;
        }
      }
      if (dosNames[i].empty()) {
        last = std::max(last, widest - 1);
      }
    }
  }
  // Handed out in the order of the host names, whatever pass chose them.
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!handedOutBefore[i] && !dosNames[i].empty() &&
        !earlier.handOut(hostNames[i], dosNames[i])) {
      dosNames[i].clear();
    }
  }
  return dosNames;
}

}  // namespace kv
