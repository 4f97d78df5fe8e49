/*
 * Runs kvtally to its end under the given arguments, drives and keys, then loads its first dump.
 * If the program never reached a {DUMP}, the returned screen is empty and the status tells what
 * happened.
 */
#include "run_tally.h"

#include "tests/support/run_program.h"

namespace tallytest {

TallyRun RunTally(const std::vector<std::string>& args, const std::string& drives,
                  const std::string& keys, const session::TempTree& scratch, bool mouse) {
  TallyRun run;
  run.dump_dir = scratch.dir("dump");
  testsupport::ProgramRun program;
  program.args = args;
  program.env["KV_KEYS"] = keys;
  program.env["KV_SCREEN_DUMP"] = run.dump_dir;
  program.env["KV_DRIVES"] = drives;
  if (!mouse) program.env["KV_MOUSE"] = "0";
  run.status = testsupport::RunProgram("kvtally", program);
  run.screen = session::ReadScreen(run.dump_dir, "01");
  return run;
}

}  // namespace tallytest
