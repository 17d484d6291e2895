/*
 * Builds the help, version and usage texts of a job program from its JobProgram description, and
 * turns its command line into an exit code before anything else runs. runJobProgram hands `setup`
 * and `job` to runProgram only when there is no argument. Exactly one "-h"/"--help" or "--version"
 * prints to standard output, and any other call prints the usage line to the error output and
 * returns 2.
 */
#include "jobs/job_program.h"

#include <cstdio>

#include "platform/runtime/program.h"

#if !defined(POS_PACKAGE_NAME) || !defined(POS_PACKAGE_VERSION)
#error "the build gives the package's name and version (packaging/changelog.Debian)"
#endif

namespace pos::jobs {

namespace {

// Writes all of `text` to `out`; false when it could not.
bool writeAll(std::FILE* out, std::string_view text) {
  // The flush makes a write error held in stdio's buffer show in the result; a short fwrite skips
  // it.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

}  // namespace

std::string usageLine(const JobProgram& program) {
  return "usage: " + std::string(program.name) + " [-h | --help | --version]\n";
}

std::string versionText(const JobProgram& program) {
  // Adjacent literals: the two build macros must expand to string literals, joined at compile
  // time.
  return std::string(program.name) + " (" POS_PACKAGE_NAME ") " POS_PACKAGE_VERSION "\n";
}

std::string helpText(const JobProgram& program) {
  const std::string name(program.name);
  std::string start =
      "Start it with no argument in the shop's data folder, in a terminal of at least 80 "
      "columns and 25 rows. It opens " +
      std::string(program.opens) +
      " shared and shows \"Press any key to continue...\": a key starts the job, which "
      "then runs unattended, shows its final text and ends at the next key.";
  std::string changes =
      "It changes M_VEND of every item of MASTPOS, deleted items included, and nothing else "
      "in the tables but their first byte, the suite's \"table locked\" marker, set back to "
      "0x03.";
  // An empty alsoWrites adds neither a sentence nor its leading space.
  if (!program.alsoWrites.empty()) changes += " " + std::string(program.alsoWrites);
  changes +=
      " Alt+C (or Ctrl+C) cancels at once: items already rewritten keep their new code; a new "
      "run rewrites every item from the start.";
  const std::string damage =
      "A damaged table or index (a stale index after a crash, a table cut short) stops the "
      "job with \"Corruption detected\" before the item at fault is written: run "
      "\"shop-station check\" in the shop's folder, and \"shop-station reindex\" for each "
      "index it names, then run the job again.";
  std::string text = usageLine(program) + "\n";
  // The prose paragraphs go through wrapMessage, each followed by a blank line; the exit-code and
  // option lines below are already laid out and are appended as they stand.
  for (const std::string& paragraph : {std::string(program.gives), start, changes, damage})
    text += wrapMessage(paragraph) + "\n\n";
  text +=
      "Exit codes:\n"
      "  0  the job ran to the end, showed a table in use, or was cancelled\n"
      "  1  Quit in an error alert; no terminal, or one smaller than 80x25 or that\n"
      "     cannot move its cursor (the reason is on the error output)\n"
      "  2  a wrong argument; nothing was touched\n"
      "\n"
      "Options:\n"
      "  -h, --help  print this text\n"
      "  --version   print the version of the package\n";
  return text;
}

int runJobProgram(int argc, char** argv, const JobProgram& program,
                  const std::function<void(Runtime&)>& setup,
                  const std::function<void(Runtime&)>& job) {
  // Also taken when argc is 0.
  if (argc <= 1) return runProgram(setup, job);
  const std::string_view arg = argv[1];
  // argc == 2 makes "-h" with anything after it a wrong call (exit 2); a failed print gives 1
  // rather than 0.
  if (argc == 2 && (arg == "--help" || arg == "-h"))
    return writeAll(stdout, helpText(program)) ? 0 : 1;
  if (argc == 2 && arg == "--version") return writeAll(stdout, versionText(program)) ? 0 : 1;
  // Exit code 2 whether or not the usage line could be written.
  writeAll(stderr, usageLine(program));
  return 2;
}

}  // namespace pos::jobs
