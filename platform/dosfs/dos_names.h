// DOS names: the 8.3 rules, wild-card matching and the short aliases that
// host names outside those rules are shown under.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

// A character DOS accepts in a name (letters of either case, digits, and the
// punctuation DOS allowed). Wild cards are not name characters.
bool isDosNameCharacter(char c);

// The name as DOS stores it (upper case, "NAME." is "NAME"), or nothing when DOS
// would refuse it: a bad character, more than 8 + 3 characters, a second dot.
// With wildcards set, * and ? are accepted too.
std::optional<std::string> canonicalDosName(const std::string& name, bool wildcards = false);

// A name as a program passes it in a path: DOS cut a name part longer than 8
// characters, and an extension longer than 3, to those lengths; the rest as
// canonicalDosName.
std::optional<std::string> dosNameAsTyped(std::string_view name, bool wildcards = false);

// True when the host name is a valid 8.3 name as it stands (any case).
bool isPlainDosName(const std::string& hostName);

// The name in the 11-character form of a directory entry, blank padded and
// upper-cased; a * fills the rest of its part with ?.
std::array<char, 11> entryForm(const std::string& name);

// Matches names against a DOS pattern the way DOS did: the 8-character name and
// the 3-character extension are matched separately, * fills the rest of its part
// with ?, and ? also matches the blank padding.
class WildcardMatcher {
 public:
  // pattern must be a canonical DOS name with wild cards allowed.
  explicit WildcardMatcher(const std::string& pattern);
  bool matches(const std::string& dosName) const;
  // The same for a name already in entry form.
  bool matchesForm(const std::array<char, 11>& form) const;
  // The one name a pattern without wild cards matches.
  const std::optional<std::string>& onlyName() const { return onlyName_; }

 private:
  std::array<char, 11> pattern_;
  bool matchesAll_;  // *.*, the usual pattern, needs no look at the names
  std::optional<std::string> onlyName_;
};

// The DOS names handed out earlier in a directory, which keep naming their
// host names.
class NamesHandedOut {
 public:
  virtual ~NamesHandedOut() = default;
  virtual std::optional<std::string> dosNameOf(const std::string& hostName) const = 0;
  // True when the DOS name was handed out, also when its host file has gone.
  virtual bool taken(const std::string& dosName) const = 0;
  // Hands out a DOS name to a host name that had none; false when it cannot
  // be kept, and the host name is then shown under none.
  virtual bool handOut(const std::string& hostName, const std::string& dosName) = 0;
};

// Assigns each name of a directory the name DOS shows it under: the name handed
// out earlier, else a valid 8.3 name upper-cased, else an alias XXXXXX~N.EXT
// taking the next number free. Without earlier names the result depends only on
// the set of names.
class ShortNames {
 public:
  // hostNames sorted in byte order; the result is parallel to it. A name for
  // which every alias is taken (millions alike) gets none and stays unseen.
  static std::vector<std::string> assign(const std::vector<std::string>& hostNames);
  static std::vector<std::string> assign(const std::vector<std::string>& hostNames,
                                         NamesHandedOut& earlier);
};

}  // namespace kv
