// The man page and the bash completion stay true to the tool: they are what its entries make,
// every option that --help lists is in the page, and completion offers the commands, options
// and formats the tool has.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "cli/command_line.hpp"
#include "tests/cli/process.hpp"

namespace Quorvel {
namespace {

using ::testing::ElementsAre;
using testing::RunQuorvel;

// Runs the quorvel tool and compares its output with the packaged man page and bash completion,
// and also checks the in-process command and option entries against one another. Help text is cut
// down to option names, which are then sought in the page, while the output of --generate is
// compared with the packaged files byte for byte. Completion is tested by sourcing the script in a
// shell, setting the variables bash would set, and reading back COMPREPLY. The tests share no
// state; the paths of the two packaged files come from macros set by the build.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Long options as --help lists them ("--files-from LIST", "-j,--jobs INT:POSITIVE").
std::set<std::string> OptionsListedBy(const std::string& help) {
  std::set<std::string> options;
  // The first group demands a line start, space or comma before the dash, so a hyphen inside a
  // word cannot begin an option. The second group is the name alone: "  -j,--jobs INT:POSITIVE"
  // gives "-j" and "--jobs".
  std::regex option(R"((^|[ ,])(--?[a-z0-9][a-z0-9-]*))");
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    // Options are the lines that start with two spaces and a dash; descriptions follow.
    if (line.rfind("  -", 0) != 0) continue;
    // The search starts at 2 to step over the indent. The next double space ends the column of
    // names, so options mentioned in a description are not collected; without one, the whole line
    // is taken.
    std::string names = line.substr(0, line.find("  ", 2));
    for (std::sregex_iterator it(names.begin(), names.end(), option), end; it != end; ++it) {
      options.insert((*it)[2]);
    }
  }
  return options;
}

TEST(ManPageTest, NamesEveryOptionAndCommandOfTheHelp) {
  // roff writes a minus sign as \-.
  std::string page = std::regex_replace(ReadText(QUORVEL_MAN_PAGE), std::regex(R"(\\-)"), "-");
  // ReadText gives an empty string for a file it cannot open, so a wrong path stops here instead
  // of reporting every option as missing.
  ASSERT_FALSE(page.empty());
  std::set<std::string> seen;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"},
                                             {"info", "--help"},
                                             {"tags", "--help"},
                                             {"dump", "--help"},
                                             {"extract", "--help"},
                                             {"layout", "--help"},
                                             {"check", "--help"},
                                             {"report", "--help"}}) {
    testing::ProcessResult result = RunQuorvel(args);
    ASSERT_EQ(result.ExitStatus, 0);
    for (const std::string& option : OptionsListedBy(result.Out)) {
      seen.insert(option);
      EXPECT_NE(page.find(option), std::string::npos) << option << " is not in the man page";
    }
  }
  // A set counts a name as 0 or 1, so a sum of 3 means all three were seen. This catches a change
  // in the help layout that would leave OptionsListedBy with nothing to check.
  EXPECT_GE(seen.count("--files-from") + seen.count("--jobs") + seen.count("--class"), 3u);
  for (const char* command : {".B info", ".B tags", ".B dump", ".B extract", ".B layout",
                              ".B check", ".B report", ".SH EXIT STATUS", ".SH EXAMPLES"}) {
    EXPECT_NE(page.find(command), std::string::npos) << command;
  }
}

// The entries hold together: a usage line names only options of its command and takes the
// maps the command takes, and an option applies only to commands that exist, once each.
TEST(CommandEntriesTest, SynopsesOptionsAndMapCountsAgree) {
  std::regex option(R"(--?[a-z0-9][a-z0-9-]*)");
  for (const cli::Command& command : cli::Commands()) {
    SCOPED_TRACE(command.Name);
    EXPECT_FALSE(command.Formats.empty());
    std::string synopsis = command.Synopsis;
    for (std::sregex_iterator it(synopsis.begin(), synopsis.end(), option), end; it != end; ++it) {
      std::string named = it->str();
      // Commas around both strings make the match cover a whole name: "--jobs" is found in
      // ",-j,--jobs,", but "--job" is not. This relies on Names being separated by commas without
      // spaces.
      auto isNamed = [&](const cli::OptionEntry& entry) {
        return cli::AppliesTo(entry, command) &&
               ("," + std::string(entry.Names) + ",").find("," + named + ",") != std::string::npos;
      };
      // Zero means the usage line names an option the command does not take; two means that two of
      // its entries share a name.
      EXPECT_EQ(std::count_if(cli::OptionEntries().begin(), cli::OptionEntries().end(), isNamed), 1)
          << named;
    }
    EXPECT_EQ(synopsis.find("MAP...") != std::string::npos, command.MostMaps != 1);
    EXPECT_GE(command.LeastMaps, 1u);
    std::set<std::string> names;
    for (const cli::OptionEntry& entry : cli::OptionEntries()) {
      if (cli::AppliesTo(entry, command)) {
        // insert reports false in second when the same Names string was already met for this
        // command.
        EXPECT_TRUE(names.insert(entry.Names).second) << entry.Names;
      }
    }
  }
  for (const cli::OptionEntry& entry : cli::OptionEntries()) {
    for (const std::string& name : entry.Commands) {
      EXPECT_NE(cli::CommandNamed(name), nullptr) << entry.Names << ": " << name;
    }
  }
}

// The packaged files are what the tool's own entries make: one changed by hand, or an entry
// changed without them, fails here.
TEST(GeneratedFilesTest, CommittedFilesAreWhatTheToolGenerates) {
  for (const auto& [what, path] : std::vector<std::pair<std::string, std::string>>{
           {"man", QUORVEL_MAN_PAGE}, {"complete-bash", QUORVEL_BASH_COMPLETION}}) {
    SCOPED_TRACE(what);
    testing::ProcessResult result = RunQuorvel({"--generate", what});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    // ReadText opens in binary mode, so line ends and the final newline must match too.
    EXPECT_EQ(result.Out, ReadText(path))
        << "run `quorvel --generate " << what << " > " << path << "` and review its diff";
  }
}

// An unknown kind, a missing value and a command after the value are all usage errors: status 2,
// with nothing on standard output that a redirect could take for a generated file.
TEST(GeneratedFilesTest, GenerateTakesAKnownFileAndNoCommand) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--generate", "html"}, {"--generate"}, {"--generate", "man", "info", "x.map"}}) {
    SCOPED_TRACE(args.size() > 1 ? args[1] : args[0]);
    testing::ProcessResult result = RunQuorvel(args);
    EXPECT_EQ(result.ExitStatus, 2);
    EXPECT_TRUE(result.Out.empty());
    EXPECT_THAT(result.Err, ::testing::HasSubstr("usage: quorvel"));
  }
}

#ifndef _WIN32
// What the completion function offers for a command line, the cursor at its end.
std::vector<std::string> Completions(const std::string& words, const std::string& cwd = ".") {
  // The words are spliced in unquoted by C++ and parsed by the shell, so '' becomes an empty last
  // word, as when the cursor follows a space. "quorvel ta" makes two words and COMP_CWORD 1.
  // Sorting frees the expectations from the order in COMPREPLY.
  testing::ProcessResult result = testing::RunShell(
      "cd '" + cwd + "' && source '" QUORVEL_BASH_COMPLETION "' && COMP_WORDS=(" + words +
      ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _quorvel && printf '%s\\n' "
      "\"${COMPREPLY[@]}\" | sort");
  // A failing cd, source or _quorvel breaks the && chain and shows up here.
  EXPECT_EQ(result.ExitStatus, 0) << result.Err;
  std::vector<std::string> lines;
  std::istringstream in(result.Out);
  for (std::string line; std::getline(in, line);) {
    // With an empty COMPREPLY printf still prints one bare newline; dropping it lets callers test
    // for an empty list.
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST(BashCompletionTest, OffersCommandsOptionsAndFormats) {
  EXPECT_THAT(Completions("quorvel ta"), ElementsAre("tags"));
  EXPECT_THAT(Completions("quorvel ''"),
              ElementsAre("--generate", "--help", "--version", "check", "diff", "dump", "extract",
                          "info", "layout", "report", "tags"));
  EXPECT_THAT(Completions("quorvel --generate ''"), ElementsAre("complete-bash", "man"));
  EXPECT_THAT(Completions("quorvel report x.map -"), ElementsAre("--format", "--help", "--output"));
  EXPECT_THAT(Completions("quorvel extract x.map --f"), ElementsAre("--force", "--format"));
  EXPECT_THAT(Completions("quorvel tags --for"), ElementsAre("--format"));
  EXPECT_THAT(Completions("quorvel tags --format ''"), ElementsAre("csv", "json", "text"));
  // Formats depend on the command: info lacks the csv that tags offers, and layout has svg.
  EXPECT_THAT(Completions("quorvel info --format ''"), ElementsAre("json", "text"));
  EXPECT_THAT(Completions("quorvel layout --format ''"), ElementsAre("json", "svg", "text"));
  EXPECT_THAT(Completions("quorvel check --s"), ElementsAre("--select", "--strict"));
  EXPECT_THAT(Completions("quorvel check --select dup"),
              ElementsAre("duplicate-id", "duplicate-name"));
  EXPECT_THAT(Completions("quorvel layout --j"), ElementsAre("--jobs"));
  // Options are filtered by command as well: the same prefix finds --class for dump below.
  EXPECT_THAT(Completions("quorvel info --c"), ::testing::IsEmpty());
  EXPECT_THAT(Completions("quorvel dump --c"), ElementsAre("--class"));
  EXPECT_THAT(Completions("quorvel tags --jobs ''"), ::testing::IsEmpty());
}

TEST(BashCompletionTest, OffersFilesForMapsAndLists) {
  std::string dir = ::testing::TempDir() + "/completion";
  // The folder is cleared first because its name is fixed and an earlier run may have left files
  // in it. The space in "level one.map" shows whether a candidate is split into two.
  testing::RunShell("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && touch '" + dir +
                    "/level one.map' '" + dir + "/list.txt'");
  EXPECT_THAT(Completions("quorvel tags le", dir), ElementsAre("level one.map"));
  EXPECT_THAT(Completions("quorvel info --files-from li", dir), ElementsAre("list.txt"));
  // "bitm" is used up as the value of --class, so the empty word after it completes as a map.
  EXPECT_THAT(Completions("quorvel dump --class bitm ''", dir),
              ElementsAre("level one.map", "list.txt"));
  // Made only now, since the case above expects exactly the two files.
  testing::RunShell("mkdir -p '" + dir + "/out folder'");
  // For extract, -o names a folder, so the two files are not offered; for report below it names a
  // file.
  EXPECT_THAT(Completions("quorvel extract x.map -o ''", dir), ElementsAre("out folder"));
  EXPECT_THAT(Completions("quorvel report x.map -o l", dir),
              ElementsAre("level one.map", "list.txt"));
}
#endif

}  // namespace
}  // namespace Quorvel
