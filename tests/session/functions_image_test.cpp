// The functions on an image diskette in drive A:, through the menu, with the
// FAT tools as the judges of what they left on it.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "menu_run.h"

namespace menurun {
namespace {

namespace fs = std::filesystem;

class ImageThroughMenu : public MenuRun {
 protected:
  void SetUp() override {
    MenuRun::SetUp();
    image_ = fattools::makeImage(tree_.path() + "/DISK.img", "1440");
  }

  RunResult RunOnImage(const std::string& keys) { return Run(keys, "A=image:" + image_); }

  // The files of a directory by mdir, in name order (a new entry may take a
  // removed one's place).
  std::string Listed(const std::string& dir) const {
    std::istringstream said(fattools::run("mdir -b -i '" + image_ + "' '::" + dir + "'"));
    std::set<std::string> names;
    for (std::string line; std::getline(said, line);) names.insert(line);
    std::string listed;
    for (const std::string& name : names) listed += name + "\n";
    return listed;
  }
  std::string Bytes(const std::string& path) const { return fattools::mtype(image_, "::" + path); }
  void Put(const std::string& path, const std::string& bytes) const {
    const std::string host = tree_.path() + "/put.tmp";
    std::ofstream(host, std::ios::binary) << bytes;
    fattools::run("mcopy -i '" + image_ + "' '" + host + "' '::" + path + "'");
    fs::remove(host);
  }

  std::string image_;
};

TEST_F(ImageThroughMenu, MarkedFilesAreCopiedIntoADirectoryMadeOnTheImage) {
  const std::string one = Pattern(5000, 1), two = Pattern(1, 2);
  HostFile(C("WORK/ONE.DAT"), one);
  HostFile(C("WORK/THREE.TXT"), "not marked");
  HostFile(C("WORK/TWO.TXT"), two);
  SetHostAttr(C("WORK/TWO.TXT"), 0x21);
  // ONE and TWO marked; the to directory NEW made at the question; a key at
  // the estimator and one at the confirmation.
  const RunResult run = RunOnImage(std::string(kCopyWorkSelect) +
                                   "{ENTER}{DOWN}{ENTER}{ESC}{ENTER}NEW{ENTER}yx{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")), "COPY C:\\WORK\\*.* A:\\NEW");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "02")));

  EXPECT_EQ(Listed("NEW"), "::/NEW/ONE.DAT\n::/NEW/TWO.TXT\n");
  EXPECT_TRUE(Same(Bytes("NEW/ONE.DAT"), one));
  EXPECT_TRUE(Same(Bytes("NEW/TWO.TXT"), two));
  EXPECT_EQ(ImageAttr(image_, "NEW/ONE.DAT"), 0u);
  EXPECT_EQ(ImageAttr(image_, "NEW/TWO.TXT"), 0u);
  EXPECT_EQ(HostAttr(C("WORK/TWO.TXT")), 0x21u) << "the source is as it was";
  EXPECT_EQ(fattools::check(image_), "");
}

TEST_F(ImageThroughMenu, XcopyWithSubDirectoriesFillsADirectoryMadeOnTheImage) {
  const std::string a = Pattern(2000, 1), b = Pattern(600, 2);
  HostFile(C("WORK/A.TXT"), a);
  HostFile(C("WORK/SUB/B.TXT"), b);
  // With sub-directories, to A:\SAVE made at the question; keys at the
  // estimator, the confirmation and "Press A Key".
  const RunResult run =
      RunOnImage("3{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}y{ENTER}SAVE{ENTER}yx{DUMP}x{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")), "XCOPY C:\\WORK\\*.* A:\\SAVE /S");
  const Screen copied = ReadScreen(run.dump_dir, "02");
  ASSERT_EQ(copied.text.size(), 25u);
  EXPECT_EQ(After(copied, "2 File(s)"), "copied");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "03")));
  EXPECT_EQ(Listed("SAVE"), "::/SAVE/A.TXT\n::/SAVE/SUB/\n");
  EXPECT_TRUE(Same(Bytes("SAVE/A.TXT"), a));
  EXPECT_TRUE(Same(Bytes("SAVE/SUB/B.TXT"), b));
  EXPECT_EQ(fattools::check(image_), "");
}

TEST_F(ImageThroughMenu, AFileIsNeverCopiedOntoItself) {
  const std::string bytes = Pattern(100000, 1);
  Put("A.BIN", bytes);
  // From A:, whose list is offered first, to A:'s root (its default), all
  // files kept; keys at the estimator, the confirmation and the report.
  const RunResult run =
      RunOnImage("2{ESC}A:{ESC}{ENTER}{ENTER}{ENTER}{ESC}{ENTER}{ENTER}xx{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  EXPECT_EQ(MessageLine(ReadScreen(run.dump_dir, "01")).substr(0, 15), "COPY A:\\*.* A:\\");
  EXPECT_EQ(ReadScreen(run.dump_dir, "01").Text(13, 10, 33), "File Cannot Be Copied Onto Itself");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(run.dump_dir, "02")));
  EXPECT_TRUE(Same(Bytes("A.BIN"), bytes));
  EXPECT_EQ(fattools::check(image_), "");
}

TEST_F(ImageThroughMenu, AFileThatNoLongerFitsIsReportedAndTheCopyGoesOn) {
  const std::string big = Pattern(700 * 1024, 1), small = Pattern(100 * 1024, 2);
  HostFile(C("WORK/BIG.DAT"), big);
  HostFile(C("WORK/SMALL.DAT"), small);
  // The plan counts a whole empty diskette; this one is mostly full.
  Put("FILL.BIN", std::string(1200 * 1024, '\0'));
  const RunResult run =
      RunOnImage(std::string(kCopyWorkSelect) + "{ESC}{ENTER}{ENTER}xx{DUMP}x{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen report = ReadScreen(run.dump_dir, "01");
  EXPECT_EQ(report.Text(13, 10, 29), "Not Enough Room On To Drive: ");
  EXPECT_NE(Trim(report.Text(13, 39, 40)), "") << "the system's text follows";
  const Screen menu = ReadScreen(run.dump_dir, "02");
  EXPECT_TRUE(AtFunctionPrompt(menu));
  EXPECT_EQ(Row(menu, 13), "9=Tree") << "the report is not left behind";

  EXPECT_EQ(Listed(""), "::/FILL.BIN\n::/SMALL.DAT\n");
  EXPECT_TRUE(Same(Bytes("SMALL.DAT"), small));
  EXPECT_EQ(fattools::check(image_), "");
}

TEST_F(ImageThroughMenu, AnEstimatorEndingWithZeroAbandonsTheCopySilently) {
  // A 320K diskette holds no more than 360000 bytes, which the estimator
  // does not take for a backup diskette.
  fs::remove(image_);
  fattools::makeImage(image_, "320");
  HostFile(C("WORK/A.TXT"), "a");
  const RunResult run = RunOnImage(std::string(kCopyWorkSelect) + "{ESC}{ENTER}{ENTER}{DUMP}");
  EXPECT_EQ(run.status, kUsedUp) << run.stderr_text;
  const Screen s = ReadScreen(run.dump_dir, "01");
  EXPECT_TRUE(AtFunctionPrompt(s)) << "no confirmation, no key: " << Row(s, 12);
  EXPECT_EQ(Row(s, 18), "") << "no figures";
  EXPECT_EQ(Listed(""), "");
}

TEST_F(ImageThroughMenu, ABackupOntoTheImageIsRestoredThroughTheMenu) {
  const std::string one = Pattern(20000, 1), two = Pattern(700, 2), three = Pattern(3, 3);
  HostFile(C("WORK/ONE.DAT"), one);
  HostFile(C("WORK/TWO.DAT"), two);
  HostFile(C("WORK/SUB/THREE.DAT"), three);
  SetHostAttr(C("WORK/TWO.DAT"), 0x21);
  // With sub-directories; a key at the estimator, the confirmation, BACKUP's
  // prompt and "Press A Key".
  const RunResult backup = RunOnImage("0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}y{ENTER}xxxx{DUMP}{ESC}");
  EXPECT_EQ(backup.status, 0) << backup.stderr_text;
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(backup.dump_dir, "01")));
  EXPECT_EQ(Listed(""), "::/BACKUP.001\n::/CONTROL.001\n");
  EXPECT_TRUE(Same(Bytes("BACKUP.001"), one + two + three));
  EXPECT_EQ(fattools::check(image_), "");

  fs::remove_all(C("WORK"));
  // From A: to the root of C:, with sub-directories.
  const RunResult restore = RunOnImage("1{ESC}{ENTER}y{ENTER}{ENTER}{ENTER}{DUMP}xxx{DUMP}{ESC}");
  EXPECT_EQ(restore.status, 0) << restore.stderr_text;
  EXPECT_EQ(MessageLine(ReadScreen(restore.dump_dir, "01")), "RESTORE A: C:\\*.* /S");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(restore.dump_dir, "02")));
  EXPECT_TRUE(Same(Slurp(C("WORK/ONE.DAT")), one));
  EXPECT_TRUE(Same(Slurp(C("WORK/TWO.DAT")), two));
  EXPECT_TRUE(Same(Slurp(C("WORK/SUB/THREE.DAT")), three));
  EXPECT_EQ(HostAttr(C("WORK/TWO.DAT")) & 0x01u, 0x01u) << "the read-only bit saved";
  EXPECT_EQ(fattools::check(image_), "");
}

TEST_F(ImageThroughMenu, EraseCreateAndResizeWorkOnTheImage) {
  Put("A.TXT", "a");
  Put("B.TXT", "b");
  Put("C.TXT", "c");
  Put("DATA.BIN", Pattern(1000, 4));
  fattools::run("mattrib -i '" + image_ + "' +r ::B.TXT");
  // A: is another drive than the one loaded: its list is offered, then its
  // drive asked again. A, B and C marked.
  const std::string from_a = "{ESC}A:{ESC}{ENTER}{ENTER}";
  const RunResult erase =
      RunOnImage("6" + from_a + "{ENTER}{ENTER}{ENTER}{ENTER}{ESC}x{DUMP}x{DUMP}");
  EXPECT_EQ(erase.status, kUsedUp) << erase.stderr_text;
  EXPECT_EQ(After(ReadScreen(erase.dump_dir, "01"), "Files Not Removed:").substr(0, 1), "1");
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(erase.dump_dir, "02")));
  EXPECT_EQ(Listed(""), "::/B.TXT\n::/DATA.BIN\n");
  EXPECT_EQ(fattools::check(image_), "");

  const RunResult create = RunOnImage("7" + from_a + "NEW.TXT{ENTER}x{DUMP}x");
  EXPECT_EQ(create.status, kUsedUp) << create.stderr_text;
  EXPECT_EQ(Row(ReadScreen(create.dump_dir, "01"), 18), "File Created");
  EXPECT_EQ(Listed(""), "::/B.TXT\n::/DATA.BIN\n::/NEW.TXT\n");
  EXPECT_EQ(Bytes("NEW.TXT"), "");

  const RunResult resize = RunOnImage("8" + from_a + "DATA.BIN{ENTER}3000{ENTER}x{DUMP}x");
  EXPECT_EQ(resize.status, kUsedUp) << resize.stderr_text;
  EXPECT_EQ(Trim(ReadScreen(resize.dump_dir, "01").Text(25, 25, 40)),
            "New File Size Is:      3000");
  std::string grown = Pattern(1000, 4);
  grown.resize(3000, '\0');
  EXPECT_TRUE(Same(Bytes("DATA.BIN"), grown));
  EXPECT_EQ(fattools::check(image_), "");
}

TEST_F(MenuRun, ABackupOverTwoImageDiskettesIsRestoredFromThem) {
  const DisketteBox box(tree_.path() + "/A", true);
  const std::string one = Pattern(1000000, 1), two = Pattern(900000, 2);
  HostFile(C("WORK/ONE.DAT"), one);
  HostFile(C("WORK/TWO.DAT"), two);
  // Without sub-directories; keys at the estimator, the confirmation and
  // BACKUP's first prompt, the second diskette put in and a key, then
  // "Press A Key".
  const RunResult backup =
      Run("0{DOWN}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}{DUMP}xxx{SWAP A}xx{ESC}", box.Drive());
  EXPECT_EQ(backup.status, 0) << backup.stderr_text;
  EXPECT_EQ(After(ReadScreen(backup.dump_dir, "01"), "Diskettes Required Is :"), "2");
  EXPECT_TRUE(box.Holds(1, "CONTROL.001"));
  EXPECT_TRUE(box.Holds(2, "CONTROL.002"));
  EXPECT_TRUE(Same(box.Bytes(1, "BACKUP.001") + box.Bytes(2, "BACKUP.002"), one + two));
  EXPECT_EQ(box.Check(1), "");
  EXPECT_EQ(box.Check(2), "");

  std::filesystem::remove_all(C("WORK"));
  // The first diskette is back in the drive at the start of the run.
  const RunResult restore =
      Run("1{ESC}{ENTER}y{ENTER}{ENTER}{ENTER}xx{SWAP A}xx{DUMP}{ESC}", box.Drive());
  EXPECT_EQ(restore.status, 0) << restore.stderr_text;
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(restore.dump_dir, "01")));
  EXPECT_TRUE(Same(Slurp(C("WORK/ONE.DAT")), one));
  EXPECT_TRUE(Same(Slurp(C("WORK/TWO.DAT")), two));
}

// The same functions on D:, a hard disk that is the FAT16 partition of an image.
class HardDiskImageThroughMenu : public MenuRun {
 protected:
  void SetUp() override {
    MenuRun::SetUp();
    image_ = tree_.path() + "/HD.IMG";
    offset_ = fattools::makeDiskImage(image_, {{0x06, "8192", 16, 1}})[0];
  }

  RunResult RunOnImage(const std::string& keys) { return Run(keys, "D=disk:" + image_); }
  std::string Volume() const { return "'" + fattools::at(image_, offset_) + "'"; }
  std::string Listed() const { return fattools::run("mdir -b -i " + Volume() + " ::"); }
  void Put(const std::string& path, const std::string& bytes) const {
    const std::string host = tree_.path() + "/put.tmp";
    std::ofstream(host, std::ios::binary) << bytes;
    fattools::run("mcopy -i " + Volume() + " '" + host + "' '::" + path + "'");
    fs::remove(host);
  }
  std::string Check() const { return fattools::checkAt(image_, offset_, 8192 * 1024); }

  std::string image_;
  std::uint64_t offset_ = 0;
};

TEST_F(HardDiskImageThroughMenu, EraseCreateAndResizeWorkOnIt) {
  Put("A.TXT", "a");
  Put("B.TXT", "b");
  Put("C.TXT", "c");
  Put("DATA.BIN", Pattern(1000, 4));
  fattools::run("mattrib -i " + Volume() + " +r ::B.TXT");
  const std::string from_d = "{ESC}D:{ESC}{ENTER}{ENTER}";
  const RunResult erase =
      RunOnImage("6" + from_d + "{ENTER}{ENTER}{ENTER}{ENTER}{ESC}x{DUMP}x{DUMP}");
  EXPECT_EQ(erase.status, kUsedUp) << erase.stderr_text;
  EXPECT_EQ(After(ReadScreen(erase.dump_dir, "01"), "Files Not Removed:").substr(0, 1), "1");
  EXPECT_EQ(Listed(), "::/B.TXT\n::/DATA.BIN\n");
  EXPECT_EQ(Check(), "");

  const RunResult create = RunOnImage("7" + from_d + "NEW.TXT{ENTER}x{DUMP}x");
  EXPECT_EQ(create.status, kUsedUp) << create.stderr_text;
  EXPECT_EQ(Row(ReadScreen(create.dump_dir, "01"), 18), "File Created");
  // In the slot A.TXT left.
  EXPECT_EQ(Listed(), "::/NEW.TXT\n::/B.TXT\n::/DATA.BIN\n");

  const RunResult resize = RunOnImage("8" + from_d + "DATA.BIN{ENTER}30000{ENTER}x{DUMP}x");
  EXPECT_EQ(resize.status, kUsedUp) << resize.stderr_text;
  EXPECT_EQ(Trim(ReadScreen(resize.dump_dir, "01").Text(25, 25, 40)),
            "New File Size Is:      30000");
  std::string grown = Pattern(1000, 4);
  grown.resize(30000, '\0');
  EXPECT_TRUE(Same(fattools::run("mtype -i " + Volume() + " ::DATA.BIN"), grown));
  EXPECT_EQ(Check(), "");
}

// BACKUP of D:'s root onto two image diskettes in A:, the files then removed
// from D: by mtools, and RESTORE of them into D:.
TEST_F(HardDiskImageThroughMenu, ABackupOfItOntoDiskettesIsRestoredIntoIt) {
  const DisketteBox box(tree_.path() + "/A", true);
  const std::string drives = "D=disk:" + image_ + ";" + box.Drive();
  const std::string one = Pattern(1000000, 1), two = Pattern(900000, 2);
  Put("ONE.DAT", one);
  Put("TWO.DAT", two);
  // From D:, whose list is offered, without sub-directories; keys at the
  // estimator, the confirmation and BACKUP's prompt, the second diskette put
  // in and a key, then "Press A Key".
  const RunResult backup =
      Run("0{ESC}D:{ESC}{ENTER}{ENTER}{ENTER}{ENTER}n{ENTER}{DUMP}xxx{SWAP A}xx{ESC}", drives);
  EXPECT_EQ(backup.status, 0) << backup.stderr_text;
  EXPECT_EQ(After(ReadScreen(backup.dump_dir, "01"), "Diskettes Required Is :"), "2");
  EXPECT_TRUE(box.Holds(1, "CONTROL.001"));
  EXPECT_TRUE(box.Holds(2, "CONTROL.002"));
  EXPECT_TRUE(Same(box.Bytes(1, "BACKUP.001") + box.Bytes(2, "BACKUP.002"), one + two));

  fattools::run("mdel -i " + Volume() + " ::ONE.DAT ::TWO.DAT");
  // From A: to D:'s root, with sub-directories; the second diskette put in.
  const RunResult restore =
      Run("1{ESC}{ENTER}yD:{ENTER}{ENTER}{ENTER}xx{SWAP A}xx{DUMP}{ESC}", drives);
  EXPECT_EQ(restore.status, 0) << restore.stderr_text;
  EXPECT_TRUE(AtFunctionPrompt(ReadScreen(restore.dump_dir, "01")));
  EXPECT_TRUE(Same(fattools::run("mtype -i " + Volume() + " ::ONE.DAT"), one));
  EXPECT_TRUE(Same(fattools::run("mtype -i " + Volume() + " ::TWO.DAT"), two));
  EXPECT_EQ(Check(), "");
}

}  // namespace
}  // namespace menurun
