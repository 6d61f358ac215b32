// What the user reads says what the program does: every option, key and exit code of the
// command line's tables is in the manual page and the README, neither names an option the
// program lacks, and the package's texts name every form a recording takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/recording/video_form.h"
#include "program/command_line.h"
#include "tests/file_text.h"

namespace {

const std::filesystem::path source_dir(TESSALOOP_SOURCE_DIR);

using test_support::FileText;

// `word` in `text` with no letter, digit, '-' or '+' right before or after it.
bool Mentions(const std::string& text, std::string_view word) {
  const auto joins = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '+';
  };
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool before = at > 0 && joins(text[at - 1]);
    const bool after = at + word.size() < text.size() && joins(text[at + word.size()]);
    if (!before && !after) return true;
  }
  return false;
}

// A manual page's section as a reader sees it: its running text, and the tags of its items (the
// line after each .TP), with the font macros' arguments joined and the escapes spelled out.
struct ManSection {
  std::string text;
  std::vector<std::string> tags;
};

// The words of a macro line's arguments, "quoted ones" whole.
std::vector<std::string> MacroArguments(const std::string& rest) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < rest.size();) {
    if (rest[i] == ' ') {
      ++i;
    } else if (rest[i] == '"') {
      const std::size_t end = rest.find('"', i + 1);
      words.push_back(rest.substr(i + 1, end - i - 1));
      i = end == std::string::npos ? rest.size() : end + 1;
    } else {
      const std::size_t end = std::min(rest.find(' ', i), rest.size());
      words.push_back(rest.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

std::string Unescaped(std::string line) {
  static const std::pair<const char*, const char*> escapes[] = {
      {"\\-", "-"}, {"\\(mu", "x"}, {"\\(en", "-"}, {"\\e", "\\"}, {"\\&", ""}};
  for (const auto& [escape, plain] : escapes) {
    for (std::size_t at = line.find(escape); at != std::string::npos;
         at = line.find(escape, at + std::strlen(plain))) {
      line.replace(at, std::strlen(escape), plain);
    }
  }
  return line;
}

// A line of the page as text: a font macro's arguments (joined as the alternating ones join
// them), a plain line as it is; nothing for other requests.
std::optional<std::string> ManLine(const std::string& line) {
  if (!line.starts_with(".")) return Unescaped(line);
  const std::size_t space = std::min(line.find(' '), line.size());
  const std::string macro = line.substr(1, space - 1);
  const std::vector<std::string> words = MacroArguments(line.substr(space));
  std::string text;
  const bool alternating = macro.size() == 2 && macro != "SH" && macro != "SS" && macro != "TP";
  if (macro == "B" || macro == "I" || macro == "SS") {
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  } else if (alternating) {
    for (const std::string& word : words) text += word;
  } else {
    return std::nullopt;
  }
  return Unescaped(text);
}

std::map<std::string, ManSection> ManPage(const std::filesystem::path& path) {
  std::map<std::string, ManSection> sections;
  std::istringstream page(FileText(path));
  ManSection* section = nullptr;
  bool tag_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH ")) {
      std::string name = line.substr(4);
      std::erase(name, '"');
      section = &sections[name];
      continue;
    }
    if (section == nullptr) continue;
    if (line == ".TP") {
      tag_next = true;
      continue;
    }
    const std::optional<std::string> text = ManLine(line);
    if (!text) continue;
    if (tag_next) section->tags.push_back(*text);
    tag_next = false;
    section->text += *text + "\n";
  }
  return sections;
}

// The README's "## " sections by their headings.
std::map<std::string, std::string> ReadmeSections() {
  std::map<std::string, std::string> sections;
  std::istringstream readme(FileText(source_dir / "README.md"));
  std::string* section = nullptr;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) {
      section = &sections[line.substr(3)];
    } else if (section != nullptr) {
      *section += line + "\n";
    }
  }
  return sections;
}

// The names in a key entry: "Alt+Enter, F11" names two keys.
std::vector<std::string> KeyNames(std::string_view keys) {
  std::vector<std::string> names;
  for (std::size_t start = 0; start <= keys.size();) {
    const std::size_t end = std::min(keys.find(", ", start), keys.size());
    names.emplace_back(keys.substr(start, end - start));
    start = end + 2;
  }
  return names;
}

bool AnyTagMentions(const std::vector<std::string>& tags, std::string_view word) {
  for (const std::string& tag : tags) {
    if (Mentions(tag, word)) return true;
  }
  return false;
}

// A line of a Markdown table whose first cell starts with the number `code`.
bool TableRowStartsWith(const std::string& text, const std::string& code) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::string start = "| " + code;
    if (line.starts_with(start) && !std::isdigit(static_cast<unsigned char>(line[start.size()]))) {
      return true;
    }
  }
  return false;
}

TEST(Documentation, ManualAndReadmeHaveEveryOptionKeyAndExitCode) {
  auto man = ManPage(source_dir / "packaging/tessaloop.6.in");
  auto readme = ReadmeSections();
  for (const program::OptionEntry& option : program::OptionTable()) {
    EXPECT_TRUE(AnyTagMentions(man["OPTIONS"].tags, option.name))
        << option.name << " has no item in the manual page's OPTIONS";
    EXPECT_TRUE(Mentions(man["SYNOPSIS"].text, option.name))
        << option.name << " is not in the manual page's SYNOPSIS";
    if (!option.also.empty()) {
      EXPECT_TRUE(AnyTagMentions(man["OPTIONS"].tags, option.also)) << option.also;
    }
    EXPECT_TRUE(Mentions(readme["Options"], option.name))
        << option.name << " is not in the README's Options";
  }
  for (const program::KeyEntry& entry : program::KeyTable()) {
    for (const std::string& key : KeyNames(entry.keys)) {
      EXPECT_TRUE(AnyTagMentions(man["KEYS"].tags, key))
          << key << " has no item in the manual page's KEYS";
      std::string rows;
      std::istringstream lines(readme["Keys"]);
      for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("|")) rows += line + "\n";
      }
      EXPECT_TRUE(Mentions(rows, key)) << key << " is in no row of the README's Keys";
    }
  }
  for (const program::ExitCodeEntry& exit : program::ExitCodeTable()) {
    const std::string code = std::to_string(exit.code);
    bool tagged = false;
    for (const std::string& tag : man["EXIT STATUS"].tags) tagged |= tag.starts_with(code);
    EXPECT_TRUE(tagged) << code << " has no item in the manual page's EXIT STATUS";
    EXPECT_TRUE(TableRowStartsWith(readme["Exit codes"], code))
        << code << " has no row in the README's Exit codes";
  }
}

TEST(Documentation, ManualAndReadmeNameNoOptionTheProgramLacks) {
  std::set<std::string> options;
  for (const program::OptionEntry& option : program::OptionTable()) {
    options.emplace(option.name);
  }
  auto man = ManPage(source_dir / "packaging/tessaloop.6.in");
  auto readme = ReadmeSections();
  const std::regex option(R"(--[a-z][a-z-]*[a-z])");
  for (const std::string* text :
       {&man["SYNOPSIS"].text, &man["OPTIONS"].text, &readme["Options"]}) {
    for (auto it = std::sregex_iterator(text->begin(), text->end(), option);
         it != std::sregex_iterator(); ++it) {
      EXPECT_TRUE(options.contains(it->str())) << it->str() << " is not an option";
    }
  }
}

// The software centre's and the package manager's words for what a recording makes: every form
// of the recorder's table (by its extension), and the directory's PNG frames.
TEST(Documentation, PackageTextsNameEveryRecordingForm) {
  const std::string cmake = FileText(source_dir / "packaging/CMakeLists.txt");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(cmake, found,
                                std::regex(R"re(set\(CPACK_PACKAGE_DESCRIPTION\s+"([^"]*)")re")));
  const std::string package = found[1];
  const std::string metainfo = FileText(source_dir / "packaging/tessaloop.metainfo.xml.in");
  ASSERT_TRUE(
      std::regex_search(metainfo, found, std::regex(R"(<description>([\s\S]*?)</description>)")));
  const std::string appstream = found[1];
  const std::string man = ManPage(source_dir / "packaging/tessaloop.6.in")["RECORDING"].text;
  const struct {
    const char* what;
    std::string text;
  } texts[] = {{"the package description", package},
               {"the AppStream description", appstream},
               {"the manual page's RECORDING", man}};
  for (const auto& [what, text] : texts) {
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const pc::VideoFormName& form : pc::video_form_names) {
      EXPECT_NE(lower.find(form.extension), std::string::npos)
          << what << " does not name " << form.extension;
    }
    EXPECT_NE(lower.find("png"), std::string::npos) << what << " does not name the PNG frames";
  }
}

}  // namespace
