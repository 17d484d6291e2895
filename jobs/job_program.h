// The start of both job programs: their command line, read before anything
// else happens. With no argument the job runs in the program frame
// (platform/runtime/program.h). "--help" or "-h" prints what the job does,
// where it runs, what it changes, how it is started and cancelled and its
// exit codes, "--version" the package's version, both on the standard
// output with exit code 0; any other argument (or more than one) is a
// one-line usage on the error output and exit code 2. In these cases no
// terminal and no file is touched.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/runtime/runtime.h"

namespace pos::jobs {

// What the help text says of one job; the rest of it is the same for both.
struct JobProgram {
  std::string_view name;        // "sarnid2"
  std::string_view gives;       // which category code it gives which items
  std::string_view opens;       // the tables (and indexes) it opens
  std::string_view alsoWrites;  // a sentence on what else it writes, or ""
};

// The help text, in lines of at most 79 columns.
std::string helpText(const JobProgram& program);
// "NAME (PACKAGE) VERSION": the package's version as the build was given it.
std::string versionText(const JobProgram& program);
// The line for a wrong call.
std::string usageLine(const JobProgram& program);

// main() of a job program: reads the arguments, then runs `job` with the
// library registered by `setup`, or prints as above. Returns the exit code.
int runJobProgram(int argc, char** argv, const JobProgram& program,
                  const std::function<void(Runtime&)>& setup,
                  const std::function<void(Runtime&)>& job);

}  // namespace pos::jobs
