// The programs installed with cmake --install into a prefix of their own,
// and run from there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/session.h"

namespace {

namespace fs = std::filesystem;

// Runs cmake's install step from the build tree into a temporary prefix, checks the programs and
// documents there, then starts the installed kvmenu headless and reads its dumped screens. The
// install is asserted, because the later checks have nothing to look at without it.
TEST(Install, ProgramsAndDocumentsLandInThePrefixAndRunFromThere) {
  session::TempTree tree;
  const std::string prefix = tree.dir("prefix");
  const std::string command = std::string("'") + KV_CMAKE + "' --install '" + KV_BIN_DIR +
                              "' --prefix '" + prefix + "' > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;

  for (const char* program : {"kvmenu", "kvtally", "kvcommand"}) {
    SCOPED_TRACE(program);
    if (!fs::exists(std::string(KV_BIN_DIR) + "/" + program)) continue;  // not built
    // X_OK asks for execute permission, so a program copied without it fails even though the file
    // is there.
    EXPECT_EQ(::access((prefix + "/bin/" + program).c_str(), X_OK), 0);
  }
  for (const char* document : {"README.md", "cp437_8x16.LICENSE"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/doc/kvmenu/" + document)) << document;
  }

  session::Options options;
  options.program = prefix + "/bin/kvmenu";
  // {DUMP} writes the menu as screen 01 before {ESC} ends the run.
  options.keys = "{DUMP}{ESC}";
  options.drive_c = tree.dir("C");
  const session::RunResult run = session::RunKvmenu(options, tree);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  const session::Screen menu = session::ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(menu.Text(3, 34, 7), "Vandrel");
  EXPECT_EQ(menu.Text(12, 22, 38), "Enter Function Code - ESC To Terminate");
  EXPECT_TRUE(session::ReadScreen(run.dump_dir, "final").Blank()) << "and back out";
}

}  // namespace
